#include "DacPresence.h"

bool DacTestApplies(TTestRun& ctx, const TBoard& board)
{
    if (board.BoardHasDacs)
        return true;
    if (board.FeaturesUnread) {
        BeginTest(ctx);
        ctx.Fail(QStringLiteral("The board's features could not be read: whether it has DACs is not known."));
        EndTest(ctx);
        return false;
    }
    NotApplicableExit(ctx, QStringLiteral("the board has no DACs"));
    return false;
}
