/*
 * Runs the D/A calibration against a fake driver whose inputs read back a small arithmetic model
 * of the DACs. The driver handlers installed in SetUp keep the output counts and the calibration,
 * and each raw scan is computed from them, so what the test writes changes what it reads next.
 * Single cases bend the model through gains, offsets, entry overrides and status codes, then
 * compare the whole log, the calls made and the figures reported. Many tests run several cases on
 * one fixture, so counters and flags have to be put back between runs.
 */
#include "procedures/dac/DACalibrate.h"

#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The calibration treats the first two codes as bipolar and the last two as unipolar. That decides
// where an offset comes from: the mid-scale reading for bipolar, the min-scale reading for
// unipolar.
constexpr uint32_t CodePm10 = 0x3031E142;
constexpr uint32_t CodePm5 = 0x3530E142;
constexpr uint32_t Code0To10 = 0x30313055;
constexpr uint32_t Code0To5 = 0x35303055;

const QString Passed = QStringLiteral("D/A Calibrate: Passed");
const QString Failed = QStringLiteral("D/A Calibrate: Failed");

QStringList Repeated(const QString& line, int times)
{
    QStringList lines;
    for (int i = 0; i < times; ++i)
        lines << line;
    return lines;
}

// The log of a run whose four scales and offsets read as given, up to the closing line.
QStringList Blocks(const QStringList& scales, const QStringList& offsets)
{
    QStringList lines{QStringLiteral("Scale:")};
    for (const QString& s : scales)
        lines << QStringLiteral("×") + s;
    // A full block is 12 lines: heading, four values and a blank, twice. With the closing line a
    // passing log has 13.
    lines << QString() << QStringLiteral("Offset:") << offsets << QString();
    return lines;
}

// A board whose DAC i is wired to input i. An output count passes the DAC's calibration as the
// board applies it (scale x (count + offset), rounded to 16 bits), then the channel's gain and
// offset; raw scans return what the inputs read.
class DACalibrate : public testing::Test {
protected:
    void SetUp() override
    {
        DecimalSeparator = QLatin1Char('.');
        Board.DeviceHandle = TFakeKorvexDrv::Handle;
        Board.BoardHasDacs = true;
        Board.ChannelCount = 16;
        // Answers with the code in Ranges, or with an error that leaves the caller's variable as
        // it was, so a code kept from the previous DAC would show up as a wrong ADC_SetRange call.
        Fake.On.DAC_GetRange = [this](KorvexHandle, int32_t dac, uint32_t* code, uint32_t, uint32_t) {
            if (GetRangeFails(dac))
                return GetRangeStatus; // and writes nothing
            *code = Ranges[static_cast<size_t>(dac)];
            return 0u;
        };
        // Channel -1 sets all four DACs. Each output restarts ScanInReading, which is what makes
        // scan number 0 mean the first scan after an output change.
        Fake.On.DAC_OutputCounts = [this](KorvexHandle, int32_t dac, uint16_t count) {
            for (size_t i = 0; i < 4; ++i)
                if (dac == -1 || dac == static_cast<int32_t>(i))
                    Counts[i] = count;
            ScanInReading = 0;
            return 0u;
        };
        // Fills all four DACs whatever channel is named, which suits the one call the test makes,
        // with -1. A refused call leaves the old calibration in force.
        Fake.On.DAC_SetChCal = [this](KorvexHandle, int32_t, double scale, double offset) {
            LastLineAtSetChCal = Ctx.Lines().value(Ctx.Lines().size() - 1);
            if (ChCalStatus == 0) {
                CalScale.fill(scale);
                CalOffset.fill(offset);
            }
            return ChCalStatus;
        };
        // The values sent are recorded even when the call is refused; only an accepted call
        // changes the model and raises CalWritten, which the overrides use to tell verification
        // from the readings before it.
        Fake.On.DAC_SetAllCal = [this](KorvexHandle, const double* scales, const double* offsets) {
            LastLineAtSetAllCal = Ctx.Lines().value(Ctx.Lines().size() - 1);
            std::copy(scales, scales + 4, SentScales.begin());
            std::copy(offsets, offsets + 4, SentOffsets.begin());
            if (AllCalStatus == 0) {
                CalScale = SentScales;
                CalOffset = SentOffsets;
                CalWritten = true;
            }
            return AllCalStatus;
        };
        // Both counters advance on failing scans too, so Scans is the number of attempts and not
        // of successes.
        Fake.On.ADC_ImmediateGetScanRaw = [this](KorvexHandle, uint32_t* entries) {
            const int scan = ScanInReading++;
            if (scan == 0)
                LastLinesAtReadings.push_back(Ctx.Lines().value(Ctx.Lines().size() - 1));
            if (Scans++ >= FailScansFrom)
                return 3u;
            // The library fills a whole scan of the largest board, whatever the profile says.
            for (int ch = 0; ch < MaxChannelCount; ++ch)
                entries[ch] = ch < 4 ? Entry(static_cast<size_t>(ch), scan) : 0u;
            return 0u;
        };
    }

