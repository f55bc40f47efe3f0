// Model check: the station's D/A Calibrate arithmetic, run against the simulated board, must pass
// on good boards, with and without the converter calibrated, and fail on the faults made for them.
// (A/D Calibrate is checked by the station's own procedure on the built library.)
#include "testsupport/SimStationSteps.h"
#include "testsupport/SimTestSupport.h"

#include "devicelib/KorvexCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace KorvexSimTest;

namespace {

void RecordDacRanges(KorvexHandle handle, const std::array<uint32_t, 4>& codes)
{
    for (int32_t dac = 0; dac < 4; ++dac)
        ASSERT_EQ(DAC_RecordRange(handle, dac, codes[static_cast<size_t>(dac)]), 0u);
}

TEST(DaCalibrate, GoodBoardsVerifyInEveryRangeWithAndWithoutAdcCalibration)
{
    using namespace KorvexSim;
    struct TRanges {
        const char* Name;
        std::array<uint32_t, 4> Codes;
    };
    const std::array<TRanges, 5> rangeSets{{
        {"all ±10 V", {RangeBip10V, RangeBip10V, RangeBip10V, RangeBip10V}},
        {"all 0-5 V", {RangeUni5V, RangeUni5V, RangeUni5V, RangeUni5V}},
        {"all 0-10 V", {RangeUni10V, RangeUni10V, RangeUni10V, RangeUni10V}},
        {"all ±5 V", {RangeBip5V, RangeBip5V, RangeBip5V, RangeBip5V}},
        {"mixed", {RangeUni10V, RangeBip5V, RangeUni10V, RangeUni10V}},
    }};
    for (const char* host : {"sim-64", "sim-16", "sim-64/pulldown"})
        for (const TRanges& ranges : rangeSets)
            for (const bool adcCalibrated : {false, true}) {
                SCOPED_TRACE(std::string(host) + ", " + ranges.Name + (adcCalibrated ? ", ADC calibrated" : ", raw ADC"));
                TConnection board(host);
                ASSERT_TRUE(board);
                const uint32_t channels = ProfileOf(host).ChannelCount;
                RecordDacRanges(board.Handle(), ranges.Codes);
                if (adcCalibrated) {
                    ASSERT_TRUE(CalibrateAdcDirectly(board.Handle(), channels));
                }
                const TDaCalReport result = DaCalibrate(board.Handle(), channels);
                EXPECT_TRUE(result.Report.Passed()) << Describe(result.Report);
                // Real gain and offset errors: the calibration has something to correct.
                for (size_t dac = 0; dac < 4; ++dac)
                    EXPECT_NE(result.Scale[dac], 1.0);
                // A second run starts from identity again and verifies as well.
                EXPECT_TRUE(DaCalibrate(board.Handle(), channels).Report.Passed());
            }
}

TEST(DaCalibrate, BoardStartsWithRecordedRangesItCanCalibrate)
{
    for (const char* host : {"sim-64", "sim-16/dac-range:0-5", "sim-64/dac-range:pm5", "sim-16/dac-range:0-10"}) {
        SCOPED_TRACE(host);
        TConnection board(host);
        ASSERT_TRUE(board);
        const TDaCalReport result = DaCalibrate(board.Handle(), ProfileOf(host).ChannelCount);
        EXPECT_TRUE(result.Report.Passed()) << Describe(result.Report);
    }
}

TEST(DaCalibrateFaults, EachFaultFailsTheDacItNames)
{
    struct TCase {
        const char* Host;
        const char* Failure;
    };
    const std::array<TCase, 5> cases{{
        {"sim-64/dac-gain:1=8", "DAC 1 "},  // clips at full scale
        {"sim-16/dac-gain:2=-8", "DAC 2 "}, // would need counts beyond 65535
        {"sim-16/dac-dead:0", "DAC 0"},
        {"sim-64/dac-dead:3/dac-range:0-10", "DAC 3"},
        {"sim-64/dac-range:none", "Invalid range code 0 on DAC 0."},
    }};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Host);
        TConnection board(test.Host);
        ASSERT_TRUE(board);
        const TDaCalReport result = DaCalibrate(board.Handle(), ProfileOf(test.Host).ChannelCount);
        ASSERT_FALSE(result.Report.Passed());
        EXPECT_EQ(result.Report.Failures.front().find(test.Failure), 0u) << Describe(result.Report);
    }
}

} // namespace
