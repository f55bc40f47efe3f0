/*
 * Checks the positive ladder test in its two stages, the full scan and the sweep of channel 1
 * through the range indexes, against a fake library. Reading gives each channel's voltage and can
 * depend on Range, which lets a test disturb a single step of the sweep. Some tests replace a
 * library function, and their replacements then keep the fixture's Range, First, Last or Scans up
 * to date themselves. The full scan logs only its failures, while the sweep logs its passing
 * ranges too, so even a good run has nine lines.
 */
#include "procedures/adc/ADSEUnipolar.h"

#include "procedures/adc/LadderFraction.h"
#include "testsupport/InputTestFixture.h"

#include <cmath>
#include <limits>
#include <map>

namespace {

// Adds the readings of a good board at +10 V and the log they must produce, which other tests take
// as the base for their own expected lines.
class ADSEUnipolar : public TInputTestFixture {
protected:
    // What a good board reads on the jig at +10 V.
    void GoodBoard()
    {
        // The board kind is looked up at each reading, not when GoodBoard is called.
        Reading = [this](int32_t ch) { return 10.0 * LadderFraction(ch, Board.Mux32Board); };
    }
    // The heading takes index 0, so range index r has its line at r + 1. Channel 1 carries 10 *
    // 1/15 = 0.667 V in each of them.
    const QStringList GoodSweep = {"Channel 1:",
                                   "\t0-10V:   0.667V, OK",
                                   "\t ±10V:   0.667V, OK",
                                   "\t 0-5V:   0.667V, OK",
                                   "\t  ±5V:   0.667V, OK",
                                   "\t 0-2V:   0.667V, OK",
                                   "\t  ±2V:   0.667V, OK",
                                   "\t 0-1V:   0.667V, OK",
                                   "\t  ±1V:   0.667V, OK"};
};

TEST_F(ADSEUnipolar, GoodBoardPassesWithItsChannelOneSweep)
{
    GoodBoard();
    ADSEUnipolarTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), GoodSweep) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    ASSERT_EQ(Ctx.Prompts.size(), 1u);
    EXPECT_EQ(Ctx.Prompts[0].Caption, QStringLiteral("+10V"));
    EXPECT_EQ(Ctx.Prompts[0].Text,
              QStringLiteral("Make sure the jig is set to +, and connect 10V across the analog input leads."));
    // The full scan sets its range by code and covers channels 0 to 63. The sweep then narrows the
    // scan list to channel 1 once, before its first range.
    std::vector<std::string> expected = {"ADC_Reset(h)",
                                         "ADC_SetDifferential(h, -1, 0)",
                                         "ADC_SetRange(h, -1, 808530005)",
                                         "ADC_SetCalMode(h, 0)",
                                         "ADC_SetChScan(h, 0, 63)",
                                         "ADC_SetOversample(h, 23)",
                                         "ADC_ImmediateGetScanV(h, ptr, null, null)",
                                         "ADC_SetChScan(h, 1, 1)"};
    // The sweep passes the plain indexes 0 to 7, each followed by its own scan.
    for (int r = 0; r < 8; ++r) {
        expected.push_back("ADC_SetRange(h, -1, " + std::to_string(r) + ")");
        expected.push_back("ADC_ImmediateGetScanV(h, ptr, null, null)");
    }
    EXPECT_EQ(Fake.Calls(), expected);
}

// A range the board refuses would read channel 1 in the range before it, and pass for it.
TEST_F(ADSEUnipolar, SweepRangeTheBoardRefusesFailsItsLineAndTheSweepGoesOn)
{
    GoodBoard();
    // Only index 3 is refused, so the full scan's range code gets through. Range keeps its old
    // value on refusal, as on a board that stays in the range before.
    Fake.On.ADC_SetRange = [this](KorvexHandle, int32_t, uint32_t range) {
        if (range == 3)
            return 2u;
        Range = range;
        return 0u;
    };
    ADSEUnipolarTest(Ctx, Board);
    QStringList expected = GoodSweep;
    // Range index 3 is at position 4, after the heading.
    expected[4] = QStringLiteral("\t  ±5V: Error 2 from ADC_SetRange.");
    EXPECT_EQ(Ctx.Lines(), expected) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.State(), tsFail);
}

TEST_F(ADSEUnipolar, SweepScanListTheBoardRefusesEndsTheSweep)
{
    GoodBoard();
    Fake.On.ADC_SetChScan = [this](KorvexHandle, uint32_t first, uint32_t last) {
        // Only the sweep's list starts at channel 1; the full scan's starts at 0 and must be
        // accepted.
        if (first == 1)
            return 7u;
        First = first;
        Last = last;
        return 0u;
    };
    ADSEUnipolarTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), (QStringList{"Channel 1:", "\tError 7 from ADC_SetChScan."})) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.State(), tsFail);
    // The one scan is the full scan, since the sweep returns before its first range.
    EXPECT_EQ(Scans, 1u);
}

