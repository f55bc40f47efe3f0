#include "procedures/dac/DARamp.h"

#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

// One DAC_OutputNCounts call as the board saw it: when, and the four counts.
struct TStep {
    uint32_t Tick;
    std::array<uint16_t, 4> Counts;
};

class DARamp : public testing::Test {
protected:
    void SetUp() override
    {
        Board.DeviceHandle = TFakeKorvexDrv::Handle;
        Board.BoardHasDacs = true;
        Fake.On.DAC_OutputNCounts = [this](KorvexHandle, uint32_t count, const uint16_t* counts) {
            EXPECT_EQ(count, 4u);
            Steps.push_back({Ctx.Tick, {counts[0], counts[1], counts[2], counts[3]}});
            if (AfterStep)
                AfterStep(Steps.size());
            return StepStatus.empty() ? 0u : StepStatus[(Steps.size() - 1) % StepStatus.size()];
        };
    }

    // The operator answers once the ramp has put out this many steps.
    void AnswerAfter(int steps, int32_t answer = TPendingQuestion::IdYes)
    {
        Ctx.PollsBeforeAnswer = steps - 1;
        Ctx.QuestionAnswer = answer;
    }
    std::vector<uint32_t> StepTicks() const
    {
        std::vector<uint32_t> ticks;
        for (const TStep& step : Steps)
            ticks.push_back(step.Tick);
        return ticks;
    }

    TFakeKorvexDrv Fake;
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
    std::vector<TStep> Steps;
    std::vector<uint32_t> StepStatus;            // results of the output calls, in turn
    std::function<void(size_t steps)> AfterStep; // runs inside each output call
};

TEST_F(DARamp, StaircaseRisesOnDacs0And2FallsOn1And3AndWrapsAtSixteenBits)
{
    AnswerAfter(26);
    DARampTest(Ctx, Board);
    ASSERT_EQ(Steps.size(), 26u);
    EXPECT_EQ(Steps[0].Counts, (std::array<uint16_t, 4>{5461, 60074, 5461, 60074})); // the first goes out at once
    EXPECT_EQ(Steps[0].Tick, 0u);
    EXPECT_EQ(Steps[11].Counts, (std::array<uint16_t, 4>{65532, 3, 65532, 3}));
    EXPECT_EQ(Steps[12].Counts, (std::array<uint16_t, 4>{5457, 60078, 5457, 60078}));
    EXPECT_EQ(Steps[24].Counts, (std::array<uint16_t, 4>{5453, 60082, 5453, 60082})); // 4 lower each cycle
    for (size_t n = 0; n < Steps.size(); ++n) {
        const uint16_t level = static_cast<uint16_t>(5461 * (n + 1));
        EXPECT_EQ(Steps[n].Counts,
                  (std::array<uint16_t, 4>{level, static_cast<uint16_t>(65535 - level), level,
                                           static_cast<uint16_t>(65535 - level)}))
            << "step " << n;
    }
    // A passing run writes nothing at all.
    EXPECT_TRUE(Ctx.Lines().isEmpty());
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    ASSERT_EQ(Ctx.Questions.size(), 1u);
    EXPECT_EQ(Ctx.Questions[0].Caption, QStringLiteral("Scope Check"));
    EXPECT_EQ(Ctx.Questions[0].Text,
              QStringLiteral("Look at the DACs on a scope. DACs 0 & 2 should be producing rising steps and DACs 1 & 3 "
                             "falling steps. Timing may be rough. Are they both monotonic?"));
    EXPECT_EQ(Fake.Calls().front(), "DAC_Enable(h)");
    EXPECT_EQ(Fake.CallsOf("DAC_Enable").size(), 1u);
    // Window messages once per step, besides the one of the test frame.
    EXPECT_EQ(Ctx.MessagePumps, 1 + 26);
}

TEST_F(DARamp, StepsFollowThe83MillisecondScheduleSleepingInBetween)
{
    AnswerAfter(5);
    Ctx.Tick = 1000;
    DARampTest(Ctx, Board);
    EXPECT_EQ(StepTicks(), (std::vector<uint32_t>{1000, 1083, 1166, 1249, 1332}));
    // The clock moves only while the ramp sleeps: a ramp that spun would never get there.
    EXPECT_EQ(Ctx.Sleeps, (std::vector<uint32_t>{83, 83, 83, 83}));
}

TEST_F(DARamp, LateStepsGoOutBackToBackUntilTheScheduleIsMetAgain)
{
    // The fourth output call takes 300 ms; the steps due meanwhile follow at once.
    AfterStep = [this](size_t steps) {
        if (steps == 4)
            Ctx.Tick += 300;
    };
    AnswerAfter(9);
    DARampTest(Ctx, Board);
    EXPECT_EQ(StepTicks(), (std::vector<uint32_t>{0, 83, 166, 249, 549, 549, 549, 581, 664}));
}

