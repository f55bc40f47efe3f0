#include "TestContext.h"

void BeginTest(TTestContext& ctx)
{
    ctx.ShowState(tsTesting);
    ctx.Clear();
    ctx.ProcessMessages();
    ctx.Failed = false;
}

void EndTest(TTestContext& ctx)
{
    ctx.ShowState(ctx.Failed ? tsFail : tsPass);
}

void NotApplicableExit(TTestContext& ctx)
{
    ctx.Clear();
    ctx.Add(QStringLiteral("This test does not apply."));
    ctx.ShowState(tsPass);
}
