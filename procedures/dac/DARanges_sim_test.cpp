// D/A Ranges end to end on the simulated board: the ranges land in the board's DACs.
#include "procedures/dac/DARanges.h"

#include "procedures/dac/DacRanges.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Reads the codes back through the driver, so the comparison rests on what the board holds and not
// on the transcript. A failed read does not end the loop; the other DACs are still read.
std::array<uint32_t, DacCount> RecordedRanges(const TSimBoardFixture& sim)
{
    std::array<uint32_t, DacCount> codes{};
    for (int32_t dac = 0; dac < DacCount; ++dac)
        EXPECT_EQ(sim.Board.Drv.DAC_GetRange(sim.Board.DeviceHandle, dac, &codes[static_cast<size_t>(dac)], 0, 0), 0u);
    return codes;
}

// With Halvecor set the dialog is not asked, so Answer plays no part and the expected codes come
// from DacRangeHalvecor.
struct TAnswerCase {
    const char* Name;
    bool Halvecor;
    std::array<int, DacCount> Answer;
    QStringList Lines;
};

class DARangesOnSim : public testing::TestWithParam<const char*> { };

// The order of the cases matters on the shared board: the customer option must replace the ±10 V
// codes that the first case left, so a run that wrote nothing would be noticed.
TEST_P(DARangesOnSim, TheOperatorsRangesAreRecordedInTheBoard)
{
    const TAnswerCase cases[] = {
        {"dialog preset", false, {3, 3, 3, 3}, {"Writing All DACs: ±10 V", "D/A Ranges: Passed"}},
        {"customer option", true, {3, 3, 3, 3}, {"Writing All DACs: 0-5 V", "D/A Ranges: Passed"}},
        {"every range once",
         false,
         {2, 1, 0, 3},
         {"Writing DAC 0: 0-10 V", "Writing DAC 1: ±5 V", "Writing DAC 2: 0-5 V", "Writing DAC 3: ±10 V",
          "D/A Ranges: Passed"}},
    };
    // One board for all: each answer overwrites the ranges the one before recorded.
    TSimBoardFixture sim(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(sim.Connected());
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh context for each case keeps lines and state of the last one out of the
        // comparison.
        TScriptedContext ctx;
        ctx.Halvecor = c.Halvecor;
        ctx.DacRangeAnswer = c.Answer;
        DARangesTest(ctx, sim.Board);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.State(), tsPass);
        std::array<uint32_t, DacCount> expected{};
        // For {2, 1, 0, 3} this gives the codes of 0-10 V, ±5 V, 0-5 V and ±10 V, in DAC order.
        for (size_t dac = 0; dac < DacCount; ++dac)
            expected[dac] = DacRanges[static_cast<size_t>(c.Halvecor ? DacRangeHalvecor : c.Answer[dac])].Code;
        EXPECT_EQ(RecordedRanges(sim), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(ProfilesWithDacs, DARangesOnSim,
                         testing::Values("sim-64", "sim-16", "sim-16/dac-range:none", "sim-64/dac-range:0-5"));

TEST(DARangesOnSimProfiles, BoardsWithoutDacsDoNotApply)
{
    for (const char* host : {"sim-128", "sim-64nd"}) {
        SCOPED_TRACE(host);
        // The presence check ends the run before the operator is asked, hence no range dialog.
        const TScriptedContext ctx = RunOnSim(host, &DARangesTest);
        EXPECT_EQ(ctx.Lines(), QStringList{QStringLiteral("This test does not apply.")});
        EXPECT_EQ(ctx.State(), tsPass);
        EXPECT_EQ(ctx.RangeDialogs, 0);
    }
}

struct TFaultCase {
    const char* Host;
    std::array<int, DacCount> Answer;
    QStringList Lines;
};

// Equal answers make one call and one line. Differing answers give four lines even when every call
// fails. Error 4294967295 is the largest 32-bit value and must print unsigned, not as -1. In the
// last case DAC 0 succeeds, so the error reported is the one from DAC 1, while DACs 2 and 3 are
// still tried.
TEST(DARangesOnSimFaults, FailingRecordsFailWithTheFirstError)
{
    const TFaultCase cases[] = {
        {"sim-64/fail:DAC_RecordRange=9",
         {3, 3, 3, 3},
         {"Writing All DACs: ±10 V", "D/A Ranges: Error 9 from DAC_RecordRange."}},
        {"sim-16/fail:DAC_RecordRange=4294967295",
         {0, 1, 0, 0},
         {"Writing DAC 0: 0-5 V", "Writing DAC 1: ±5 V", "Writing DAC 2: 0-5 V", "Writing DAC 3: 0-5 V",
          "D/A Ranges: Error 4294967295 from DAC_RecordRange."}},
        // The profile read is the board's first call; it stops answering after DAC 0's record.
        {"sim-64/dead-after:2",
         {2, 2, 2, 1},
         {"Writing DAC 0: 0-10 V", "Writing DAC 1: 0-10 V", "Writing DAC 2: 0-10 V", "Writing DAC 3: ±5 V",
          "D/A Ranges: Error 5 from DAC_RecordRange."}},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Host);
        // The host string carries the fault, so each case needs its own board.
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        TScriptedContext ctx;
        ctx.DacRangeAnswer = c.Answer;
        DARangesTest(ctx, sim.Board);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

} // namespace
