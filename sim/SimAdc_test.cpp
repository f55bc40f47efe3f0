// The analog inputs: faults that move the calibration sources, calibration slots, scans, raw
// entries, repeatable noise and continuous acquisition. The input tests' faults are checked by the
// station's own procedures on the built library.
#include "SimAdc.h"
#include "SimJig.h"

#include "SimStatus.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace KorvexSim;
using namespace KorvexSimTest;

namespace {

// What the converter reads in each calibration mode, and the faults that move it. A good board
// reads its reference a little under 1 % high and its ground a few millivolts up.
TEST(AdcCalibrationSources, FaultsMoveTheSourcesTheyName)
{
    // One board, named with its fault after the slash, and the voltage channel 0 must read in the
    // given mode and range.
    struct TCase {
        const char* Host;
        TCalMode Mode;
        uint32_t Range;
        double Volts;
        double Tolerance;
    };
    // The unipolar -0.02 V case can ask for 1e-9 because each conversion clamps to count 0 before
    // averaging, which leaves no noise in the mean.
    const std::vector<TCase> cases{
        {"sim-64", CalModeBipRef, RangeBip1V, 0.906, 0.003},
        {"sim-64", CalModeUniGround, RangeUni1V, 0.0015, 0.0015},
        {"sim-64/ref:0.85", CalModeBipRef, RangeBip1V, 0.856, 0.003},
        {"sim-64/ref:0.85", CalModeUniRef, RangeUni1V, 0.856, 0.003},
        {"sim-128/gnd:0.02", CalModeBipGround, RangeBip1V, 0.0205, 0.001},
        {"sim-64nd/gnd:-0.02", CalModeBipGround, RangeBip1V, -0.0196, 0.001},
        {"sim-64nd/gnd:-0.02", CalModeUniGround, RangeUni1V, 0.0, 1e-9}, // a unipolar range stops at 0 V
        {"sim-64/adc-offset:0.01", CalModeBipGround, RangeBip1V, 0.0114, 0.001},
        {"sim-64/adc-gain:5", CalModeBipRef, RangeBip1V, 0.9455, 0.0015},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.Host << ", mode " << test.Mode);
        TConnection board(test.Host);
        ASSERT_TRUE(board);
        // Readings land at their channel index, so the buffer covers the whole board although only
        // channel 0 is scanned.
        std::vector<double> readings(ProfileOf(test.Host).ChannelCount);
        ADC_SetChScan(board.Handle(), 0, 0);
        // 254 extra conversions make 255 in the mean, which cuts the noise by about 16, the square
        // root of 255.
        ADC_SetOversample(board.Handle(), 254);
        ADC_SetRange(board.Handle(), -1, test.Range);
        ASSERT_EQ(ADC_SetCalMode(board.Handle(), test.Mode), 0u);
        ASSERT_EQ(ADC_ImmediateGetScanV(board.Handle(), readings.data(), nullptr, nullptr), 0u);
        EXPECT_NEAR(readings[0], test.Volts, test.Tolerance);
    }
}

// Gives each test its own connection, set to read channel 0 with little noise. The tests change
// ranges, modes and slots freely because googletest builds a new fixture object for each one.
class TAdcBoard : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on a board that did not
        // connect.
        ASSERT_TRUE(Board);
        ADC_SetChScan(Board.Handle(), 0, 0);
        ADC_SetOversample(Board.Handle(), 254);
    }

    // Reads the internal reference on channel 0 through the given range. It leaves that range and
    // CalModeBipRef set, so a test that needs the inputs afterwards has to change the mode back.
    double Reference(uint32_t range)
    {
        ADC_SetRange(Board.Handle(), -1, range);
        ADC_SetCalMode(Board.Handle(), CalModeBipRef);
        // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns double.
        EXPECT_EQ(ADC_ImmediateGetScanV(Board.Handle(), Readings.data(), nullptr, nullptr), 0u);
        return Readings[0];
    }

    TConnection Board{"sim-64"};
    std::vector<double> Readings = std::vector<double>(64);
};

