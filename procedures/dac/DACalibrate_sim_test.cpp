// D/A Calibrate end to end on the simulated board: DAC i wired to input i through the jig.
#include "procedures/dac/DACalibrate.h"

#include "procedures/adc/ADCalibrate.h"
#include "procedures/dac/DARamp.h"
#include "procedures/dac/DARanges.h"

#include "station/NumberFormats.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

QStringList RunOn(TSimBoardFixture& sim, bool halvecor = false)
{
    DecimalSeparator = QLatin1Char('.');
    TScriptedContext ctx;
    ctx.Halvecor = halvecor;
    DACalibrateTest(ctx, sim.Board);
    EXPECT_EQ(ctx.State(),
              ctx.Lines().last() == QStringLiteral("D/A Calibrate: Passed")           ? tsPass
                  : ctx.Lines().last() == QStringLiteral("This test does not apply.") ? tsPass
                                                                                      : tsFail);
    return ctx.Lines();
}

// A passing log: four scales, four offsets, the closing line.
void ExpectPassingLog(const QStringList& lines)
{
    ASSERT_EQ(lines.size(), 13) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Scale:"));
    EXPECT_EQ(lines[6], QStringLiteral("Offset:"));
    for (int i = 1; i <= 4; ++i) {
        // Real gain errors: something to correct, within what a working output shows.
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("×"))) << lines[i].toStdString();
        const double scale = lines[i].mid(1).toDouble();
        EXPECT_TRUE(scale > 0.9 && scale < 1.1 && scale != 1.0) << lines[i].toStdString();
        EXPECT_TRUE(lines[i + 6].startsWith('+') || lines[i + 6].startsWith('-')) << lines[i + 6].toStdString();
    }
    EXPECT_TRUE(lines[5].isEmpty());
    EXPECT_TRUE(lines[11].isEmpty());
    EXPECT_EQ(lines[12], QStringLiteral("D/A Calibrate: Passed"));
}

class DACalibrateOnSim : public testing::TestWithParam<const char*> { };

TEST_P(DACalibrateOnSim, GoodBoardPassesInEveryRangeItCanBeRecordedIn)
{
    TSimBoardFixture sim(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(sim.Connected());
    ExpectPassingLog(RunOn(sim));
    // A second run starts from identity again and passes as well.
    ExpectPassingLog(RunOn(sim));
}

INSTANTIATE_TEST_SUITE_P(ProfilesAndRanges, DACalibrateOnSim,
                         testing::Values("sim-64", "sim-16", "sim-64/pulldown", "sim-64/dac-range:pm5",
                                         "sim-16/dac-range:0-10", "sim-64/dac-range:0-5", "sim-16/dac-range:pm10",
                                         "sim-16/dac-gain:0=2/dac-gain:3=-2", "sim-64/dac-gain:1=4/dac-range:0-10"));

TEST(DACalibrateOnSimProfiles, AfterDacRangesAndDacRampInPanelOrderTheRecordedRangesCalibrate)
{
    // As Test All runs them on one connection: the ranges recorded, the ramp left on the
    // outputs, then the calibration in those ranges.
    for (const char* host : {"sim-64", "sim-16", "sim-16/dac-range:none"})
        for (const std::array<int, DacCount>& answer :
             {std::array{3, 3, 3, 3}, std::array{2, 1, 0, 3}, std::array{0, 0, 0, 0}, std::array{1, 1, 2, 1}}) {
            SCOPED_TRACE(std::string(host) + ", ranges " + std::to_string(answer[0]) + std::to_string(answer[1])
                         + std::to_string(answer[2]) + std::to_string(answer[3]));
            TSimBoardFixture sim(QString::fromLatin1(host));
            ASSERT_TRUE(sim.Connected());
            TScriptedContext ctx;
            ctx.DacRangeAnswer = answer;
            DARangesTest(ctx, sim.Board);
            EXPECT_EQ(ctx.State(), tsPass);
            ctx.PollsBeforeAnswer = 5;
            DARampTest(ctx, sim.Board);
            EXPECT_EQ(ctx.State(), tsPass);
            ExpectPassingLog(RunOn(sim));
        }
}

TEST(DACalibrateOnSimProfiles, DoesNotApplyWithoutDacsOrUnderTheCustomerOption)
{
    for (const auto& [host, halvecor] :
         {std::pair{"sim-128", false}, std::pair{"sim-64nd", false}, std::pair{"sim-64", true}}) {
        SCOPED_TRACE(host);
        TSimBoardFixture sim(QString::fromLatin1(host));
        ASSERT_TRUE(sim.Connected());
        EXPECT_EQ(RunOn(sim, halvecor), QStringList{QStringLiteral("This test does not apply.")});
    }
}

struct TFaultCase {
    const char* Host;
    QStringList Prefixes; // the start of each line from the first line that is not a scale or offset block
};

// The lines after the scale and offset blocks (when they were written).
QStringList AfterBlocks(const QStringList& lines)
{
    const int offsetBlock = static_cast<int>(lines.indexOf(QStringLiteral("Offset:")));
    if (offsetBlock >= 0)
        return lines.mid(offsetBlock + 6);
    const int scaleBlock = static_cast<int>(lines.indexOf(QStringLiteral("Scale:")));
    return scaleBlock >= 0 ? lines.mid(scaleBlock + 6) : lines;
}

TEST(DACalibrateOnSimFaults, EachDacFaultFailsWithTheLinesATechnicianReads)
{
    const QString only = QStringLiteral("Error: Only ");
    const QString failed = QStringLiteral("D/A Calibrate: Failed");
    const TFaultCase cases[] = {
        // Gain errors the calibration cannot take out: the named DAC fails its verification.
        {"sim-64/dac-gain:1=8",
         {"DAC 1 min-scale cal fail. Expected 3276±6.4 ct, got ",
          "DAC 1 mid-scale cal fail. Expected 32768±6.4 ct, got ",
          "DAC 1 max-scale cal fail. Expected 62259±6.4 ct, got ", failed}},
        {"sim-16/dac-gain:2=-8",
         {"DAC 2 min-scale cal fail.", "DAC 2 mid-scale cal fail.", "DAC 2 max-scale cal fail.", failed}},
        {"sim-16/dac-gain:0=6/dac-range:0-10", {"DAC 0 mid-scale cal fail.", "DAC 0 max-scale cal fail.", failed}},
        // Dead outputs: at 0 V a bipolar output sits mid-scale with noise, a unipolar one at 0 counts.
        {"sim-16/dac-dead:0", {"DAC 0 needs mid-scale count ", failed}},
        {"sim-64/dac-dead:3/dac-range:0-10",
         {"DAC 3 reads 0.125 ct at max-scale, not above 0.375 ct at min-scale: check the output and its wiring to "
          "input 3.",
          failed}},
        {"sim-64/dac-range:none", {"Invalid range code 0 on DAC 0.", "Reading max-scale…", failed}},
        // Failing library calls.
        {"sim-64/fail:ADC_Reset=7", {"Error 7 from ADC_Reset.", failed}},
        {"sim-16/fail:DAC_SetChCal=4294967295", {"Error 4294967295 from DAC_SetChCal.", failed}},
        {"sim-64/fail:DAC_GetRange=2", {"Error 2 from DAC_GetRange.", "Reading max-scale…", failed}},
        // The refused output ends the test before its readings are taken.
        {"sim-64/fail:DAC_OutputCounts=4", {"Reading max-scale…", "Error 4 from DAC_OutputCounts.", failed}},
        {"sim-16/fail:ADC_ImmediateGetScanRaw=6",
         {"Reading max-scale…", "Error: Only 0× data for a channel in 64× ADC_ImmediateGetScanRaw.", failed}},
        {"sim-64/fail:DAC_SetAllCal=11", {"Error 11 from DAC_SetAllCal.", failed}},
        // A board that stops answering: in the min-scale reading, and after the offsets.
        {"sim-64/dead-after:40",
         {"Reading min-scale…", only + "6× data for a channel in 64× ADC_ImmediateGetScanRaw.", failed}},
        {"sim-64/dead-after:100", {only + "8× data for a channel in 64× ADC_ImmediateGetScanRaw.", failed}},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Host);
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        const QStringList lines = AfterBlocks(RunOn(sim));
        ASSERT_EQ(lines.size(), c.Prefixes.size()) << lines.join('\n').toStdString();
        for (int i = 0; i < c.Prefixes.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.Prefixes[i])) << lines[i].toStdString();
    }
}