    // What input ch reads now.
    uint32_t Model(size_t ch) const
    {
        // Two roundings and two clamps, first in the DAC and then at the input. With gain 0.99
        // under identity calibration, 62259 gives 61636.41 and reads 61636, and 3276 gives 3243.24
        // and reads 3243.
        const double out = std::clamp(std::nearbyint(CalScale[ch] * (Counts[ch] + CalOffset[ch])), 0.0, 65535.0);
        return static_cast<uint32_t>(std::clamp(std::nearbyint(Gain[ch] * out + Offset[ch]), 0.0, 65535.0));
    }
    uint32_t Entry(size_t ch, int scan) const
    {
        // An override that returns nullopt leaves the entry to the model, so a case only describes
        // the samples it wants to disturb.
        if (EntryOverride)
            if (const std::optional<uint32_t> entry = EntryOverride(ch, scan))
                return *entry;
        return Model(ch);
    }

    QStringList Run()
    {
        DACalibrateTest(Ctx, Board);
        return Ctx.Lines();
    }

    TFakeKorvexDrv Fake;
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;

    // All bipolar by default, so a run takes six readings: max, min, mid, then three for
    // verification.
    std::array<uint32_t, 4> Ranges{CodePm10, CodePm10, CodePm10, CodePm10};
    std::array<double, 4> Gain{1, 1, 1, 1};
    std::array<double, 4> Offset{0, 0, 0, 0};
    // A calibration left from an earlier run: the test must start from identity.
    std::array<double, 4> CalScale{1.02, 0.97, 1.0, 1.5};
    std::array<double, 4> CalOffset{5, -5, 100, 0};
    // The count last driven to each DAC; overrides compare it to know which point is being read.
    std::array<uint16_t, 4> Counts{};
    bool CalWritten = false;
    // Given the channel and the scan's number within the current reading, not within the run.
    std::function<std::optional<uint32_t>(size_t ch, int scan)> EntryOverride;
    std::function<bool(int32_t dac)> GetRangeFails = [](int32_t) { return false; };
    uint32_t GetRangeStatus = 2;
    uint32_t ChCalStatus = 0;
    uint32_t AllCalStatus = 0;
    // Far more scans than a run can make, so none fails unless a case lowers it.
    int FailScansFrom = 1 << 30;

    // Counts over the fixture's whole life; a test that runs several cases sets it to 0 before
    // comparing it or relying on FailScansFrom.
    int Scans = 0;
    int ScanInReading = 0;
    std::array<double, 4> SentScales{};
    std::array<double, 4> SentOffsets{};
    QString LastLineAtSetChCal;
    QString LastLineAtSetAllCal;
    QStringList LastLinesAtReadings; // the memo's last line as each reading starts
};

const QStringList FourOnes = Repeated(QStringLiteral("1"), 4);
// An offset of exactly zero is logged with the ± sign instead of + or -.
const QStringList FourZeros = Repeated(QStringLiteral("±0"), 4);