TEST_F(TAdcBoard, CalibrationSlotAppliesToEveryConversionOfItsRange)
{
    const double raw = Reference(7);
    // One count of a 2 V span is about 30.5 µV, so this allows roughly three counts.
    const double tolerance = 1e-4;
    ASSERT_EQ(ADC_SetRangeCal(Board.Handle(), 7, 0.5, 0.0), 0u);
    EXPECT_NEAR(Reference(7), 0.5 * raw, tolerance) << "scale about 0 V";
    EXPECT_NEAR(Reference(RangeBip1V), 0.5 * raw, tolerance) << "the code of the same range shares the slot";
    // Writing a slot replaces both values, so the scale of 0.5 is gone. The offset adds 655.36 /
    // 65536 * 2 V = 0.02 V.
    ASSERT_EQ(ADC_SetRangeCal(Board.Handle(), 7, 1.0, 655.36), 0u);
    EXPECT_NEAR(Reference(7), raw + 0.02, tolerance) << "offset in counts of 65536 per 2 V";
    ASSERT_EQ(ADC_SetRangeCal(Board.Handle(), 6, 0.5, 0.0), 0u);
    EXPECT_NEAR(Reference(7), raw + 0.02, tolerance) << "another range's slot";
    // The reset also clears the oversampling, which is set again to keep the tolerance. Channel 0
    // is the scan after a reset, and Reference sets the range and mode itself.
    ASSERT_EQ(ADC_Reset(Board.Handle()), 0u);
    ADC_SetOversample(Board.Handle(), 254);
    EXPECT_NEAR(Reference(7), raw + 0.02, tolerance) << "slots are stored in the board";
}

TEST_F(TAdcBoard, ScanFillsOnlyTheScannedElements)
{
    ADC_SetRange(Board.Handle(), -1, RangeUni10V);
    ASSERT_EQ(ADC_SetChScan(Board.Handle(), 1, 1), 0u);
    // -99 lies outside the 0-10 V range, so an element that still holds it was not written.
    std::fill(Readings.begin(), Readings.end(), -99.0);
    ASSERT_EQ(ADC_ImmediateGetScanV(Board.Handle(), Readings.data(), nullptr, nullptr), 0u);
    EXPECT_NEAR(Readings[1], 10.0 / 15.0, 0.02);
    // Channel 1 alone is written, which leaves 63 of the 64 elements.
    EXPECT_EQ(std::count(Readings.begin(), Readings.end(), -99.0), 63);
}

TEST_F(TAdcBoard, RawEntriesAreCountsWithAnOccasionalInvalidMark)
{
    ADC_SetRange(Board.Handle(), -1, RangeBip1V); // jig at ground: mid-scale
    ADC_SetChScan(Board.Handle(), 0, 63);
    // A single conversion per entry, so the counts carry their full noise; the tolerance of 100
    // counts below leaves room for that and for the board's offset.
    ADC_SetOversample(Board.Handle(), 0);
    std::vector<uint32_t> entries(64);
    int invalid = 0;
    constexpr int Scans = 100;
    for (int scan = 0; scan < Scans; ++scan) {
        ASSERT_EQ(ADC_ImmediateGetScanRaw(Board.Handle(), entries.data()), 0u);
        for (const uint32_t entry : entries) {
            // No bit may be set outside the count and the invalid mark.
            EXPECT_EQ(entry & ~(RawEntryInvalid | RawEntryCountMask), 0u);
            EXPECT_NEAR(static_cast<double>(entry & RawEntryCountMask), 32768.0, 100.0);
            invalid += (entry & RawEntryInvalid) ? 1 : 0;
        }
    }
    EXPECT_GT(invalid, 0);
    // 100 scans of 64 channels give 6400 entries. At a chance of 1/128 about 50 are marked, well
    // between 0 and the limit of 320.
    EXPECT_LT(invalid, Scans * 64 / 20);
}