// D/A Calibrate reads the DACs through the converter, which a failed A/D Calibrate leaves
// uncalibrated: a gain error there fails D/A Calibrate too (in a bipolar range from about 1.5 %,
// in a unipolar one from about 5 %).
// The other faults A/D Calibrate fails on do not reach it, and a gain A/D Calibrate corrected
// passes.
TEST(DACalibrateOnSimFaults, AfterAFailedADCalibrateAConverterGainErrorFailsItToo)
{
    struct TCase {
        const char* Host;
        bool ADCalibrateFirst;
        TTestState ADCalibrate; // when run first
        bool Passes;
    };
    const TCase cases[] = {
        {"sim-64/adc-gain:-3", true, tsFail, false},
        {"sim-16/adc-gain:7", true, tsFail, false},
        {"sim-64/dac-range:pm5/adc-gain:-3", true, tsFail, false},
        // A unipolar range shows a gain error only beyond about 5 %.
        {"sim-64/dac-range:0-10/adc-gain:7", true, tsFail, false},
        {"sim-64/dac-range:0-10/adc-gain:-3", true, tsFail, true},
        {"sim-64/ref:0.85", true, tsFail, true},
        {"sim-16/gnd:0.03", true, tsFail, true},
        {"sim-64/adc-offset:0.02", true, tsFail, true},
        {"sim-64/adc-gain:3", true, tsPass, true},
        {"sim-64/adc-gain:3", false, tsUntested, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Host) + (c.ADCalibrateFirst ? " after A/D Calibrate" : " alone"));
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        if (c.ADCalibrateFirst) {
            TScriptedContext ad;
            ADCalibrateTest(ad, sim.Board);
            ASSERT_EQ(ad.State(), c.ADCalibrate);
        }
        const QStringList lines = RunOn(sim);
        if (c.Passes) {
            ExpectPassingLog(lines);
        } else {
            EXPECT_EQ(lines.last(), QStringLiteral("D/A Calibrate: Failed"));
            EXPECT_TRUE(AfterBlocks(lines).first().contains(QStringLiteral("-scale cal fail.")))
                << lines.join('\n').toStdString();
        }
    }
}

} // namespace
