// SE Unipolar end to end on the simulated board and jig (the jig follows the station to +10 V).
#include "procedures/adc/ADSEUnipolar.h"

#include "station/NumberFormats.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimTestLines.h"

namespace {

const QStringList SweepRanges
    = {"\t0-10V: ", "\t ±10V: ", "\t 0-5V: ", "\t  ±5V: ", "\t 0-2V: ", "\t  ±2V: ", "\t 0-1V: ", "\t  ±1V: "};

// The sweep's lines, each range's start followed by tail.
QStringList Sweep(const QString& tail)
{
    QStringList lines{QStringLiteral("Channel 1:")};
    for (const QString& range : SweepRanges)
        lines << range + tail;
    return lines;
}

TEST(ADSEUnipolarOnSim, GoodBoardOfEveryProfilePassesWithItsSweep)
{
    DecimalSeparator = QLatin1Char('.');
    for (const char* host : SimHosts) {
        SCOPED_TRACE(host);
        const TScriptedContext ctx = RunOnSim(host, &ADSEUnipolarTest);
        ASSERT_TRUE(LinesStartWith(ctx.Lines(), Sweep(QStringLiteral("  0.67"))));
        for (const QString& line : ctx.Lines().mid(1))
            EXPECT_TRUE(line.endsWith(QStringLiteral("V, OK"))) << line.toStdString();
        EXPECT_EQ(ctx.State(), tsPass);
    }
}

TEST(ADSEUnipolarOnSim, FaultsFailWithTheLinesATechnicianReads)
{
    DecimalSeparator = QLatin1Char('.');
    struct TSimCase {
        const char* Host;
        QStringList Prefixes;
    };
    const TSimCase cases[] = {
        {"sim-64/ain-offset:5=0.5",
         QStringList{"\tChannel  5: expected   3.33V±  0.300V, got   3.8"} + Sweep("  0.67")},
        // Channel 1 fails in the full scan and in every range of its sweep.
        {"sim-16/ain-offset:1=0.5",
         QStringList{"\tChannel  1: expected   0.67V±  0.300V, got   1.1"}
             + Sweep("expected   0.667V±  0.300V, got   1.")},
        // A converter reading 7 % high pushes the upper taps of the ladder out of their window.
        {"sim-16/adc-gain:7",
         QStringList{"\tChannel  7: ", "\tChannel  8: ", "\tChannel  9: ", "\tChannel 10: ", "\tChannel 11: ",
                     "\tChannel 12: ", "\tChannel 13: ", "\tChannel 14: "}
             + Sweep("  0.7")},
        {"sim-64/fail:ADC_Reset=7", {"Error 7 from ADC_Reset."}},
        {"sim-16/fail:ADC_ImmediateGetScanV=9",
         QStringList{"\tError 9 from ADC_ImmediateGetScanV."} + Sweep("Error 9 from ADC_ImmediateGetScanV.")},
        // Silent from the sweep's fourth range on: the profile read, the reset, the set-up, the
        // full scan, the sweep's scan list and three ranges are answered.
        {"sim-64/dead-after:15",
         {"Channel 1:", SweepRanges[0] + "  0.67", SweepRanges[1] + "  0.67", SweepRanges[2] + "  0.67",
          SweepRanges[3] + "Error 5 from", SweepRanges[4] + "Error 5 from", SweepRanges[5] + "Error 5 from",
          SweepRanges[6] + "Error 5 from", SweepRanges[7] + "Error 5 from"}},
    };
    for (const TSimCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOnSim(c.Host, &ADSEUnipolarTest);
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), c.Prefixes));
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

} // namespace