TEST(AdcNoise, SameHostRepeatsItsReadingsAndAnotherDoesNot)
{
    const auto readings = [](const char* host) {
        TConnection board(host);
        std::vector<double> values(16);
        ADC_SetChScan(board.Handle(), 0, 15);
        for (int scan = 0; scan < 3; ++scan) {
            std::vector<double> buffer(16);
            ADC_ImmediateGetScanV(board.Handle(), buffer.data(), nullptr, nullptr);
            values.insert(values.end(), buffer.begin(), buffer.end());
        }
        return values;
    };
    // The noise and the board's analog errors are both seeded from the host name, so a new
    // connection repeats the same values exactly. The comparison needs the same calls in the same
    // order, since each conversion draws from one sequence.
    EXPECT_EQ(readings("sim-16"), readings("sim-16"));
    EXPECT_NE(readings("sim-16"), readings("sim-16/pulldown"));
}

TEST(AdcAcquisition, DeliversFreshScansUntilReset)
{
    TConnection board("sim-16");
    ASSERT_TRUE(board);
    const KorvexHandle handle = board.Handle();
    std::vector<double> first(16, -99.0);
    std::vector<double> second(16, -99.0);
    uint32_t count = 16;
    // The buffer is large enough here, so the status can come only from the acquisition not having
    // begun.
    EXPECT_EQ(ADC_AcquireGetDataV(handle, &count, first.data(), 0, 0), StatusNotAcquiring);

    ASSERT_EQ(ADC_SetRange(handle, -1, RangeBip10V), 0u);
    ASSERT_EQ(ADC_SetChScan(handle, 0, 15), 0u);
    EXPECT_EQ(ADC_SetRate(handle, 0.0), StatusBadArgument);
    // One scan per millisecond keeps the waits short.
    ASSERT_EQ(ADC_SetRate(handle, 1000.0), 0u);
    ASSERT_EQ(ADC_AcquireBegin(handle, 21), 0u);
    // One element short of the 16 scanned. The refused call sets count to 16, which the next call
    // passes on as its capacity.
    count = 15;
    EXPECT_EQ(ADC_AcquireGetDataV(handle, &count, first.data(), 0, 0), StatusBufferTooSmall);
    EXPECT_EQ(count, 16u);
    ASSERT_EQ(ADC_AcquireGetDataV(handle, &count, first.data(), 0, 0), 0u);
    ASSERT_EQ(ADC_AcquireGetDataV(handle, &count, second.data(), 0, 0), 0u);
    EXPECT_EQ(count, 16u);
    for (uint32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const double jig = -10.0 * TSimJig::LadderFraction(i, false);
        EXPECT_NEAR(first[i], jig, 0.3);
        EXPECT_NEAR(second[i], jig, 0.3);
    }
    // The comparison is exact: noise alone has to make the two scans differ.
    EXPECT_NE(first, second) << "each pass is a new scan";

    ASSERT_EQ(ADC_Reset(handle), 0u);
    EXPECT_EQ(ADC_AcquireGetDataV(handle, &count, first.data(), 0, 0), StatusNotAcquiring);
}

TEST(AdcDifferential, NotOnSubmuxBoards)
{
    TConnection submux("sim-128");
    // Only switching on is refused; the next call switches off and succeeds.
    EXPECT_EQ(ADC_SetDifferential(submux.Handle(), -1, -1), StatusNotSupported);
    EXPECT_EQ(ADC_SetDifferential(submux.Handle(), -1, 0), 0u);
    TConnection plain("sim-64nd");
    // Channel 40 is the negative lead of pair 8 on 64 channels, and it is as valid an argument as
    // the positive one. On is -1, so 1 is rejected below.
    EXPECT_EQ(ADC_SetDifferential(plain.Handle(), 40, -1), 0u);
    EXPECT_EQ(ADC_SetDifferential(plain.Handle(), -1, 1), StatusBadArgument);
}

} // namespace