// Pins the order of every driver call, so a step that is added, dropped or moved shows up here
// first.
TEST_F(DACalibrate, PerfectHardwareCalibratesToIdentityWithTheWholeCallSequence)
{
    EXPECT_EQ(Run(), Blocks(FourOnes, FourZeros) << Passed);
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    EXPECT_EQ(SentScales, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(SentOffsets, (std::array<double, 4>{0, 0, 0, 0}));

    std::vector<std::string> expected
        = {"ADC_Reset(h)",         "DAC_SetChCal(h, -1, 1, 0)", "ADC_SetDifferential(h, -1, 0)",
           "ADC_SetCalMode(h, 0)", "ADC_SetChScan(h, 0, 3)",    "ADC_SetOversample(h, 15)"};
    for (int dac = 0; dac < 4; ++dac) {
        expected.push_back("DAC_GetRange(h, " + std::to_string(dac) + ", ptr, 0, 0)");
        expected.push_back("ADC_SetRange(h, " + std::to_string(dac) + ", " + std::to_string(CodePm10) + ")");
    }
    // One reading is its output calls followed by 16 scans: every entry is valid here, so the 16
    // samples needed are there after 16 scans.
    const auto reading = [&expected](std::vector<std::string> outputs) {
        expected.insert(expected.end(), outputs.begin(), outputs.end());
        expected.insert(expected.end(), 16, "ADC_ImmediateGetScanRaw(h, ptr)");
    };
    reading({"DAC_OutputCounts(h, -1, 62259)"});
    reading({"DAC_OutputCounts(h, -1, 3276)"});
    // The bipolar zeros are driven one DAC at a time because each has its own count, 32768 x its
    // scale. With scale 1 all four come to 32768.
    reading({"DAC_OutputCounts(h, 0, 32768)", "DAC_OutputCounts(h, 1, 32768)", "DAC_OutputCounts(h, 2, 32768)",
             "DAC_OutputCounts(h, 3, 32768)"});
    expected.push_back("DAC_SetAllCal(h, ptr, ptr)");
    reading({"DAC_OutputCounts(h, -1, 62259)"});
    reading({"DAC_OutputCounts(h, -1, 32768)"});
    reading({"DAC_OutputCounts(h, -1, 3276)"});
    EXPECT_EQ(Fake.Calls(), expected);
    // Each reading lets the outputs settle first.
    EXPECT_EQ(Ctx.Sleeps, std::vector<uint32_t>(12, 1));
}

TEST_F(DACalibrate, ProgressLinesStandOnlyWhileTheirStepRuns)
{
    Run();
    EXPECT_EQ(LastLineAtSetChCal, QStringLiteral("DAC_SetChCal…"));
    EXPECT_EQ(LastLineAtSetAllCal, QStringLiteral("DAC_SetAllCal…"));
    // Max, min, mid, then the three verification readings (no progress line of their own).
    EXPECT_EQ(LastLinesAtReadings, (QStringList{"Reading max-scale…", "Reading min-scale…", "", "", "", ""}));
    // After a passing run no progress line is left: each was deleted or replaced once its step was
    // done.
    EXPECT_FALSE(Ctx.Lines().join('\n').contains(QStringLiteral("…")));
}

TEST_F(DACalibrate, UnipolarOffsetComesFromTheMinScaleReading)
{
    // DAC 0 reads 62279 at max-scale and 3296 at min-scale: scale 1, offset -20.
    Ranges[0] = Code0To10;
    Offset[0] = 20;
    // The offset is 3276 / scale less the min-scale reading, 3276 / 1 - 3296 = -20. In
    // verification the DAC then puts out 62239 for 62259 and the input adds the 20 back.
    EXPECT_EQ(Run(), Blocks(FourOnes, {"-20", "±0", "±0", "±0"}) << Passed);
    EXPECT_EQ(SentOffsets, (std::array<double, 4>{-20, 0, 0, 0}));
}

// Without a bipolar DAC there is no zero to measure, so the test goes straight from the min-scale
// reading to its calculation.
TEST_F(DACalibrate, AllUnipolarTakesNoMidReadingBeforeWritingTheCalibration)
{
    Ranges = {Code0To5, Code0To10, Code0To5, Code0To10};
    // The offsets come out with the sign turned: inputs reading 3273 and 3280 at min-scale give
    // 3276 - 3273 = +3 and 3276 - 3280 = -4.
    Offset = {-3, 4, 0, 0};
    EXPECT_EQ(Run(), Blocks(FourOnes, {"+3", "-4", "±0", "±0"}) << Passed);
    // The first two outputs are for the calibration; the last three are the verification, which
    // includes mid-scale for unipolar DACs as well.
    EXPECT_EQ(Fake.CallsOf("DAC_OutputCounts"),
              (std::vector<std::string>{"DAC_OutputCounts(h, -1, 62259)", "DAC_OutputCounts(h, -1, 3276)",
                                        "DAC_OutputCounts(h, -1, 62259)", "DAC_OutputCounts(h, -1, 32768)",
                                        "DAC_OutputCounts(h, -1, 3276)"}));
    // Five readings instead of six, at 16 scans each.
    EXPECT_EQ(Scans, 5 * 16);
}

TEST_F(DACalibrate, OneBipolarDacIsDrivenToItsZeroWhileTheOthersSitAtZeroCounts)
{
    Ranges = {Code0To10, CodePm5, Code0To5, Code0To10};
    Gain[1] = 0.99; // reads 61636 and 3243: scale 58983 / 58393
    const QString scale1 = QStringLiteral("1.01010395081602");
    // DAC 1's offset is zero too: driven to 33099, its input reads 0.99 x 33099 = 32768.01,
    // rounded to 32768, which is exactly the zero it should have.
    EXPECT_EQ(Run(), Blocks({"1", scale1, "1", "1"}, FourZeros) << Passed);
    const std::vector<std::string> outputs = Fake.CallsOf("DAC_OutputCounts");
    // The iterators below reach six entries in, so a shorter list must stop the test here.
    ASSERT_GE(outputs.size(), 6u);
    // 32768 x 1.0101039... = 33099.09, rounded.
    EXPECT_EQ(std::vector<std::string>(outputs.begin() + 2, outputs.begin() + 6),
              (std::vector<std::string>{"DAC_OutputCounts(h, 0, 0)", "DAC_OutputCounts(h, 1, 33099)",
                                        "DAC_OutputCounts(h, 2, 0)", "DAC_OutputCounts(h, 3, 0)"}));
    // Checks the number sent to the board, which the log shows only to 15 significant digits.
    EXPECT_DOUBLE_EQ(SentScales[1], 58983.0 / 58393.0);
}

TEST_F(DACalibrate, ReadingIsTheMeanOfTheMiddleSamplesOfEachChannel)
{
    // Channel 3 is invalid in every other scan, so channels 0-2 collect 32 samples by the time
    // it has 16. In the max-scale reading channel 0 gets 4 samples far low, 4 far high, then
    // 12 at 62259 and 12 at 62261: the middle 24 average 62260.
    EntryOverride = [this](size_t ch, int scan) -> std::optional<uint32_t> {
        // The first valid sample is in scan 1 and the sixteenth in scan 31, so each reading takes
        // 32 scans. The entry still carries a plausible count under its invalid mark.
        if (ch == 3 && scan % 2 == 0)
            return RawEntryInvalid | Model(ch);
        // Only the max-scale reading before the calibration is disturbed; the verification at the
        // same count sees the model again.
        if (ch == 0 && !CalWritten && Counts[0] == 62259) {
            // Sorted, the 32 samples are 4 at 0, 12 at 62259, 12 at 62261 and 4 at 65535. Trimming
            // four from each end removes exactly the outliers; trimming fewer would shift the
            // mean.
            if (scan < 4)
                return 0u;
            if (scan < 8)
                return 65535u;
            return scan < 20 ? 62259u : 62261u;
        }
        return std::nullopt;
    };
    const QStringList lines = Run();
    ASSERT_EQ(lines.size(), 13) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("×0.99998304624983")); // 58983 / (62260 - 3276)
    EXPECT_EQ(lines[2], QStringLiteral("×1"));
    // The scale is slightly off for an input that really reads true, but the error stays around
    // one count and verification passes.
    EXPECT_EQ(lines.last(), Passed);
    // All six readings wait for channel 3, the slowest one.
    EXPECT_EQ(Scans, 6 * 32);
}

