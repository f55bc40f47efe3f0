// Differential end to end on the simulated board and jig.
#include "procedures/adc/ADDifferential.h"

#include "station/NumberFormats.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimTestLines.h"

#include <vector>

namespace {

TEST(ADDifferentialOnSim, GoodBoardsPassAndSubmuxBoardsAreNotApplicable)
{
    DecimalSeparator = QLatin1Char('.');
    struct TCase {
        const char* Host;
        QStringList Lines;
    };
    // A passing run writes no lines, so the good boards expect an empty list. sim-128 also ends in
    // tsPass, but with the one line of the early exit.
    const TCase cases[] = {
        {"sim-64", {}},
        {"sim-16", {}},
        {"sim-64nd", {}},
        {"sim-128", {"This test does not apply."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOnSim(c.Host, &ADDifferentialTest);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.State(), tsPass);
    }
}

TEST(ADDifferentialOnSim, LeavesTheInputsSingleEnded)
{
    // Input 0 alone in the ±10 V range reads the whole -10 V source only when single-ended.
    TSimBoardFixture sim(QStringLiteral("sim-64"));
    ASSERT_TRUE(sim.Connected());
    TScriptedContext ctx;
    ADDifferentialTest(ctx, sim.Board);
    // A pass already means that the closing ADC_SetDifferential returned 0; the scan that follows
    // looks at the inputs themselves.
    ASSERT_EQ(ctx.State(), tsPass);
    const TKorvexDrv& drv = sim.Board.Drv;
    // Sized for the 64 inputs and not for the one channel scanned, because the check below indexes
    // by channel number.
    std::vector<double> readings(64);
    drv.ADC_SetChScan(sim.Board.DeviceHandle, 32, 32);
    ASSERT_EQ(drv.ADC_ImmediateGetScanV(sim.Board.DeviceHandle, readings.data(), nullptr, nullptr), 0u);
    EXPECT_NEAR(readings[32], 0.0, 0.05); // single-ended input 32 carries no source
}

TEST(ADDifferentialOnSim, FaultsFailWithTheLinesATechnicianReads)
{
    DecimalSeparator = QLatin1Char('.');
    struct TSimCase {
        const char* Host;
        QStringList Prefixes;
    };
    // An offset on input 5 raises pair 5 by 0.5 V, while the same offset on input 37 (5 + 32) is
    // subtracted. With 16 inputs half is 8, so input 12 is the negative lead of pair 4, and -0.4 V
    // there gives 5.333 + 0.4 = 5.733 V. The prefixes stop at the first decimal of the reading.
    // Scan errors start with the tab set in ScanErrorLead; the reset error has none.
    const TSimCase cases[] = {
        {"sim-64/ain-offset:5=0.5", {"\tChannel 5: expected   0.000V±  0.300V, got   0.5"}},
        // An input of the upper half is the negative lead of its pair.
        {"sim-64/ain-offset:37=0.5", {"\tChannel 5: expected   0.000V±  0.300V, got  -0.5"}},
        {"sim-16/ain-offset:12=-0.4", {"\tChannel 4: expected   5.333V±  0.300V, got   5.7"}},
        {"sim-64/fail:ADC_Reset=7", {"Error 7 from ADC_Reset."}},
        {"sim-16/fail:ADC_ImmediateGetScanV=2", {"\tError 2 from ADC_ImmediateGetScanV."}},
        {"sim-64/dead-after:7", {"\tError 5 from ADC_ImmediateGetScanV."}},
    };
    for (const TSimCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOnSim(c.Host, &ADDifferentialTest);
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), c.Prefixes));
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

} // namespace
