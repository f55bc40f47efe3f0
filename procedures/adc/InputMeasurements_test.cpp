// The figures the four jig-driven input tests report: one per checked channel, with the reading as
// judged, the window around the jig's voltage it was held to, and the test's own verdict.
#include "procedures/adc/ADDifferential.h"
#include "procedures/adc/ADSEBipolar.h"
#include "procedures/adc/ADSEGround.h"
#include "procedures/adc/ADSEUnipolar.h"

#include "procedures/adc/LadderFraction.h"
#include "testsupport/InputTestFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace {

using InputMeasurements = TInputTestFixture;

TEST_F(InputMeasurements, EveryCheckedChannelIsReportedWithItsWindowAndVerdict)
{
    struct TCase {
        const char* Name;
        void (*Test)(TTestContext&, const TBoard&);
        int32_t Channels;
        bool Mux32;
        int32_t Figures;      // channels checked, each one figure
        int32_t SweepFigures; // figures after the channels' (SE Unipolar's channel-1 sweep)
        std::function<double(int32_t ch, int32_t channels, bool mux32)> Jig;
        double Limit;
    };
    const auto ground = [](int32_t, int32_t, bool) { return 0.0; };
    const auto plus10 = [](int32_t ch, int32_t, bool mux32) { return 10.0 * LadderFraction(ch, mux32); };
    const auto minus10 = [](int32_t ch, int32_t, bool mux32) { return -10.0 * LadderFraction(ch, mux32); };
    const auto differential = [](int32_t ch, int32_t channels, bool mux32) {
        return -10.0 * (LadderFraction(ch, mux32) - LadderFraction(ch + channels / 2, mux32));
    };
    const TCase cases[] = {
        {"SE Ground", ADSEGroundTest, 64, false, 64, 0, ground, 0.01},
        {"SE Unipolar", ADSEUnipolarTest, 16, false, 16, 8, plus10, 0.3},
        {"SE Bipolar", ADSEBipolarTest, 128, true, 128, 0, minus10, 0.3},
        {"Differential", ADDifferentialTest, 64, false, 32, 0, differential, 0.3},
    };
    constexpr int32_t Bad = 5;
    for (const TCase& c : cases) {
        for (const bool failing : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (failing ? ", channel 5 off" : ", passing"));
            Ctx = TScriptedContext();
            Board.ChannelCount = c.Channels;
            Board.Mux32Board = c.Mux32;
            // Each channel a little off the jig's voltage, inside the window: the figure is the
            // reading, not what was expected. The bad channel is twice the limit off.
            const auto reading = [&c, failing](int32_t ch) {
                const double off = (ch % 2 ? 0.5 : -0.5) * c.Limit;
                return c.Jig(ch, c.Channels, c.Mux32) + (failing && ch == Bad ? 2 * c.Limit : off);
            };
            Reading = reading;
            c.Test(Ctx, Board);
            EXPECT_EQ(Ctx.State(), failing ? tsFail : tsPass) << Transcript(Ctx.Lines());
            ASSERT_EQ(Ctx.Measurements.size(), static_cast<size_t>(c.Figures + c.SweepFigures));
            std::set<QString> names;
            for (int32_t ch = 0; ch < c.Figures; ++ch) {
                SCOPED_TRACE(ch);
                const TMeasurement& m = Ctx.Measurements[static_cast<size_t>(ch)];
                const double jig = c.Jig(ch, c.Channels, c.Mux32);
                EXPECT_EQ(m.Name, QStringLiteral("channel %1").arg(ch));
                EXPECT_EQ(m.Unit, QStringLiteral("V"));
                EXPECT_NEAR(m.Value, reading(ch), 1e-6);
                EXPECT_NEAR(m.Low, jig - c.Limit, 1e-6);
                EXPECT_NEAR(m.High, jig + c.Limit, 1e-6);
                const bool pass = !(failing && ch == Bad);
                EXPECT_EQ(m.Pass, pass);
                EXPECT_EQ(m.Low <= m.Value && m.Value <= m.High, pass);
            }
            for (const TMeasurement& m : Ctx.Measurements)
                names.insert(m.Name);
            EXPECT_EQ(names.size(), Ctx.Measurements.size()) << "names repeat within one run";
        }
    }
}

// A channel is reported as it was judged: a difference of exactly the limit passes, and a reading
// that is not a number fails, inside no window.
TEST_F(InputMeasurements, EdgeOfTheWindowAndAReadingThatIsNoNumber)
{
    Reading = [](int32_t ch) {
        if (ch == 3)
            return static_cast<double>(0.01f);
        return ch == 7 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    };
    ADSEGroundTest(Ctx, Board);
    ASSERT_EQ(Ctx.Measurements.size(), 64u);
    const TMeasurement& edge = Ctx.Measurements[3];
    EXPECT_TRUE(edge.Pass);
    EXPECT_EQ(edge.Value, edge.High);
    const TMeasurement& nan = Ctx.Measurements[7];
    EXPECT_FALSE(nan.Pass);
    EXPECT_TRUE(std::isnan(nan.Value));
}

