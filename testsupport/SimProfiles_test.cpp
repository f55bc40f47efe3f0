// The shared table of simulated profiles says what the simulated boards are: every tool that picks
// a profile from it judges the board by it.
#include "SimBoardFixture.h"
#include "SimProfiles.h"

#include <gtest/gtest.h>

namespace {

TEST(SimProfiles, EachIsWhatItsSimulatedBoardReports)
{
    for (const TSimProfile& profile : SimProfiles) {
        SCOPED_TRACE(profile.Host);
        TSimBoardFixture sim(QString::fromLatin1(profile.Host));
        ASSERT_TRUE(sim.Connected());
        EXPECT_EQ(sim.Board.ChannelCount, profile.Channels);
        EXPECT_EQ(sim.Board.BoardHasDacs, profile.HasDacs);
        EXPECT_EQ(sim.Board.DifferentialApplies, profile.Differential);
        EXPECT_EQ(SimProfileOf(QString::fromLatin1(profile.Host) + QStringLiteral("/ref:0.85")), &profile);
    }
    EXPECT_EQ(SimProfileOf(QStringLiteral("nosuchhost")), nullptr);
}

} // namespace