struct TCodeCase {
    uint32_t Code;
    // The code as the log prints it: upper case, without a prefix or leading zeros.
    const char* Hex;
};

TEST_F(DACalibrate, UnknownRangeCodeStopsAfterTheMaxScaleReading)
{
    // The last code shares its upper bytes with CodePm10 and its lowest byte with Code0To10, so a
    // lookup that compared only part of the code would accept it.
    const TCodeCase cases[] = {{0, "0"}, {0x1F, "1F"}, {0xDEADBEEF, "DEADBEEF"}, {1, "1"}, {0x3031E155, "3031E155"}};
    for (const TCodeCase& c : cases) {
        SCOPED_TRACE(c.Hex);
        Fake.ClearCalls();
        Ranges = {CodePm10, Code0To5, c.Code, CodePm10};
        // The error comes before the progress line because the max-scale reading is still taken
        // after it. The run then returns without removing that line, so it stays in the log.
        EXPECT_EQ(Run(),
                  (QStringList{QStringLiteral("Invalid range code %1 on DAC 2.").arg(QString::fromLatin1(c.Hex)),
                               "Reading max-scale…", Failed}));
        EXPECT_EQ(Ctx.State(), tsFail);
        // DACs 0 and 1 got their inputs' ranges, DAC 3 was never asked; the max reading still ran.
        EXPECT_EQ(Fake.CallsOf("ADC_SetRange"),
                  (std::vector<std::string>{"ADC_SetRange(h, 0, " + std::to_string(CodePm10) + ")",
                                            "ADC_SetRange(h, 1, " + std::to_string(Code0To5) + ")"}));
        EXPECT_EQ(Fake.CallsOf("DAC_GetRange").size(), 3u);
        EXPECT_EQ(Fake.CallsOf("DAC_OutputCounts"), std::vector<std::string>{"DAC_OutputCounts(h, -1, 62259)"});
        // A full reading: the scans themselves succeed, and it is the earlier failure that ends
        // the test.
        EXPECT_EQ(Fake.CallsOf("ADC_ImmediateGetScanRaw").size(), 16u);
        EXPECT_TRUE(Fake.CallsOf("DAC_SetAllCal").empty());
    }
}

TEST_F(DACalibrate, RefusedRangeReadReportsItsStatusAndStopsAfterTheMaxScaleReading)
{
    struct TCase {
        uint32_t Status;
        const char* Line;
    };
    // The largest status shows that the log prints it unsigned, as 4294967295 and not as -1.
    const TCase cases[] = {{2, "Error 2 from DAC_GetRange."}, {4294967295u, "Error 4294967295 from DAC_GetRange."}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        Fake.ClearCalls();
        GetRangeStatus = c.Status;
        // DACs 0 and 1 answer normally, so a code from DAC 1 is at hand that must not be used for
        // DAC 2.
        GetRangeFails = [](int32_t dac) { return dac == 2; };
        EXPECT_EQ(Run(), (QStringList{c.Line, "Reading max-scale…", Failed}));
        EXPECT_EQ(Ctx.State(), tsFail);
        // DACs 0 and 1 got their inputs' ranges; DAC 2's input did not take DAC 1's.
        EXPECT_EQ(Fake.CallsOf("ADC_SetRange").size(), 2u);
        EXPECT_EQ(Fake.CallsOf("DAC_GetRange").size(), 3u);
        EXPECT_TRUE(Fake.CallsOf("DAC_SetAllCal").empty());
    }
}

struct TReadingFailure {
    const char* Name;
    // Readings take 16 scans each here, so they start at scans 0, 16, 32, 48, 64 and 80.
    int FailScansFrom; // scans from this one on return an error
    QStringList Lines;
};

