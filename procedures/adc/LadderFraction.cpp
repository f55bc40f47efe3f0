/*
 * Gives each channel its share of the source from its position within a block of 16.
 */
#include "LadderFraction.h"

float LadderFraction(int32_t channel, bool mux32Board)
{
    // On such a board 16 becomes 0 and takes the whole source; elsewhere 16 falls through to 0 /
    // 15 = 0.
    if (mux32Board)
        channel %= 16;
    if (channel == 0)
        return 1.0f;
    return static_cast<float>((channel % 16) / 15.0);
}
