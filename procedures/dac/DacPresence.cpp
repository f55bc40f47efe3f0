/*
 * Tries the two flags in turn, so known DACs win over an unread feature byte; on false the run
 * already has its outcome.
 */
#include "DacPresence.h"

bool DacTestApplies(TTestRun& run, const TBoard& board)
{
    if (board.BoardHasDacs)
        return true;
    if (board.FeaturesUnread) {
        BeginTest(run);
        run.Fail(QStringLiteral("The board's features could not be read: whether it has DACs is not known."));
        EndTest(run);
        return false;
    }
    NotApplicableExit(run, QStringLiteral("the board has no DACs"));
    return false;
}
