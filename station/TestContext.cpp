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

void NotApplicableExit(TTestContext& ctx, const QString& reason)
{
    ctx.Clear();
    ctx.Add(QStringLiteral("This test does not apply."));
    ctx.MarkNotApplicable(reason);
    ctx.ShowState(tsPass);
}

void WaitForTick(TTestContext& ctx, uint32_t due)
{
    for (;;) {
        const auto ahead = static_cast<int32_t>(due - ctx.TickCount());
        if (ahead <= 0)
            return;
        ctx.Sleep(static_cast<uint32_t>(ahead));
    }
}
