// The jig: the ladder fractions the input tests expect, and the rule by which the source follows
// the station's steps.
#include "SimJig.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace KorvexSim;

namespace {

TEST(JigLadder, FractionsMatchTheInputTestsTable)
{
    struct TCase {
        uint32_t Channel;
        double Plain;
        double Mux32;
    };
    // Channels 0 and 15 both carry the full source: 0 by its own branch, 15 as 15/15.
    const std::array<TCase, 10> cases{{
        {0, 1.0, 1.0},
        {1, 1.0 / 15, 1.0 / 15},
        {2, 2.0 / 15, 2.0 / 15},
        {14, 14.0 / 15, 14.0 / 15},
        {15, 1.0, 1.0},
        {16, 0.0, 1.0}, // the multiples of 16 differ between the two kinds of board
        {17, 1.0 / 15, 1.0 / 15},
        {31, 1.0, 1.0},
        {32, 0.0, 1.0},
        {112, 0.0, 1.0},
    }};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Channel);
        // The fraction is computed in float and then widened, so 1.0f / 15.0f is not the same
        // double as 1.0 / 15; the comparison has to be made at float precision.
        EXPECT_FLOAT_EQ(TSimJig::LadderFraction(test.Channel, false), test.Plain);
        EXPECT_FLOAT_EQ(TSimJig::LadderFraction(test.Channel, true), test.Mux32);
    }
}

TEST(JigRule, SourceFollowsRangeCodesSelectedOnAllChannels)
{
    TSimAnalogTraits exact; // no ladder or source error
    TSimJig jig(false, TSimJigPin::Auto, exact);
    // Four different voltages, so a reading taken from the wrong DAC would show.
    const std::array<double, 4> dacs{1.25, 2.5, 3.75, 5.0};
    EXPECT_EQ(jig.Source(), TSimJigSource::Ground) << "a jig starts at ground";

    struct TStep {
        const char* What;
        std::function<void()> Action;
        TSimJigSource Source;
        bool DacLoop;
    };
    // The steps act on one jig in this order, and each expectation builds on the step before.
    // Index 1 and RangeUni1V must leave the +10 V of the first step in place, and the DAC write
    // must keep the -10 V source while it diverts inputs 0-3.
    const std::vector<TStep> steps{
        {"SE Unipolar selects 0-10 V", [&] { jig.RangeSelectedOnAllChannels(RangeUni10V); }, TSimJigSource::Plus10,
         false},
        {"its sweep selects indexes", [&] { jig.RangeSelectedOnAllChannels(1); }, TSimJigSource::Plus10, false},
        {"Calibration Voltages selects 0-1 V", [&] { jig.RangeSelectedOnAllChannels(RangeUni1V); },
         TSimJigSource::Plus10, false},
        {"SE Bipolar selects ±10 V", [&] { jig.RangeSelectedOnAllChannels(RangeBip10V); }, TSimJigSource::Minus10,
         false},
        {"a DAC is written", [&] { jig.DacOutputWritten(); }, TSimJigSource::Minus10, true},
        {"SE Ground selects ±1 V", [&] { jig.RangeSelectedOnAllChannels(RangeBip1V); }, TSimJigSource::Ground, false},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Action();
        EXPECT_EQ(jig.Source(), step.Source);
        EXPECT_EQ(jig.DacLoop(), step.DacLoop);
        const double sourceVolts = step.Source == TSimJigSource::Plus10 ? 10.0
            : step.Source == TSimJigSource::Minus10                     ? -10.0
                                                                        : 0.0;
        // Input 3 is the last one wired to a DAC and input 4 the first that stays on the ladder.
        // With the source at -10 V and the loop on, they read 5.0 V and -2.667 V.
        EXPECT_NEAR(jig.InputVolts(3, dacs), step.DacLoop ? 5.0 : sourceVolts * 3.0 / 15.0, 1e-6);
        EXPECT_NEAR(jig.InputVolts(4, dacs), sourceVolts * 4.0 / 15.0, 1e-6);
    }
}

TEST(JigRule, PinnedSourceStays)
{
    TSimAnalogTraits exact;
    TSimJig jig(true, TSimJigPin::Plus10, exact);
    // Unpinned, these three codes would move the source to ground, +10 V and -10 V in turn.
    for (const uint32_t code : {RangeBip1V, RangeUni10V, RangeBip10V}) {
        jig.RangeSelectedOnAllChannels(code);
        EXPECT_EQ(jig.Source(), TSimJigSource::Plus10);
    }
    // Channel 16 lies past the four DACs, so the zeros passed here play no part. Its ladder
    // fraction is exactly 1, which allows the strict comparison.
    EXPECT_DOUBLE_EQ(jig.InputVolts(16, {}), 10.0) << "a submux board carries the full source on channel 16";
}

// Through the library: a range code on one channel is not a jig setting; on all channels it is.
TEST(JigRule, SetRangeOnAllChannelsMovesTheJigOfTheBoard)
{
    KorvexSimTest::TConnection board("sim-16");
    ASSERT_TRUE(board);
    std::vector<double> readings(16);
    // Only channel 15 is scanned: on this 16-channel board its tap is 15/15, so the reading is the
    // source itself.
    ADC_SetChScan(board.Handle(), 15, 15);
    ADC_SetOversample(board.Handle(), 15);
    const auto channel15 = [&] {
        // A gtest ASSERT cannot be used in a lambda that returns a value, so a failed read is
        // recorded and the lambda still returns.
        EXPECT_EQ(ADC_ImmediateGetScanV(board.Handle(), readings.data(), nullptr, nullptr), 0u);
        return readings[15];
    };
    ASSERT_EQ(ADC_SetRange(board.Handle(), -1, RangeUni10V), 0u);
    EXPECT_NEAR(channel15(), 10.0, 0.2);
    // The new range can show -10 V, so a reading still at +10 V proves that the source did not
    // move.
    ASSERT_EQ(ADC_SetRange(board.Handle(), 15, RangeBip10V), 0u);
    EXPECT_NEAR(channel15(), 10.0, 0.2);
    ASSERT_EQ(ADC_SetRange(board.Handle(), -1, RangeBip10V), 0u);
    EXPECT_NEAR(channel15(), -10.0, 0.2);
}

} // namespace