TEST_F(DACalibrate, ReadingThatNeverFillsEndsTheTestWhereItIs)
{
    const QString only0 = QStringLiteral("Error: Only 0× data for a channel in 64× ADC_ImmediateGetScanRaw.");
    // The log shows how far the run came: a progress line for max and min, the scale block alone
    // for mid, and both blocks once verification has begun. Taking the first 6 lines keeps the
    // scale heading, its four values and the blank.
    const TReadingFailure cases[] = {
        {"max-scale", 0, {"Reading max-scale…", only0, Failed}},
        {"min-scale", 16, {"Reading min-scale…", only0, Failed}},
        {"mid-scale", 32, QStringList{Blocks(FourOnes, {}).mid(0, 6)} << only0 << Failed},
        {"verification max", 48, Blocks(FourOnes, FourZeros) << only0 << Failed},
        {"verification min", 80, Blocks(FourOnes, FourZeros) << only0 << Failed},
    };
    for (const TReadingFailure& c : cases) {
        SCOPED_TRACE(c.Name);
        Fake.ClearCalls();
        // FailScansFrom counts from the start of this run, so the count left by the previous case
        // has to go.
        Scans = 0;
        CalWritten = false;
        FailScansFrom = c.FailScansFrom;
        EXPECT_EQ(Run(), c.Lines);
        EXPECT_EQ(Ctx.State(), tsFail);
        // The good scans before the failing reading, then all 64 attempts of that reading.
        EXPECT_EQ(Scans, c.FailScansFrom + 64);
        // Nothing more is written to the DACs once a reading has failed.
        const std::vector<std::string> calls = Fake.Calls();
        // An output call after the failed reading would stand last instead.
        EXPECT_EQ(calls.back(), "ADC_ImmediateGetScanRaw(h, ptr)");
    }
}

struct TSampleCase {
    const char* Name;
    std::function<std::optional<uint32_t>(size_t ch, int scan)> Entry;
    QString Line;
};

TEST_F(DACalibrate, InvalidOrMissingEntriesCountAsNoSample)
{
    // The count reported is that of the channel with the fewest samples, not a total over the
    // channels.
    const TSampleCase cases[] = {
        {"bit 31 on channel 3 in every scan",
         [](size_t ch, int) -> std::optional<uint32_t> {
             // 62259 is just what a good max-scale sample would be; the invalid mark alone has to
             // keep it out.
             if (ch == 3)
                 return RawEntryInvalid | 62259u;
             return std::nullopt;
         },
         QStringLiteral("Error: Only 0× data for a channel in 64× ADC_ImmediateGetScanRaw.")},
        {"channel 1 valid in ten scans only",
         [](size_t ch, int scan) -> std::optional<uint32_t> {
             // Scans 0 to 9 give ten samples, short of the 16 needed, so the reading goes on
             // through all its attempts.
             if (ch == 1 && scan >= 10)
                 return RawEntryInvalid;
             return std::nullopt;
         },
         QStringLiteral("Error: Only 10× data for a channel in 64× ADC_ImmediateGetScanRaw.")},
    };
    for (const TSampleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Scans = 0;
        EntryOverride = c.Entry;
        EXPECT_EQ(Run(), (QStringList{"Reading max-scale…", c.Line, Failed}));
        // The test ends in its first reading, so 64 attempts are all the scans there are.
        EXPECT_EQ(Scans, 64);
    }
}

TEST_F(DACalibrate, ScanReportingSuccessWithoutWritingGivesNoSamples)
{
    // Success with an untouched buffer. Entries are marked invalid before each scan, so what the
    // fake leaves alone counts as no sample and not as a reading of 0.
    Fake.On.ADC_ImmediateGetScanRaw = [](KorvexHandle, uint32_t*) { return 0u; };
    EXPECT_EQ(Run(),
              (QStringList{"Reading max-scale…", "Error: Only 0× data for a channel in 64× ADC_ImmediateGetScanRaw.",
                           Failed}));
}

struct TCheckCase {
    const char* Name;
    int High; // of 16 samples of channel 2 in the mid-scale check, how many read one count more
    int Low;  // the lower of the two counts
    char Separator;
    QStringList Failures;
};

