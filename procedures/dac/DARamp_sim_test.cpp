// D/A Ramp end to end on the simulated board: the staircase reaches the outputs, read back
// through the jig on inputs 0-3.
#include "procedures/dac/DARamp.h"

#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The voltages on inputs 0-3, read in the ±10 V range channel by channel (a range set on one
// channel leaves the jig where the DACs put it).
std::vector<double> InputVolts(const TSimBoardFixture& sim)
{
    const TKorvexDrv& drv = sim.Board.Drv;
    const KorvexHandle h = sim.Board.DeviceHandle;
    for (int32_t ch = 0; ch < DacCount; ++ch)
        drv.ADC_SetRange(h, ch, RangeBip10V);
    drv.ADC_SetChScan(h, 0, DacCount - 1);
    std::vector<double> volts(MaxChannelCount);
    EXPECT_EQ(drv.ADC_ImmediateGetScanV(h, volts.data(), nullptr, nullptr), 0u);
    volts.resize(DacCount);
    return volts;
}

class DARampOnSim : public testing::TestWithParam<const char*> { };

TEST_P(DARampOnSim, GoodBoardPassesOnYesAndLeavesTheLastStepOnTheOutputs)
{
    TSimBoardFixture sim(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(sim.Connected());
    TScriptedContext ctx;
    ctx.PollsBeforeAnswer = 2; // three steps: 16383 rising, 49152 falling
    DARampTest(ctx, sim.Board);
    EXPECT_TRUE(ctx.Lines().isEmpty()) << ctx.Lines().join('\n').toStdString();
    EXPECT_EQ(ctx.State(), tsPass);
    // In ±10 V, 16383 counts is -5 V and 49152 is +5 V: DACs 0 and 2 low, 1 and 3 mirrored high.
    // The DACs' and the inputs' uncalibrated errors stay well under a step (1.67 V).
    constexpr double Tolerance = 0.2;
    const std::vector<double> volts = InputVolts(sim);
    EXPECT_NEAR(volts[0], -5.0, Tolerance);
    EXPECT_NEAR(volts[1], 5.0, Tolerance);
    EXPECT_NEAR(volts[2], -5.0, Tolerance);
    EXPECT_NEAR(volts[3], 5.0, Tolerance);
}

INSTANTIATE_TEST_SUITE_P(ProfilesWithDacs, DARampOnSim, testing::Values("sim-64", "sim-16", "sim-16/dac-range:none"));

TEST(DARampOnSimProfiles, BoardsWithoutDacsDoNotApply)
{
    for (const char* host : {"sim-128", "sim-64nd"}) {
        SCOPED_TRACE(host);
        const TScriptedContext ctx = RunOnSim(host, &DARampTest);
        EXPECT_EQ(ctx.Lines(), QStringList{QStringLiteral("This test does not apply.")});
        EXPECT_EQ(ctx.State(), tsPass);
        EXPECT_TRUE(ctx.Questions.empty());
    }
}

struct TFaultCase {
    const char* Host;
    int32_t Answer;
    QStringList Lines;
    TTestState State;
};

TEST(DARampOnSimFaults, TheOperatorsNoAndFailingOutputsFail)
{
    const TFaultCase cases[] = {
        {"sim-64", TPendingQuestion::IdNo, {"Fail: Tester reported at least one DAC bad."}, tsFail},
        {"sim-64/fail:DAC_OutputNCounts=9",
         TPendingQuestion::IdYes,
         {"Fail: DAC_OutputCounts returned error 9."},
         tsFail},
        {"sim-16/fail:DAC_OutputNCounts=4294967295",
         TPendingQuestion::IdNo,
         {"Fail: Tester reported at least one DAC bad.", "Fail: DAC_OutputCounts returned error 4294967295."},
         tsFail},
        // Enabling is not looked at: the outputs are always on.
        {"sim-64/fail:DAC_Enable=3", TPendingQuestion::IdYes, {}, tsPass},
        // Profile read, enable and two steps answered; the third step gets no answer.
        {"sim-64/dead-after:4", TPendingQuestion::IdYes, {"Fail: DAC_OutputCounts returned error 5."}, tsFail},
        // A dead output is for the operator to see on the scope.
        {"sim-16/dac-dead:2", TPendingQuestion::IdNo, {"Fail: Tester reported at least one DAC bad."}, tsFail},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Host);
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        TScriptedContext ctx;
        ctx.PollsBeforeAnswer = 4;
        ctx.QuestionAnswer = c.Answer;
        DARampTest(ctx, sim.Board);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.State(), c.State);
    }
}

} // namespace
