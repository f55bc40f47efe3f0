#include "StationRun.h"

#include "Operator.h"
#include "RunBinding.h"
#include "StationContext.h"

#include <QCoreApplication>

namespace {

QStringList Titles(const std::vector<TPlannedTest>& plan)
{
    QStringList titles;
    for (const TPlannedTest& test : plan)
        titles << test.Title;
    return titles;
}

} // namespace

TStationRun::TStationRun(const TKorvexDrv& drv, std::vector<TPlannedTest> plan, QObject* parent)
    : QObject(parent), FBoard(drv), FRun(new TRunModel(Titles(plan), this)), FPlan(std::move(plan))
{
}

TStationRun::~TStationRun() = default;

std::unique_ptr<TTestContext> TStationRun::Context(size_t test, const TRunBinding* binding)
{
    return std::make_unique<TStationContext>(TStationContext::TStation{*FRun, FOperator, [this] { return FClosing; }},
                                             test, binding);
}

QString TStationRun::StopLine(size_t test) const
{
    QString line = QString::fromLatin1(BoardGoneLine);
    if (test < FPlan.size() && FPlan[test].PartlyWritten)
        line += QStringLiteral(" The board may hold %1.").arg(QLatin1String(FPlan[test].PartlyWritten));
    return line;
}

bool TStationRun::Connect(const QByteArray& host)
{
    FRun->ResetStates();
    // The operator sees the click taken before the library's connect, which may take a while.
    QCoreApplication::processEvents();
    FBoard.DeviceHandle = FBoard.Drv.ConnectA(host.isEmpty() ? nullptr : host.constData(), 0);
    if (!FBoard.DeviceHandle)
        return false;
    ReadBoardProfile(FBoard);
    // Every panel's log belongs to the board session it was written in: what the panels showed
    // (a stopped test's line, a run without a board) is not about this board.
    FRun->ClearAll();
    FRun->BeginSession(QString::fromLocal8Bit(host), static_cast<const TBoardProfile&>(FBoard));
    return true;
}

void TStationRun::Disconnect()
{
    // The running test's or the monitor's next call must not reach the library with the closed
    // handle.
    if (FBinding)
        FBinding->BoardGone();
    emit BoardLeaving();
    FBoard.Drv.Disconnect(FBoard.DeviceHandle);
    FBoard.DeviceHandle = nullptr;
    emit BoardLeft();
    // The board's record ends with what the panels showed; a running test ends as interrupted.
    FRun->EndSession();
    FRun->ClearAll();
}

void TStationRun::Close()
{
    FClosing = true;
    // The board's record ends here; a test still running ends as interrupted.
    FRun->EndSession();
}

void TStationRun::TestAll()
{
    if (FTestRunning || FMonitorRunning)
        return;
    FTestRunning = true;
    emit RunningChanged();
    FRun->ResetStates();
    emit OverallShown(tsTesting);
    FRun->BeginTestAll();

    // Every test, whether its button is enabled or not; each runs to its end. A board
    // disconnected under a test ends the run after that test.
    for (size_t i = 0; i < FPlan.size() && !FClosing; ++i)
        if (!RunEntry(i, true))
            break;
    FTestRunning = false;
    // Closing ended the session, and the run with it, as interrupted.
    if (FClosing)
        return;
    emit RunningChanged();

    size_t passed = 0;
    size_t failed = 0;
    for (size_t i = 0; i < FPlan.size(); ++i) {
        passed += FRun->State(i) == tsPass;
        failed += FRun->State(i) == tsFail;
    }
    // The run's result is what the master label shows; left "testing", it has none.
    TOutcome overall = TOutcome::Interrupted;
    if (failed > 0) {
        emit OverallShown(tsFail);
        overall = TOutcome::Fail;
    } else if (passed == FPlan.size()) {
        emit OverallShown(tsPass);
        overall = TOutcome::Pass;
    }
    FRun->EndTestAll(overall);
}

bool TStationRun::RunTest(size_t test)
{
    if (FTestRunning || FClosing || FMonitorRunning)
        return false;
    FTestRunning = true;
    emit RunningChanged();
    RunEntry(test, false);
    FTestRunning = false;
    if (!FClosing)
        emit RunningChanged();
    return true;
}

bool TStationRun::RunEntry(size_t test, bool byTestAll)
{
    if (test >= FPlan.size() || !FPlan[test].Procedure)
        return true;
    // A copy: the procedure stays alive even if the plan changes under a running test.
    const TTestProcedure procedure = FPlan[test].Procedure;
    // The test talks to the board it was started on, through a binding that Disconnect can cut.
    TRunBinding binding(FBoard.Drv);
    const TBoard board(binding.Drv(), FBoard);
    FBinding = &binding;
    emit TestStarting(static_cast<int>(test));
    // The options that set what the test expects belong with its attempt.
    TAttemptOptions options;
    options.Halvecor = FOperator && FOperator->HalvecorChecked();
    FRun->BeginAttempt(test, byTestAll ? TStartedBy::TestAll : TStartedBy::Single, options);
    const uint64_t session = FRun->Session().Number;
    TOutcome ending = TOutcome::NotRun;
    {
        const std::unique_ptr<TTestContext> ctx = Context(test, &binding);
        procedure(*ctx, board);
        ending = ctx->Outcome;
    }
    // After a Disconnect or a close the session has ended already, and this does nothing.
    FRun->EndAttempt(test, ending);
    FBinding = nullptr;
    if (!binding.Gone())
        return true;
    if (!FClosing && FRun->Session().Number == session) {
        // What the test did after the board went is not the board's fault: one line says why it
        // ended. The session ended at the Disconnect: this is for the screen alone. Once another
        // board is connected the panel is that board's, and the line would be a lie about it.
        FRun->Add(test, StopLine(test));
        FRun->SetState(test, tsFail);
    }
    return false;
}