// Whole counts cannot come near 6.4, so the cases mix two neighbouring counts; the mean of the
// middle 8 samples then moves in steps of 1/8 count.
TEST_F(DACalibrate, VerificationToleranceIsSixPointFourCounts)
{
    // With High 7, nine samples read 32774 and seven 32775; trimming leaves five and three, a mean
    // of 32774.375, which is 6.375 off and passes. With High 8 it is four and four, 32774.5 and
    // 6.5 off. The log rounds halves to even, so 32774.5 shows as 32774 but 32761.5 as 32762.
    const TCheckCase cases[] = {
        {"6.375 high passes", 7, 32774, '.', {}},
        {"6.5 high fails, shown rounded to even",
         8,
         32774,
         '.',
         {"DAC 2 mid-scale cal fail. Expected 32768±6.4 ct, got 32774 ct."}},
        {"6.375 low passes", 9, 32761, '.', {}},
        {"6.5 low fails", 8, 32761, '.', {"DAC 2 mid-scale cal fail. Expected 32768±6.4 ct, got 32762 ct."}},
        {"regional separator", 8, 32774, ',', {"DAC 2 mid-scale cal fail. Expected 32768±6,4 ct, got 32774 ct."}},
    };
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A global setting: it changes the 6.4 in the line. SetUp puts the point back for the next
        // test.
        DecimalSeparator = QLatin1Char(c.Separator);
        // Without this the override would act on the mid-scale reading that the offset is computed
        // from, and the calibration would absorb the deviation instead of failing on it.
        CalWritten = false;
        // The middle 8 of 16 samples, sorted: (16 - High) at Low, High at Low + 1.
        EntryOverride = [this, c](size_t ch, int scan) -> std::optional<uint32_t> {
            if (ch == 2 && CalWritten && Counts[2] == 32768)
                return static_cast<uint32_t>(scan < 16 - c.High ? c.Low : c.Low + 1);
            return std::nullopt;
        };
        EXPECT_EQ(Run(), Blocks(FourOnes, FourZeros) << c.Failures << (c.Failures.isEmpty() ? Passed : Failed));
    }
}

TEST_F(DACalibrate, EveryFailingPointWritesItsLineInDacThenPointOrder)
{
    // Keyed by channel and driven count, with the deviation in counts. The entries are out of log
    // order on purpose of the check, and the smallest, 7 counts, is just beyond the 6.4 allowed.
    const std::map<std::pair<size_t, uint16_t>, int> deviation
        = {{{3, 3276}, -8}, {{1, 32768}, 20}, {{0, 62259}, -7}, {{0, 3276}, 10}};
    EntryOverride = [this, &deviation](size_t ch, int) -> std::optional<uint32_t> {
        const auto d = deviation.find({ch, Counts[ch]});
        // Deviations start only after the calibration is written, so scales and offsets stay 1 and
        // 0 and each error reaches the verdict whole.
        if (!CalWritten || d == deviation.end())
            return std::nullopt;
        return static_cast<uint32_t>(static_cast<int>(Model(ch)) + d->second);
    };
    EXPECT_EQ(Run(),
              Blocks(FourOnes, FourZeros) << "DAC 0 min-scale cal fail. Expected 3276±6.4 ct, got 3286 ct."
                                          << "DAC 0 max-scale cal fail. Expected 62259±6.4 ct, got 62252 ct."
                                          << "DAC 1 mid-scale cal fail. Expected 32768±6.4 ct, got 32788 ct."
                                          << "DAC 3 min-scale cal fail. Expected 3276±6.4 ct, got 3268 ct." << Failed);
    // The calibration stays written whatever the verification finds.
    EXPECT_EQ(Fake.CallsOf("DAC_SetAllCal").size(), 1u);
}

// Every verification point is reported with the reading as judged (a mean, not the rounded count
// the log shows), its window of ±6.4 counts and its verdict, in DAC then point order.
TEST_F(DACalibrate, EveryVerificationPointIsReportedWithItsWindowAndVerdict)
{
    struct TCase {
        const char* Name;
        // 4 matches no channel, so the override leaves every entry to the model.
        size_t Dac; // whose point reads off; 4: none
        uint16_t Point;
        int High;     // of its 16 samples, how many read Low + 1
        uint32_t Low; // the others read Low
        double Value; // the mean of the middle 8
        bool Pass;
    };
    // The 32774.5 case is reported as it is, while the log line rounds it to 32774.
    const TCase cases[] = {
        {"perfect hardware", 4, 0, 0, 0, 0, true},
        {"6.375 counts high passes", 2, 32768, 7, 32774, 32774.375, true},
        {"6.5 counts high fails", 2, 32768, 8, 32774, 32774.5, false},
        {"20 counts low fails", 1, 62259, 0, 62239, 62239, false},
    };
    // The order in which the points are judged; they are read the other way round, max first.
    const std::pair<const char*, uint16_t> points[] = {{"min", 3276}, {"mid", 32768}, {"max", 62259}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh context, so that Measurements holds the figures of this run alone.
        Ctx = TScriptedContext();
        CalWritten = false;
        EntryOverride = [this, &c](size_t ch, int scan) -> std::optional<uint32_t> {
            if (ch == c.Dac && CalWritten && Counts[ch] == c.Point)
                return static_cast<uint32_t>(scan < 16 - c.High ? c.Low : c.Low + 1);
            return std::nullopt;
        };
        Run();
        EXPECT_EQ(Ctx.State(), c.Pass ? tsPass : tsFail);
        // Four DACs with three points each. It must hold before the loop indexes the list.
        ASSERT_EQ(Ctx.Measurements.size(), 12u);
        for (size_t k = 0; k < 12; ++k) {
            // Figure 7, for example, is DAC 7 / 3 = 2 at point 7 % 3 = 1, its mid-scale.
            const size_t dac = k / 3;
            const auto& [point, expected] = points[k % 3];
            const TMeasurement& m = Ctx.Measurements[k];
            SCOPED_TRACE(m.Name.toStdString());
            const bool off = dac == c.Dac && expected == c.Point;
            EXPECT_EQ(m.Name, QStringLiteral("DAC %1 %2").arg(dac).arg(QLatin1String(point)));
            EXPECT_EQ(m.Unit, QStringLiteral("counts"));
            EXPECT_EQ(m.Value, off ? c.Value : expected);
            EXPECT_DOUBLE_EQ(m.Low, expected - 6.4);
            EXPECT_DOUBLE_EQ(m.High, expected + 6.4);
            EXPECT_EQ(m.Pass, !off || c.Pass);
            // The reported window and the verdict must agree, so that a reader of the figures
            // alone reaches the same result as the test.
            EXPECT_EQ(m.Low <= m.Value && m.Value <= m.High, !off || c.Pass);
        }
    }
}

