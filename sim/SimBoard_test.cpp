// A good simulated board of each profile passes the station's tests that are still step copies
// (testsupport/) in panel order on one connection, as Test All runs them: the jig and the stored
// calibration carry over between them.
#include "SimProfile.h"
#include "SimRanges.h"

#include "testsupport/SimStationSteps.h"
#include "testsupport/SimTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace KorvexSimTest;

namespace {

struct TBoardCase {
    const char* Host;
    bool PullDown;
};

class GoodBoardInPanelOrder : public testing::TestWithParam<TBoardCase> {};

TEST_P(GoodBoardInPanelOrder, PassesEveryStationTest)
{
    const TBoardCase& param = GetParam();
    const std::string host = param.Host;
    const KorvexSim::TSimProfile& profile = ProfileOf(host);
    TConnection board(host);
    ASSERT_TRUE(board);
    const KorvexHandle handle = board.Handle();

    uint8_t features = 0xFF;
    ASSERT_EQ(GetDeviceFeatures(handle, 1, &features), 0u);
    EXPECT_EQ(features, profile.FeatureByte);

    const TPullupReading pullup = PullupReading(handle);
    ASSERT_EQ(pullup.Status, 0u);
    EXPECT_EQ(pullup.Word, param.PullDown ? 0x0000u : 0xFFFFu);
    EXPECT_EQ(pullup.User, param.PullDown ? 0x00 : 0x83);

    const TLoopbackReport loopback = LoopbackTest(handle);
    EXPECT_EQ(loopback.Status, 0u);
    EXPECT_EQ(loopback.AToBFailures + loopback.BToAFailures + loopback.UserDioFailures, 0);

    // The converter calibrated as A/D Calibrate leaves it (that test itself, and the input tests
    // before it, run end to end on the built library as the station's own procedures).
    EXPECT_TRUE(CalibrateAdcDirectly(handle, profile.ChannelCount));

    if (profile.HasDacs) {
        ASSERT_EQ(DAC_RecordRange(handle, -1, RangeBip10V), 0u); // D/A Ranges, dialog preset
        const uint16_t ramp[4] = {5461, 60074, 5461, 60074};               // a step of D/A Ramp
        EXPECT_EQ(DAC_Enable(handle), 0u);
        EXPECT_EQ(DAC_OutputNCounts(handle, 4, ramp), 0u);
        const TDaCalReport daCal = DaCalibrate(handle, profile.ChannelCount);
        EXPECT_TRUE(daCal.Report.Passed()) << "D/A Calibrate\n" << Describe(daCal.Report);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GoodBoardInPanelOrder,
                         testing::Values(TBoardCase{"sim-64", false}, TBoardCase{"sim-128", false},
                                         TBoardCase{"sim-16", false}, TBoardCase{"sim-64nd", false},
                                         TBoardCase{"sim-64/pulldown", true}, TBoardCase{"sim-16/pulldown", true}),
                         [](const testing::TestParamInfo<TBoardCase>& info) {
                             std::string name = info.param.Host;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
