// A good simulated board of each profile passes the station's tests (the step copies of
// testsupport/) in panel order on one connection, as Test All runs them: the jig and the stored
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
