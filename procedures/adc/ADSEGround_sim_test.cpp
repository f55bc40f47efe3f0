// SE Ground end to end on the simulated board and jig.
#include "procedures/adc/ADSEGround.h"

#include "station/NumberFormats.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimTestLines.h"

namespace {

struct TSimCase {
    const char* Host;
    QStringList Prefixes; // the start of each line, in order
};

TEST(ADSEGroundOnSim, GoodBoardOfEveryProfilePassesWithAnEmptyLog)
{
    DecimalSeparator = QLatin1Char('.');
    for (const char* host : SimHosts) {
        SCOPED_TRACE(host);
        const TScriptedContext ctx = RunOnSim(host, &ADSEGroundTest);
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), {}));
        EXPECT_EQ(ctx.State(), tsPass);
        EXPECT_EQ(ctx.Prompts.size(), 1u);
    }
}

TEST(ADSEGroundOnSim, FaultsFailWithTheLinesATechnicianReads)
{
    DecimalSeparator = QLatin1Char('.');
    QStringList everyChannel; // a converter that reads 20 mV high fails every input
    for (int ch = 0; ch < 16; ++ch)
        everyChannel << QStringLiteral("Channel %1: expected 0V±  0.010V, got   0.02").arg(ch, 2);
    const TSimCase cases[] = {
        {"sim-64/ain-offset:5=0.5", {"Channel  5: expected 0V±  0.010V, got   0.50"}},
        {"sim-128/ain-offset:126=-0.2", {"Channel 126: expected 0V±  0.010V, got  -0.20"}},
        {"sim-64/ain-offset:3=1.5",
         {"Channel  3: expected 0V±  0.010V, got   1.000V", "(Results may be clipped by ±1V range.)"}},
        {"sim-16/adc-offset:0.02", everyChannel},
        {"sim-64/fail:ADC_Reset=7", {"Error 7 from ADC_Reset."}},
        {"sim-16/fail:ADC_ImmediateGetScanV=4294967295", {"Error 4294967295 from ADC_ImmediateGetScanV."}},
        // The board answers the profile read, the reset and the set-up, then falls silent.
        {"sim-64/dead-after:7", {"Error 5 from ADC_ImmediateGetScanV."}},
    };
    for (const TSimCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOnSim(c.Host, &ADSEGroundTest);
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), c.Prefixes));
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

} // namespace