// A scale is 58983 divided by the rise from min-scale to max-scale, so an output that does not
// rise would give an infinite or negative one. The run has to end before such a value is written.
TEST_F(DACalibrate, OutputsThatCannotBeCalibratedNeverReachTheBoardsCalibration)
{
    struct TCase {
        const char* Name;
        std::array<double, 4> Gain;
        std::array<double, 4> Offset;
        QStringList Lines;
    };
    // Gain 0 makes an input read its offset whatever is driven. Gain -1 with offset 65535 mirrors
    // the output, so 62259 reads 3276 and 3276 reads 62259. Gain 0.45 reads 28017 and 1474, a
    // scale of 58983 / 26543 = 2.222, and its zero would need 32768 x 2.222 = 72816. That scale is
    // usable as such, so its block is logged before the run stops.
    const TCase cases[] = {
        {"a dead output reads the same at both ends",
         {1, 1, 0, 1},
         {0, 0, 32768, 0},
         {"DAC 2 reads 32768 ct at max-scale, not above 32768 ct at min-scale: check the output and its wiring to "
          "input 2.",
          Failed}},
        {"two dead outputs, one line each",
         {0, 1, 1, 0},
         {0, 0, 0, 65535},
         {"DAC 0 reads 0 ct at max-scale, not above 0 ct at min-scale: check the output and its wiring to input 0.",
          "DAC 3 reads 65535 ct at max-scale, not above 65535 ct at min-scale: check the output and its wiring to "
          "input 3.",
          Failed}},
        {"an output that falls",
         {1, 1, 1, -1},
         {0, 0, 0, 65535},
         {"DAC 3 reads 3276 ct at max-scale, not above 62259 ct at min-scale: check the output and its wiring to "
          "input 3.",
          Failed}},
        {"a bipolar zero beyond 16 bits",
         {1, 0.45, 1, 1},
         {0, 0, 0, 0},
         Blocks({"1", "2.22216780318728", "1", "1"}, {}).mid(0, 6)
             << "DAC 1 needs mid-scale count 72816, outside 0-65535." << Failed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fake.ClearCalls();
        Gain = c.Gain;
        Offset = c.Offset;
        // All four DACs are looked at before the run returns, which is why two dead outputs give
        // two lines.
        EXPECT_EQ(Run(), c.Lines);
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_TRUE(Fake.CallsOf("DAC_SetAllCal").empty());
        // Nothing is driven after the two readings.
        EXPECT_EQ(Fake.CallsOf("DAC_OutputCounts").size(), 2u);
    }
}

struct TErrorCase {
    const char* Name;
    const char* Function;
    uint32_t Status;
    QStringList Lines;
};

TEST_F(DACalibrate, LibraryErrorsThatEndTheTest)
{
    // The log shows how far each run came: a refused DAC_SetAllCal comes after both blocks, and
    // its progress line has been deleted by then.
    const TErrorCase cases[] = {
        {"reset", "ADC_Reset", 7, {"Error 7 from ADC_Reset.", Failed}},
        {"identity calibration", "DAC_SetChCal", 0xFFFFFFFFu, {"Error 4294967295 from DAC_SetChCal.", Failed}},
        {"writing the calibration", "DAC_SetAllCal", 9,
         Blocks(FourOnes, FourZeros) << "Error 9 from DAC_SetAllCal." << Failed},
    };
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fake.ClearCalls();
        // The context is shared by the cases, and its states would otherwise pile up from run to
        // run.
        Ctx.States.clear();
        // All three failures are cleared first, so that each case has only its own. The two DAC
        // calls fail through the status fields their SetUp handlers return.
        Fake.FailWith("ADC_Reset", 0);
        ChCalStatus = 0;
        AllCalStatus = 0;
        if (std::string(c.Function) == "ADC_Reset")
            Fake.FailWith("ADC_Reset", c.Status);
        else if (std::string(c.Function) == "DAC_SetChCal")
            ChCalStatus = c.Status;
        else
            AllCalStatus = c.Status;
        EXPECT_EQ(Run(), c.Lines);
        EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsFail}));
        // The failing call is the last one made.
        EXPECT_EQ(Fake.Calls().back().rfind(c.Function, 0), 0u) << Fake.Calls().back();
    }
}