TEST_F(ADSEUnipolar, EachChannelIsExpectedAtItsShareOfTheLadder)
{
    struct TCase {
        int32_t Channels;
        bool Mux32;
        int32_t Channel;
        const char* Expected;
    };
    // Without Mux32, channel 8 is expected at 10 * 8/15 = 5.33 V, and channel 16 starts a new
    // ladder at 0 V. With Mux32, channel 16 is at the full 10 V instead. Values below ten carry a
    // leading blank to keep the column width.
    const TCase cases[] = {
        {64, false, 0, "10.00"},  {64, false, 1, " 0.67"},  {64, false, 15, "10.00"},  {64, false, 16, " 0.00"},
        {64, false, 31, "10.00"}, {64, false, 32, " 0.00"}, {64, false, 47, "10.00"},  {64, false, 48, " 0.00"},
        {64, false, 63, "10.00"}, {128, true, 16, "10.00"}, {128, true, 112, "10.00"}, {128, true, 127, "10.00"},
        {16, false, 8, " 5.33"},
    };
    // The lowest expected value is 0 V, so -5 V is outside the window of each channel.
    Reading = [](int32_t) { return -5.0; }; // every channel fails and shows what it expected
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Channels << " channels, channel " << c.Channel);
        Board.ChannelCount = c.Channels;
        Board.Mux32Board = c.Mux32;
        ADSEUnipolarTest(Ctx, Board);
        const QString line = QStringLiteral("\tChannel ") + QString::number(c.Channel).rightJustified(2)
            + QStringLiteral(": expected  ") + QString::fromLatin1(c.Expected)
            + QStringLiteral("V±  0.300V, got  -5.000V");
        EXPECT_TRUE(Ctx.Lines().contains(line)) << line.toStdString() << "\n" << Transcript(Ctx.Lines());
        // One line per failing channel, then the sweep's heading and its eight ranges.
        EXPECT_EQ(Ctx.Lines().size(), c.Channels + 9);
    }
}

TEST_F(ADSEUnipolar, WindowEdgesScanFailuresAndSweepFailuresWriteTheirLines)
{
    // Without the heading, the index into this list is the range index.
    const QStringList goodRanges = GoodSweep.mid(1);
    struct TCase {
        const char* Name;
        std::map<int32_t, float> Readings;  // channels that do not read the jig's value
        std::vector<uint32_t> ScanStatuses; // full scan first, then the sweep's ranges 0 to 7
        float SweepOffset;                  // added to channel 1 in range index 5
        QStringList Lines;
        TTestState State;
    };
    // The value 0.3f is the very limit the code compares with, so it passes on both sides of 0 V,
    // and the next float up fails though it also prints as 0.300. In the third case the fourth
    // status belongs to range index 2, because the full scan uses the first one. In the last case
    // 0.667 + 0.31 gives 0.977 V in range index 5 alone.
    const TCase cases[] = {
        {"exactly 0.3 V off passes", {{16, 0.3f}, {48, -0.3f}}, {}, 0.0f, GoodSweep, tsPass},
        {"channel 16 reads half a volt",
         {{16, 0.5f}, {32, std::nextafter(0.3f, 1.0f)}},
         {},
         0.0f,
         QStringList{"\tChannel 16: expected   0.00V±  0.300V, got   0.500V",
                     "\tChannel 32: expected   0.00V±  0.300V, got   0.300V"}
             + GoodSweep,
         tsFail},
        {"full scan fails, the sweep still runs and one of its scans fails",
         {},
         {5, 0, 0, 9},
         0.0f,
         {"\tError 5 from ADC_ImmediateGetScanV.", "Channel 1:", goodRanges[0], goodRanges[1],
          "\t 0-5V: Error 9 from ADC_ImmediateGetScanV.", goodRanges[3], goodRanges[4], goodRanges[5], goodRanges[6],
          goodRanges[7]},
         tsFail},
        {"a sweep reading off by more than 0.3 V",
         {},
         {},
         0.31f,
         {"Channel 1:", goodRanges[0], goodRanges[1], goodRanges[2], goodRanges[3], goodRanges[4],
          "\t  ±2V: expected   0.667V±  0.300V, got   0.977V", goodRanges[6], goodRanges[7]},
         tsFail},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The statuses are listed in scan order from the full scan on, so the count starts again
        // for each case.
        Scans = 0;
        ScanStatuses = c.ScanStatuses;
        Reading = [this, &c](int32_t ch) {
            const auto it = c.Readings.find(ch);
            if (it != c.Readings.end())
                return static_cast<double>(it->second);
            const float e = 10.0f * LadderFraction(ch, false);
            // During the full scan Range holds the range code, not 5, so the offset reaches the
            // sweep only.
            return static_cast<double>(Range == 5 && ch == 1 ? e + c.SweepOffset : e);
        };
        ADSEUnipolarTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), c.Lines) << Transcript(Ctx.Lines());
        EXPECT_EQ(Ctx.State(), c.State);
    }
}

