/*
 * Frames a test's run: each outcome goes through End, which also sets the panel's state, and waits
 * are timed against a wrapping tick counter.
 */
#include "TestContext.h"

void BeginTest(TTestContext& ctx)
{
    ctx.End(TOutcome::Running);
    ctx.Clear();
    ctx.ProcessMessages();
    ctx.Failed = false;
}

void EndTest(TTestContext& ctx)
{
    ctx.End(ctx.Failed ? TOutcome::Fail : TOutcome::Pass);
}

void NotApplicableExit(TTestContext& ctx, const QString& reason)
{
    ctx.Clear();
    ctx.Add(QStringLiteral("This test does not apply."));
    ctx.MarkNotApplicable(reason);
    ctx.End(TOutcome::NotApplicable);
}

void WaitForTick(TTestContext& ctx, uint32_t due)
{
    // The counter is read again after each sleep, so waking early just sleeps again.
    for (;;) {
        const auto ahead = static_cast<int32_t>(due - ctx.TickCount());
        if (ahead <= 0)
            return;
        ctx.Sleep(static_cast<uint32_t>(ahead));
    }
}
