// SE Bipolar end to end on the simulated board and jig (the jig follows the station to -10 V).
#include "procedures/adc/ADSEBipolar.h"

#include "station/NumberFormats.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimTestLines.h"

namespace {

TEST(ADSEBipolarOnSim, GoodBoardOfEveryProfilePassesWithAnEmptyLog)
{
    // The separator is shared state outside this test, and the expected lines are written with a
    // decimal point, so it is set before the run.
    DecimalSeparator = QLatin1Char('.');
    for (const char* host : SimHosts) {
        SCOPED_TRACE(host);
        const TScriptedContext ctx = RunOnSim(host, &ADSEBipolarTest);
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), {}));
        EXPECT_EQ(ctx.State(), tsPass);
    }
}

TEST(ADSEBipolarOnSim, FaultsFailWithTheLinesATechnicianReads)
{
    DecimalSeparator = QLatin1Char('.');
    struct TSimCase {
        const char* Host;
        QStringList Prefixes;
    };
    // Channel 12 is expected at -10 * 12/15 = -8.00 V, so an offset of -0.4 V puts it near -8.4 V,
    // outside the 0.3 V window. Channel 126 is expected at -10 * 14/15 = -9.33 V and lands near
    // -8.83 V. These prefixes stop after the first decimal and leave the later digits free.
    const TSimCase cases[] = {
        {"sim-16/ain-offset:12=-0.4", {"\tChannel 12: expected  -8.00V±  0.300V, got  -8.4"}},
        {"sim-128/ain-offset:126=0.5", {"\tChannel 126: expected  -9.33V±  0.300V, got  -8.8"}},
        {"sim-64/fail:ADC_Reset=4294967295", {"Error 4294967295 from ADC_Reset."}},
        {"sim-64/fail:ADC_ImmediateGetScanV=3", {"\tError 3 from ADC_ImmediateGetScanV."}},
        {"sim-16/dead-after:7", {"\tError 5 from ADC_ImmediateGetScanV."}},
    };
    for (const TSimCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOnSim(c.Host, &ADSEBipolarTest);
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), c.Prefixes));
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

} // namespace
