/*
 * Checks the frame around a test, the judging of a figure and the tick wait against a scripted
 * context that records what was done to it: log lines, states shown, message pumps, measurements
 * and sleeps. Each test or table row builds its own context, so nothing carries over from one to
 * the next. The clock is scripted as well, so a row can start at any tick, even just before the
 * wrap.
 */
#include "TestRun.h"

#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

namespace {

TEST(TestFrame, BeginClearsTheLogAndAnEarlierFailure)
{
    TScriptedContext ctx;
    ctx.Add(QStringLiteral("from the last run"));
    ctx.Failed = true;
    BeginTest(ctx);
    EXPECT_TRUE(ctx.Lines().isEmpty());
    EXPECT_FALSE(ctx.Failed);
    EXPECT_EQ(ctx.States, std::vector<TTestState>{tsTesting});
    EXPECT_EQ(ctx.MessagePumps, 1);
}

// Two runs on one context: the second BeginTest drops "fine", and Fail sets a flag that the later
// plain line leaves set.
TEST(TestFrame, EndShowsFailOnlyAfterAFailure)
{
    TScriptedContext ctx;
    BeginTest(ctx);
    ctx.Add(QStringLiteral("fine"));
    EndTest(ctx);
    EXPECT_EQ(ctx.State(), tsPass);
    BeginTest(ctx);
    ctx.Fail(QStringLiteral("Error 7 from X."));
    ctx.Add(QStringLiteral("later line"));
    EndTest(ctx);
    EXPECT_EQ(ctx.State(), tsFail);
    EXPECT_EQ(ctx.Lines(), (QStringList{"Error 7 from X.", "later line"}));
}

TEST(TestFrame, NotApplicableReplacesTheLogAndPasses)
{
    TScriptedContext ctx;
    ctx.Add(QStringLiteral("old"));
    // NotApplicableExit doesn't look at Failed, so this leftover must not turn the result into
    // FAIL.
    ctx.Failed = true;
    NotApplicableExit(ctx, QStringLiteral("the board has no DACs"));
    EXPECT_EQ(ctx.Lines(), QStringList{QStringLiteral("This test does not apply.")});
    // A single state, as no BeginTest came before to add tsTesting.
    EXPECT_EQ(ctx.States, std::vector<TTestState>{tsPass});
    EXPECT_TRUE(ctx.NotApplicable) << "the run must know the PASS is no test";
    EXPECT_EQ(ctx.NotApplicableReason, QStringLiteral("the board has no DACs")) << "the record says why";
}

TEST(TestFrame, AJudgedFigureIsKeptAndWritesTheLineItsVerdictCallsFor)
{
    struct TCase {
        const char* Name;
        bool Pass;
        QString PassLine; // null: the check writes nothing when it passes
        QStringList Lines;
        bool Failed;
    };
    const TCase cases[] = {
        {"passes quietly", true, QString(), {}, false},
        {"passes and says so", true, QStringLiteral("Ch0: Passed"), {QStringLiteral("Ch0: Passed")}, false},
        {"fails", false, QStringLiteral("Ch0: Passed"), {QStringLiteral("Ch0: Expected 1V, got 2V")}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedContext ctx;
        BeginTest(ctx);
        // The limits 0.9 and 1.1 exclude 2.0 even in the rows that pass: Judge goes by the Pass
        // flag it is given and compares nothing itself.
        const TMeasurement figure{QStringLiteral("Ch0"), 2.0, QStringLiteral("V"), 0.9, 1.1, c.Pass};
        EXPECT_EQ(ctx.Judge(figure, QStringLiteral("Ch0: Expected 1V, got 2V"), c.PassLine), c.Pass);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.Failed, c.Failed);
        // Stops here when the list is empty, since front() needs an element.
        ASSERT_EQ(ctx.Measurements.size(), 1u);
        EXPECT_EQ(ctx.Measurements.front().Name, figure.Name);
        EXPECT_EQ(ctx.Measurements.front().Low, figure.Low);
        EXPECT_EQ(ctx.Measurements.front().High, figure.High);
        EXPECT_EQ(ctx.Measurements.front().Pass, c.Pass);
    }
}

struct TWaitCase {
    uint32_t Now;
    uint32_t Due;
    std::vector<uint32_t> Sleeps;
};

TEST(WaitForTick, SleepsUntilDueComparingModulo2To32)
{
    // In the fourth row 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32, so 32 ticks ahead; the other way
    // round it reads as -32, overdue. 0x80000000 read as signed is negative, so the last row
    // returns at once.
    const TWaitCase cases[] = {
        {100, 100, {}},                  // due now
        {100, 183, {83}},                // ahead
        {183, 100, {}},                  // overdue
        {0xFFFFFFF0u, 0x10, {0x20}},     // due past the wrap
        {0x10, 0xFFFFFFF0u, {}},         // overdue since before the wrap
        {0, 0x7FFFFFFFu, {0x7FFFFFFFu}}, // the farthest ahead a due time can be
        {0, 0x80000000u, {}},            // half the counter away counts as past
    };
    for (const TWaitCase& c : cases) {
        TScriptedContext ctx;
        ctx.Tick = c.Now;
        WaitForTick(ctx, c.Due);
        EXPECT_EQ(ctx.Sleeps, c.Sleeps) << c.Now << " -> " << c.Due;
        // WaitForTick pumps no messages, so a caller that must stay responsive during a long wait
        // has to do it itself.
        EXPECT_EQ(ctx.MessagePumps, 0);
    }
}

} // namespace
