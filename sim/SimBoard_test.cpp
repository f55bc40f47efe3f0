// A good simulated board of each profile passes the station's tests that are still step copies
// in testsupport/, in panel order on one connection, as Test All runs them: the jig and the stored
// calibration carry over between them.
#include "SimProfile.h"

#include "testsupport/SimStationSteps.h"
#include "testsupport/SimTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace KorvexSimTest;

namespace {

struct TBoardCase {
    const char* Host;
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

    struct TInput {
        const char* Name;
        TInputTest Test;
    };
    for (const TInput& input : {TInput{"SE Ground", TInputTest::SeGround}, TInput{"SE Unipolar", TInputTest::SeUnipolar},
                                TInput{"SE Bipolar", TInputTest::SeBipolar}, TInput{"Differential", TInputTest::Differential}}) {
        if (input.Test == TInputTest::Differential && profile.Mux32)
            continue; // the station does not apply it to submux boards
        const TStepReport report = InputTest(handle, profile, input.Test);
        EXPECT_TRUE(report.Passed()) << input.Name << "\n" << Describe(report);
    }

    const TAdCalReport adCal = AdCalibrate(handle, profile.ChannelCount);
    EXPECT_TRUE(adCal.Report.Passed()) << "A/D Calibrate\n" << Describe(adCal.Report);

    const TStepReport monitor = MonitorPasses(handle, profile, 3);
    EXPECT_TRUE(monitor.Passed()) << "A/D Cyclic\n" << Describe(monitor);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GoodBoardInPanelOrder,
                         testing::Values(TBoardCase{"sim-64"}, TBoardCase{"sim-128"}, TBoardCase{"sim-16"},
                                         TBoardCase{"sim-64nd"}, TBoardCase{"sim-64/pulldown"},
                                         TBoardCase{"sim-16/pulldown"}),
                         [](const testing::TestParamInfo<TBoardCase>& info) {
                             std::string name = info.param.Host;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