// Channel 1 is judged again in every range of the sweep: each range's reading is a figure of its
// own, named apart from the full scan's «channel 1»; a range that gave no reading reports none.
TEST_F(ADSEUnipolar, SweepReportsChannelOneOncePerRangeItRead)
{
    const QStringList ranges = {"0-10V", "±10V", "0-5V", "±5V", "0-2V", "±2V", "0-1V", "±1V"};
    struct TCase {
        const char* Name;
        // The indexes end at 7, so 8 never matches a range.
        uint32_t RefusedRange; // 8: none
        uint32_t OffRange;     // reads 0.31 V high; 8: none
    };
    const TCase cases[] = {
        {"every range passes", 8, 8},
        {"range index 5 reads high", 8, 5},
        {"range index 3 refused", 3, 8},
    };
    const float e1 = 10.0f * LadderFraction(1, false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new context holds no measurements of an earlier case, which the fixed offset of 64
        // below depends on.
        Ctx = TScriptedContext();
        Reading = [this, &c](int32_t ch) {
            const double jig = 10.0 * LadderFraction(ch, false);
            return ch == 1 && Range == c.OffRange ? jig + 0.31 : jig;
        };
        Fake.On.ADC_SetRange = [this, &c](KorvexHandle, int32_t, uint32_t range) {
            if (range == c.RefusedRange)
                return 2u;
            Range = range;
            return 0u;
        };
        ADSEUnipolarTest(Ctx, Board);
        // The full scan's 64 channels come first.
        ASSERT_GE(Ctx.Measurements.size(), 64u);
        const std::vector<TMeasurement> sweep(Ctx.Measurements.begin() + 64, Ctx.Measurements.end());
        // A refused range is skipped before it is judged, so it leaves no measurement and the
        // sweep has seven.
        ASSERT_EQ(sweep.size(), c.RefusedRange < 8 ? 7u : 8u);
        // k counts the measurements and r the ranges. With range 3 refused they part: sweep[3]
        // then belongs to range index 4.
        size_t k = 0;
        for (uint32_t r = 0; r < 8; ++r) {
            if (r == c.RefusedRange)
                continue;
            SCOPED_TRACE(r);
            const TMeasurement& m = sweep[k++];
            EXPECT_EQ(m.Name, QStringLiteral("channel 1 (%1)").arg(ranges[static_cast<int>(r)]));
            EXPECT_EQ(m.Unit, QStringLiteral("V"));
            EXPECT_NEAR(m.Value, e1 + (r == c.OffRange ? 0.31 : 0.0), 1e-6);
            EXPECT_NEAR(m.Low, e1 - 0.3, 1e-6);
            EXPECT_NEAR(m.High, e1 + 0.3, 1e-6);
            EXPECT_EQ(m.Pass, r != c.OffRange);
            // The reported figures must lead to the same verdict as the Pass flag: 0.977 V is
            // above the upper bound of 0.967 V.
            EXPECT_EQ(m.Value <= m.High, r != c.OffRange);
        }
    }
}

TEST_F(ADSEUnipolar, ResetFailureWritesOnlyItsLineAndNoSweep)
{
    // The run ends at its first library call, so neither the prompt nor the sweep's heading may
    // appear.
    Fake.FailWith("ADC_Reset", 7);
    ADSEUnipolarTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"Error 7 from ADC_Reset."});
    EXPECT_EQ(Ctx.State(), tsFail);
    EXPECT_TRUE(Ctx.Prompts.empty());
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"ADC_Reset(h)"});
}

TEST_F(ADSEUnipolar, SweepScanThatWritesNothingNeverPassesOnTheFullScansReading)
{
    GoodBoard();
    // The fixture's own function is copied before it is replaced, so the replacement can still
    // call it for the full scan.
    const auto fill = Fake.On.ADC_ImmediateGetScanV;
    Fake.On.ADC_ImmediateGetScanV = [&](KorvexHandle h, double* readings, void* r1, void* r2) {
        // The full scan reads the jig; the sweep's scans report success and write nothing.
        return Scans == 0 ? fill(h, readings, r1, r2) : (++Scans, 0u);
    };
    ADSEUnipolarTest(Ctx, Board);
    ASSERT_EQ(Ctx.Lines().size(), 9) << Transcript(Ctx.Lines());
    // The sweep sets its reading to NaN before each scan, and no comparison with NaN is true, so
    // the range fails. Without that, the 0.667 V left by the full scan would pass in all eight
    // ranges.
    EXPECT_EQ(Ctx.Lines()[1], QStringLiteral("\t0-10V: expected   0.667V±  0.300V, got     NANV"));
    EXPECT_EQ(Ctx.Lines().filter(QStringLiteral(", OK")).size(), 0);
    EXPECT_EQ(Ctx.State(), tsFail);
}

} // namespace
