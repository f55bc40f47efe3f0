// Model check: the station's A/D Calibrate arithmetic, run against the simulated board, must
// pass on good boards and fail on the faults made for them.
#include "SimRanges.h"

#include "testsupport/SimStationSteps.h"
#include "testsupport/SimTestSupport.h"

#include "devicelib/KorvexCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace KorvexSimTest;
using KorvexSim::TSimProfile;

namespace {

// Reference minus ground and ground alone, through the calibration in force, in range index i.
std::pair<double, double> CalibratedSources(KorvexHandle handle, uint32_t channels, uint32_t rangeIndex)
{
    std::vector<double> buffer(channels);
    const bool bipolar = RangeIndexBipolar(rangeIndex);
    ADC_SetRange(handle, -1, rangeIndex);
    ADC_SetCalMode(handle, bipolar ? CalModeBipRef : CalModeUniRef);
    ADC_ImmediateGetScanV(handle, buffer.data(), nullptr, nullptr);
    const double reference = buffer[0];
    ADC_SetCalMode(handle, bipolar ? CalModeBipGround : CalModeUniGround);
    ADC_ImmediateGetScanV(handle, buffer.data(), nullptr, nullptr);
    ADC_SetCalMode(handle, CalModeOff);
    return {reference - buffer[0], buffer[0]};
}

class GoodBoardAdCalibrate : public testing::TestWithParam<std::string> {};

TEST_P(GoodBoardAdCalibrate, EveryRangeWithinLimitsAndCalibrationApplied)
{
    TConnection board(GetParam());
    ASSERT_TRUE(board);
    const TSimProfile& profile = ProfileOf(GetParam());

    const TAdCalReport result = AdCalibrate(board.Handle(), profile.ChannelCount);
    ASSERT_TRUE(result.Report.Passed()) << Describe(result.Report);
    EXPECT_EQ(result.RangesDone, 8);
    EXPECT_LT(result.MostPasses, 50) << "the secant search should settle in a few passes";
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("range index " + std::to_string(i));
        EXPECT_GE(result.Scale[i], 0.95);
        EXPECT_LE(result.Scale[i], 1.0);
        EXPECT_LE(std::fabs(result.Offset[i]), 1024.0);
        if (!RangeIndexBipolar(i)) {
            EXPECT_LE(result.Offset[i], 0.0) << "a unipolar range must reach zero";
        }
    }

    // The calibration the test wrote is applied: the reference now reads 0.9 V above a ground
    // at 0 V, where the raw board reads both a few millivolts off.
    ADC_SetOversample(board.Handle(), 254);
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("range index " + std::to_string(i));
        const double count = KorvexSim::RangeFromIndex(i)->Span() / 65536.0;
        const auto [difference, ground] = CalibratedSources(board.Handle(), profile.ChannelCount, i);
        EXPECT_NEAR(difference, 0.9, 2 * count);
        EXPECT_NEAR(ground, 0.0, 2 * count);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GoodBoardAdCalibrate, testing::Values("sim-64", "sim-128", "sim-16", "sim-64nd"));

TEST(AdCalibrateFaults, EachFaultFailsTheCheckMadeForIt)
{
    struct TCase {
        const char* Host;
        const char* Failure;
    };
    const std::array<TCase, 5> cases{{
        {"sim-64/adc-gain:-3", "range 0: Scale out of range"}, // reads low: scale above 1
        {"sim-16/adc-gain:7", "range 0: Scale out of range"},  // reads high: scale below 0.95
        {"sim-64nd/ref:0.85", "range 0: Scale out of range"},
        {"sim-64/gnd:0.03", "range 0: Scale out of range"},    // less between ground and reference
        {"sim-128/adc-offset:0.02", "range 6: Offset out of range"}, // over 1024 counts in 0-1 V only
    }};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Host);
        TConnection board(test.Host);
        ASSERT_TRUE(board);
        const TAdCalReport result = AdCalibrate(board.Handle(), ProfileOf(test.Host).ChannelCount);
        ASSERT_FALSE(result.Report.Passed());
        EXPECT_EQ(result.Report.Failures.back().find(test.Failure), 0u) << Describe(result.Report);
    }
}

} // namespace
