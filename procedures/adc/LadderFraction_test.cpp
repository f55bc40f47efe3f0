/*
 * Checks the ladder fractions channel by channel for both kinds of board, mostly around the block
 * edges at 15, 16, 31 and 32.
 */
#include "procedures/adc/LadderFraction.h"

#include <gtest/gtest.h>

namespace {

TEST(LadderFraction, RepeatsEvery16ChannelsAndOnlySubmuxBoardsFeedEvery16th)
{
    struct TCase {
        int32_t Channel;
        float Plain;
        float Mux32;
    };
    // Only non-zero multiples of 16 differ between the two columns: 48 gives 0 on a plain board
    // and 1 on a submux board.
    const TCase cases[] = {
        {0, 1.0f, 1.0f},  {1, 1.0f / 15, 1.0f / 15}, {2, 2.0f / 15, 2.0f / 15},  {14, 14.0f / 15, 14.0f / 15},
        {15, 1.0f, 1.0f}, {16, 0.0f, 1.0f},          {17, 1.0f / 15, 1.0f / 15}, {31, 1.0f, 1.0f},
        {32, 0.0f, 1.0f}, {48, 0.0f, 1.0f},          {112, 0.0f, 1.0f},          {127, 1.0f, 1.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Channel);
        EXPECT_EQ(LadderFraction(c.Channel, false), c.Plain);
        EXPECT_EQ(LadderFraction(c.Channel, true), c.Mux32);
    }
}

} // namespace
