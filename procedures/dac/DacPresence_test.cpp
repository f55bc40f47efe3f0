// The three D/A tests on a board without DACs, and on one whose feature byte could not be read.
#include "procedures/dac/DACalibrate.h"
#include "procedures/dac/DARamp.h"
#include "procedures/dac/DARanges.h"

#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

namespace {

struct TDacTest {
    const char* Name;
    TTestProcedure Procedure;
};

const TDacTest DacTests[] = {
    {"DARanges", &DARangesTest},
    {"DARamp", &DARampTest},
    {"DACalibrate", &DACalibrateTest},
};

class DacPresence : public testing::TestWithParam<TDacTest> {
protected:
    void SetUp() override { Board.DeviceHandle = TFakeKorvexDrv::Handle; }

    TFakeKorvexDrv Fake;
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
};

TEST_P(DacPresence, BoardWithoutDacsDoesNotApply)
{
    GetParam().Procedure(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"This test does not apply."});
    EXPECT_EQ(Ctx.State(), tsPass);
    EXPECT_TRUE(Fake.Calls().empty());
}

// The station's first connection with a failed feature read leaves "no DACs": the D/A tests
// would pass as not applicable on a board whose DACs were never tested.
TEST_P(DacPresence, UnreadFeaturesFailInsteadOfPassingAsNotApplicable)
{
    Board.FeaturesUnread = true;
    GetParam().Procedure(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"The board's features could not be read: whether it has DACs is not known."});
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsFail}));
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_TRUE(Ctx.Prompts.empty());
}

INSTANTIATE_TEST_SUITE_P(DacTests, DacPresence, testing::ValuesIn(DacTests),
                         [](const testing::TestParamInfo<TDacTest>& info) { return std::string(info.param.Name); });

} // namespace