// The fake's inputs read the DACs whatever the converter was told: readings that pass, taken in a
// state the board refused to enter, must not pass.
TEST_F(DACalibrate, RefusedInputSetUpFailsWithItsLine)
{
    struct TCase {
        const char* Function;
        QStringList Lines;
    };
    // The first four refusals return at once. A refused ADC_SetRange only leaves the loop over the
    // DACs, on DAC 0 here, so there is one error line, and the run ends after the max-scale
    // reading.
    const TCase cases[] = {
        {"ADC_SetDifferential", {"Error 9 from ADC_SetDifferential.", Failed}},
        {"ADC_SetCalMode", {"Error 9 from ADC_SetCalMode.", Failed}},
        {"ADC_SetChScan", {"Error 9 from ADC_SetChScan.", Failed}},
        {"ADC_SetOversample", {"Error 9 from ADC_SetOversample.", Failed}},
        // Like a range code it cannot use: the max-scale reading is still taken.
        {"ADC_SetRange", {"Error 9 from ADC_SetRange.", "Reading max-scale…", Failed}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Function);
        Ctx = TScriptedContext();
        // Takes back the failure set by the previous case, which would otherwise stop the run
        // earlier than the one under test.
        for (const TCase& other : cases)
            Fake.FailWith(other.Function, 0);
        Fake.FailWith(c.Function, 9);
        EXPECT_EQ(Run(), c.Lines);
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_FALSE(CalWritten);
    }
}

// An output the board refuses leaves the last one standing: its reading is not the point's.
TEST_F(DACalibrate, RefusedOutputEndsTheTestBeforeItIsRead)
{
    // The outputs in order: 1 is max and 2 min, 3 to 6 are the zeros of DACs 0 to 3, and 7 to 9
    // verify max, mid and min. So both halves of the run are covered, and 3 is the first output
    // sent to a single DAC.
    for (int refused : {1, 2, 3, 7, 9}) {
        SCOPED_TRACE(refused);
        Ctx = TScriptedContext();
        Fake.ClearCalls();
        int outputs = 0;
        // Replaces the SetUp handler and repeats its bookkeeping, since the model still needs the
        // counts of the outputs that are accepted. A refused one leaves Counts alone, so the
        // inputs go on reading the last output.
        Fake.On.DAC_OutputCounts = [this, &outputs, refused](KorvexHandle, int32_t dac, uint16_t count) {
            if (++outputs == refused)
                return 4u;
            for (size_t i = 0; i < 4; ++i)
                if (dac == -1 || dac == static_cast<int32_t>(i))
                    Counts[i] = count;
            ScanInReading = 0;
            return 0u;
        };
        const QStringList lines = Run();
        ASSERT_GE(lines.size(), 2);
        // Progress lines and finished blocks above it depend on which output was refused, so only
        // the last two lines are compared.
        EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Error 4 from DAC_OutputCounts."));
        EXPECT_EQ(lines.last(), Failed);
        EXPECT_EQ(Fake.Calls().back().rfind("DAC_OutputCounts", 0), 0u) << Fake.Calls().back();
    }
}

TEST_F(DACalibrate, WhenItDoesNotApplyOrCannotRunItTouchesNothing)
{
    struct TCase {
        const char* Name;
        bool Halvecor;
        bool HasDacs;
        int32_t Channels;
        QStringList Lines;
        std::vector<TTestState> States;
        QString Reason; // why it does not apply, for the record
    };
    // The first two cases end as passed without going through the testing state. The third does
    // begin, because a board with DACs but too few inputs is a failure and not a test that does
    // not apply.
    const TCase cases[] = {
        // The board has DACs: only the reason tells a reader why they were not calibrated.
        {"customer option", true, true, 64, {"This test does not apply."}, {tsPass}, "the Halvecor option is checked"},
        {"no DACs", false, false, 64, {"This test does not apply."}, {tsPass}, "the board has no DACs"},
        {"profile with no inputs",
         false,
         true,
         0,
         {"Error: The board reports 0 input channels; DACs 0-3 are read on inputs 0-3.", Failed},
         {tsTesting, tsFail},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedContext ctx;
        // A leftover line that none of the expected logs contains, so each of the three ways out
        // has to clear the log.
        ctx.Add(QStringLiteral("from the last run"));
        ctx.Halvecor = c.Halvecor;
        Board.BoardHasDacs = c.HasDacs;
        Board.ChannelCount = c.Channels;
        DACalibrateTest(ctx, Board);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.States, c.States);
        // The channel count is checked before ADC_Reset, so even the failing case makes no driver
        // call.
        EXPECT_TRUE(Fake.Calls().empty());
        // Nothing was judged; only a test that does not apply says so.
        EXPECT_TRUE(ctx.Measurements.empty());
        // True for exactly the two cases whose only state is a pass; the failing case must not be
        // recorded as not applicable.
        EXPECT_EQ(ctx.NotApplicable, c.States == std::vector<TTestState>{tsPass});
        EXPECT_EQ(ctx.NotApplicableReason, c.Reason);
    }
}

} // namespace
