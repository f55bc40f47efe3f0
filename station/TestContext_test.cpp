/*
 * Runs the frame functions against a scripted context and checks what a panel would get: log,
 * states and message pumps.
 */
#include "TestContext.h"

#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

namespace {

TEST(TestFrame, BeginClearsTheLogAndAnEarlierFailure)
{
    TScriptedContext ctx;
    ctx.Add(QStringLiteral("from the last run"));
    // BeginTest has to clear this, or EndTest would fail a run that had no error.
    ctx.Failed = true;
    BeginTest(ctx);
    EXPECT_TRUE(ctx.Lines.isEmpty());
    EXPECT_FALSE(ctx.Failed);
    EXPECT_EQ(ctx.States, std::vector<TTestState>{tsTesting});
    EXPECT_EQ(ctx.MessagePumps, 1);
}

TEST(TestFrame, EndShowsFailOnlyAfterAFailure)
{
    TScriptedContext ctx;
    BeginTest(ctx);
    ctx.Add(QStringLiteral("fine"));
    EndTest(ctx);
    EXPECT_EQ(ctx.State(), tsPass);
    BeginTest(ctx);
    ctx.Fail(QStringLiteral("Error 7 from X."));
    // A plain line after a failure does not clear it: the flag stays set until the next BeginTest.
    ctx.Add(QStringLiteral("later line"));
    EndTest(ctx);
    EXPECT_EQ(ctx.State(), tsFail);
    EXPECT_EQ(ctx.Lines, (QStringList{"Error 7 from X.", "later line"}));
}

TEST(TestFrame, NotApplicableReplacesTheLogAndPasses)
{
    TScriptedContext ctx;
    ctx.Add(QStringLiteral("old"));
    ctx.Failed = true;
    NotApplicableExit(ctx);
    EXPECT_EQ(ctx.Lines, QStringList{QStringLiteral("This test does not apply.")});
    EXPECT_EQ(ctx.States, std::vector<TTestState>{tsPass});
}

} // namespace
