// The debug command channel end to end on the simulated board: its replies pass the checks, and
// its failures come through as the library gives them.
#include "procedures/dio/DebugChannel.h"

#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimProfiles.h"

#include <gtest/gtest.h>

namespace {

class DebugChannelOnSim : public testing::TestWithParam<const char*> { };

TEST_P(DebugChannelOnSim, DrivingOneTiedBitMovesAllThree)
{
    // With pull-downs the driven ones stand out; with pull-ups the driven zeros do.
    for (const QString& options : {QString(), QStringLiteral("/pulldown")}) {
        TSimBoardFixture sim(QString::fromLatin1(GetParam()) + options);
        ASSERT_TRUE(sim.Connected());
        uint8_t value = 0;
        EXPECT_EQ(DIO3_Configure(sim.Board, 0x80, 0x7F), 0u); // bit 7 drives 1
        ASSERT_EQ(DIO3_Read(sim.Board, value), 0u);
        EXPECT_EQ(value & 0x83, 0x83);
        EXPECT_EQ(DIO3_Configure(sim.Board, 0x00, 0x7F), 0u); // bit 7 drives 0
        ASSERT_EQ(DIO3_Read(sim.Board, value), 0u);
        EXPECT_EQ(value & 0x83, 0x00);
        EXPECT_EQ(DIO3_Configure(sim.Board, 0xFF, 0xFF), 0u);
        ASSERT_EQ(DIO3_Read(sim.Board, value), 0u);
        EXPECT_EQ(value, options.isEmpty() ? 0xFF : 0x00) << "every bit an input reads the pulls";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, DebugChannelOnSim, testing::ValuesIn(SimHosts));

TEST(DebugChannelOnSimFaults, FailuresComeThroughUnchanged)
{
    struct TCase {
        const char* Host;
        uint32_t Configure;
        uint32_t Read;
    };
    const TCase cases[] = {
        {"sim-64/fail:Deb_SendReceiveDI=4294967295", 4294967295u, 4294967295u},
        {"sim-16/fail:Deb_SendReceiveDI=58", 58u, 58u},
        // The fixture's profile read is the board's first call.
        {"sim-64/dead-after:2", 5u, 5u},
        {"sim-64/dead-after:3", 0u, 5u},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Host);
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        uint8_t value = 0;
        EXPECT_EQ(DIO3_Configure(sim.Board, 0xFF, 0xFF), c.Configure);
        EXPECT_EQ(DIO3_Read(sim.Board, value), c.Read);
        EXPECT_EQ(value, 0xAA);
    }
}

} // namespace