TEST_F(DARamp, TickCounterWrappingMidRampKeepsTheSchedule)
{
    const uint32_t start = 0xFFFFFFFFu - 200;
    Ctx.Tick = start;
    AnswerAfter(6);
    DARampTest(Ctx, Board);
    std::vector<uint32_t> expected;
    for (uint32_t n = 0; n < 6; ++n)
        expected.push_back(start + 83 * n); // wraps past 2^32 at the third step
    EXPECT_EQ(StepTicks(), expected);
    EXPECT_EQ(Ctx.Sleeps, (std::vector<uint32_t>{83, 83, 83, 83, 83}));
    EXPECT_EQ(Ctx.State(), tsPass);

    // Steps due before the wrap, with the clock already past it, go out without waiting.
    Steps.clear();
    Ctx.Sleeps.clear();
    Ctx.Tick = 0xFFFFFF00u;
    AfterStep = [this](size_t steps) {
        if (steps == 1)
            Ctx.Tick += 300; // now 0x2C; steps 2-4 were due at 0xFFFFFF53, 0xFFFFFFA6, 0xFFFFFFF9
    };
    AnswerAfter(5);
    DARampTest(Ctx, Board);
    EXPECT_EQ(StepTicks(), (std::vector<uint32_t>{0xFFFFFF00u, 0x2Cu, 0x2Cu, 0x2Cu, 0x4Cu}));
    EXPECT_EQ(Ctx.Sleeps, std::vector<uint32_t>{0x20u});
}

struct TAnswerCase {
    const char* Name;
    int Steps;
    int32_t Answer;
    std::vector<uint32_t> StepStatus;
    QStringList Lines;
    TTestState State;
    const char* Recorded; // the answer the attempt keeps
};

TEST_F(DARamp, TheAnswerAndTheOutputErrorsDecideTheResult)
{
    const TAnswerCase cases[] = {
        {"Yes at once", 1, TPendingQuestion::IdYes, {}, {}, tsPass, "Yes"},
        {"No", 3, TPendingQuestion::IdNo, {}, {"Fail: Tester reported at least one DAC bad."}, tsFail, "No"},
        {"box that could not be shown", 1, 0, {}, {"Fail: Tester reported at least one DAC bad."}, tsFail, "None"},
        {"every output failing, Yes",
         4,
         TPendingQuestion::IdYes,
         {5},
         {"Fail: DAC_OutputCounts returned error 5."},
         tsFail,
         "Yes"},
        {"first error reported, ramp goes on",
         6,
         TPendingQuestion::IdYes,
         {0, 0, 7, 0, 9},
         {"Fail: DAC_OutputCounts returned error 7."},
         tsFail,
         "Yes"},
        {"error with the top bit set",
         2,
         TPendingQuestion::IdYes,
         {0xFFFFFFFFu},
         {"Fail: DAC_OutputCounts returned error 4294967295."},
         tsFail,
         "Yes"},
        {"No and an error: both lines in order",
         2,
         TPendingQuestion::IdNo,
         {3},
         {"Fail: Tester reported at least one DAC bad.", "Fail: DAC_OutputCounts returned error 3."},
         tsFail,
         "No"},
    };
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Steps.clear();
        StepStatus = c.StepStatus;
        AnswerAfter(c.Steps, c.Answer);
        Ctx.Add(QStringLiteral("from the last run"));
        Ctx.States.clear();
        Ctx.Answers.clear();
        DARampTest(Ctx, Board);
        EXPECT_EQ(Steps.size(), static_cast<size_t>(c.Steps));
        EXPECT_EQ(Ctx.Lines(), c.Lines);
        EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, c.State}));
        // The tester's answer goes with the attempt, whatever the outputs did.
        ASSERT_EQ(Ctx.Answers.size(), 1u);
        EXPECT_EQ(Ctx.Answers[0].Question, QStringLiteral("Scope Check"));
        EXPECT_EQ(Ctx.Answers[0].Answer, QLatin1String(c.Recorded));
        EXPECT_EQ(Ctx.Answers[0].Choices, QStringList());
    }
}

TEST_F(DARamp, CustomerOptionChangesNothing)
{
    Ctx.Halvecor = true;
    AnswerAfter(2);
    DARampTest(Ctx, Board);
    EXPECT_EQ(Steps.size(), 2u);
    EXPECT_EQ(Ctx.State(), tsPass);
}

TEST_F(DARamp, StationClosingStopsTheRampWithAFailure)
{
    // Closing the station also closes the open question, which then reads as answered with 0:
    // that is not the tester's answer either.
    for (const int pollsBeforeAnswer : {1000000, 2}) {
        SCOPED_TRACE(pollsBeforeAnswer);
        Steps.clear();
        Ctx.IsClosing = false;
        Ctx.PollsBeforeAnswer = pollsBeforeAnswer;
        Ctx.QuestionAnswer = 0;
        AfterStep = [this](size_t steps) {
            if (steps == 3)
                Ctx.IsClosing = true;
        };
        DARampTest(Ctx, Board);
        EXPECT_EQ(Steps.size(), 3u);
        EXPECT_EQ(Ctx.Lines(), QStringList{QStringLiteral("Fail: The station closed before the tester answered.")});
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_TRUE(Ctx.Answers.empty()) << "no answer of the tester's is recorded";
        // The question about the stopped ramp does not wait for an answer nobody will act on.
        EXPECT_EQ(Ctx.WithdrawnQuestions, 1);
        Ctx.WithdrawnQuestions = 0;
    }
}

TEST_F(DARamp, BoardWithoutDacsAsksNothing)
{
    Board.BoardHasDacs = false;
    Ctx.Add(QStringLiteral("from the last run"));
    DARampTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{QStringLiteral("This test does not apply.")});
    EXPECT_EQ(Ctx.States, std::vector<TTestState>{tsPass});
    EXPECT_TRUE(Ctx.Questions.empty());
    EXPECT_TRUE(Fake.Calls().empty());
}

} // namespace
