// Calibration Voltages end to end on the simulated board and jig.
#include "procedures/adc/CalibrationVoltages.h"

#include "station/NumberFormats.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimProfiles.h"

#include <gtest/gtest.h>

namespace {

// Runs its test once for each entry of SimHosts, with the host string as the parameter.
class CalibrationVoltagesOnSim : public testing::TestWithParam<const char*> {
protected:
    // DecimalSeparator is shared by the whole program, so it is set before each test rather than
    // left to whatever ran earlier.
    void SetUp() override { DecimalSeparator = QLatin1Char('.'); }
};

TEST_P(CalibrationVoltagesOnSim, GoodBoardPasses)
{
    // The fixture is built in the test body because its host comes from GetParam().
    TSimBoardFixture sim(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(sim.Connected());
    TScriptedContext ctx;
    CalibrationVoltagesTest(ctx, sim.Board);
    // The whole log is compared, so an extra line fails the test as surely as a missing one.
    EXPECT_EQ(ctx.Lines(),
              (QStringList{"Unip Gnd: Passed", "Bip  Gnd: Passed", "Unip Ref: Passed", "Bip  Ref: Passed", "",
                           "Calibration Voltages: Passed"}));
    EXPECT_EQ(ctx.State(), tsPass);
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, CalibrationVoltagesOnSim, testing::ValuesIn(SimHosts));

// One faulty board: the host string names the profile and, after the slash, the fault.
struct TFaultCase {
    const char* Host;
    QStringList Prefixes; // the start of each line, in order
};

TEST(CalibrationVoltagesOnSimFaults, FaultyBoardsFailWithTheirLines)
{
    DecimalSeparator = QLatin1Char('.');
    // Prefixes stop where the simulated reading's further digits begin. In the gnd:0.02 case the
    // two reference lines are held to their names only, so either verdict is accepted there.
    const TFaultCase cases[] = {
        {"sim-64/ref:0.95",
         {"Unip Gnd: Passed", "Bip  Gnd: Passed", "Unip Ref: Expected   0.900V±  0.031900V, got   0.95",
          "Bip  Ref: Expected   0.900V±  0.031900V, got   0.95", "", "Calibration Voltages: Failed"}},
        {"sim-128/gnd:0.02",
         {"Unip Gnd: Expected   0.000V±  0.007950V, got   0.02", "Bip  Gnd: Expected   0.000V±  0.007950V, got   0.02",
          "Unip Ref: ", "Bip  Ref: ", "", "Calibration Voltages: Failed"}},
        {"sim-64/fail:ADC_Reset=7", {"Error 7 from ADC_Reset.", "", "Calibration Voltages: Failed"}},
        {"sim-16/fail:ADC_ImmediateGetScanV=4294967295",
         {"Unip Gnd: Error 4294967295 from ADC_ImmediateGetScanV.",
          "Bip  Gnd: Error 4294967295 from ADC_ImmediateGetScanV.",
          "Unip Ref: Error 4294967295 from ADC_ImmediateGetScanV.",
          "Bip  Ref: Error 4294967295 from ADC_ImmediateGetScanV.", "", "Calibration Voltages: Failed"}},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOnSim(c.Host, &CalibrationVoltagesTest);
        // Must be an ASSERT: the loop below indexes the log by the prefix count and would run past
        // the end of a shorter one.
        ASSERT_EQ(ctx.Lines().size(), c.Prefixes.size()) << ctx.Lines().join('\n').toStdString();
        // An empty prefix demands an empty line; startsWith alone would accept any text there.
        for (int i = 0; i < c.Prefixes.size(); ++i)
            EXPECT_TRUE(c.Prefixes[i].isEmpty() ? ctx.Lines()[i].isEmpty() : ctx.Lines()[i].startsWith(c.Prefixes[i]))
                << ctx.Lines()[i].toStdString();
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

TEST(CalibrationVoltagesOnSimFaults, BoardThatStopsAnsweringFailsWithoutHanging)
{
    // The library goes quiet partway through the run. What is pinned is that the test still
    // returns and logs its verdict, not which call is the first to fail.
    TSimBoardFixture sim(QStringLiteral("sim-64/dead-after:12"));
    ASSERT_TRUE(sim.Connected());
    TScriptedContext ctx;
    CalibrationVoltagesTest(ctx, sim.Board);
    EXPECT_EQ(ctx.State(), tsFail);
    EXPECT_EQ(ctx.Lines().last(), QStringLiteral("Calibration Voltages: Failed"));
    // Searched for anywhere in the log, with the function name left open after ADC_, because the
    // failing call is not fixed.
    EXPECT_TRUE(ctx.Lines().join('\n').contains(QStringLiteral("Error 5 from ADC_")));
}

} // namespace