// The checks are made in single precision: a figure and its limits are the decimals of the floats
// judged with («0.01», not the widened «0.009999999776482582»), the window worked out in float.
TEST_F(InputMeasurements, LimitsAndReadingsAreTheDecimalsTheTestJudgesWith)
{
    struct TCase {
        const char* Name;
        void (*Test)(TTestContext&, const TBoard&);
        size_t Figure; // its index among the test's figures
        double Reading;
        double Value;
        double Low;
        double High;
    };
    const TCase cases[] = {
        {"SE Ground, channel 0", ADSEGroundTest, 0, 0.0012, 0.0012, -0.01, 0.01},
        {"SE Unipolar, channel 3", ADSEUnipolarTest, 3, 2.05, 2.05, 1.7, 2.3},
        {"SE Unipolar, channel 15", ADSEUnipolarTest, 15, 10.05, 10.05, 9.7, 10.3},
        {"SE Bipolar, channel 15", ADSEBipolarTest, 15, -9.9, -9.9, -10.3, -9.7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ctx = TScriptedContext();
        Board.ChannelCount = 16;
        Reading = [&c](int32_t) { return c.Reading; };
        c.Test(Ctx, Board);
        ASSERT_GT(Ctx.Measurements.size(), c.Figure);
        const TMeasurement& m = Ctx.Measurements[c.Figure];
        EXPECT_EQ(m.Value, c.Value);
        EXPECT_EQ(m.Low, c.Low);
        EXPECT_EQ(m.High, c.High);
        EXPECT_TRUE(m.Pass);
    }
}

TEST_F(InputMeasurements, ChecksThatNeverReadReportNothing)
{
    struct TCase {
        const char* Name;
        void (*Test)(TTestContext&, const TBoard&);
        uint32_t ResetStatus;
        uint32_t ScanStatus;
        int32_t Channels;
    };
    const TCase cases[] = {
        {"SE Ground, reset fails", ADSEGroundTest, 7, 0, 64},
        {"SE Bipolar, scan fails", ADSEBipolarTest, 0, 5, 64},
        {"Differential, scan fails", ADDifferentialTest, 0, 5, 64},
        {"Differential, no channels", ADDifferentialTest, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ctx = TScriptedContext();
        Scans = 0;
        Board.ChannelCount = c.Channels;
        Fake.FailWith("ADC_Reset", c.ResetStatus);
        ScanStatuses = {c.ScanStatus};
        c.Test(Ctx, Board);
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_TRUE(Ctx.Measurements.empty()) << Ctx.Measurements.size();
    }
}

// A board that gave no channel count at its Connect (its features unread, or a channel code
// that names none) keeps an earlier board's count. Judged by it, a perfect jig would pass on
// channels this board may not have: each test fails at once with the one line, talking to nothing.
TEST_F(InputMeasurements, ACountThisBoardDidNotReportFailsAtOnceWithOneLine)
{
    const std::pair<const char*, void (*)(TTestContext&, const TBoard&)> tests[] = {
        {"SE Ground", ADSEGroundTest},
        {"SE Unipolar", ADSEUnipolarTest},
        {"SE Bipolar", ADSEBipolarTest},
        {"Differential", ADDifferentialTest},
    };
    const std::pair<bool, const char*> causes[] = {
        {true, "The board's features could not be read at Connect: its channel count is not known."},
        {false, "The board's features name no channel count: its channel count is not known."},
    };
    for (const auto& [name, test] : tests) {
        for (const auto& [unread, line] : causes) {
            SCOPED_TRACE(testing::Message() << name << (unread ? ", features unread" : ", code 2"));
            Ctx = TScriptedContext();
            Fake.ClearCalls();
            Board.ChannelCount = 16; // the board before
            Board.DifferentialApplies = true;
            Board.FeaturesUnread = unread;
            Board.ChannelCountUnreported = true;
            Reading = [](int32_t ch) { return 10.0 * LadderFraction(ch, false); };
            test(Ctx, Board);
            EXPECT_EQ(Ctx.Lines(), QStringList{QString::fromLatin1(line)});
            EXPECT_EQ(Ctx.State(), tsFail);
            EXPECT_TRUE(Ctx.Prompts.empty()) << "no jig to set up for a test that cannot judge";
            EXPECT_TRUE(Fake.Calls().empty());
            EXPECT_TRUE(Ctx.Measurements.empty());
        }
    }
}

} // namespace
