/*
 * Opens and closes a test's run; BeginTest must come first, since EndTest judges by the Failed
 * flag that it resets.
 */
#include "TestRun.h"

void BeginTest(TTestRun& run)
{
    run.End(TOutcome::Running);
    run.Clear();
    run.ProcessMessages();
    run.Failed = false;
}

void EndTest(TTestRun& run)
{
    run.End(run.Failed ? TOutcome::Fail : TOutcome::Pass);
}

void NotApplicableExit(TTestRun& run, const QString& reason)
{
    run.Clear();
    run.Add(QStringLiteral("This test does not apply."));
    run.MarkNotApplicable(reason);
    run.End(TOutcome::NotApplicable);
}

void WaitForTick(TTestRun& run, uint32_t due)
{
    for (;;) {
        // From 0xFFFFFFF0 to due 0x10 this gives 32, although due is the smaller number.
        const auto ahead = static_cast<int32_t>(due - run.TickCount());
        if (ahead <= 0)
            return;
        run.Sleep(static_cast<uint32_t>(ahead));
    }
}
