/*
 * Keeps a panel-by-panel record of the tests run on a connected board, next to each panel's live
 * log and state. BeginSession opens the record, BeginAttempt adds an attempt, Measure and its
 * siblings fill it, EndAttempt closes it, and EndSession closes whatever is still open. Logs and
 * states can change without a session, while results arriving outside a running attempt are
 * dropped. At most one attempt runs at a time, and FRunningPanel says where. Signals go out after
 * the data has changed.
 */
#include "RunModel.h"

#include <algorithm>

namespace {

QDateTime Now()
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace

// The latest attempt alone counts, so a passed repeat outweighs an earlier failure.
TOutcome TBoardSession::Outcome(size_t panel) const
{
    if (panel >= Attempts.size() || Attempts[panel].empty())
        return TOutcome::NotRun;
    return Attempts[panel].back().Outcome;
}

// One failed panel decides at once, even while others have not run: Pass, NotRun, Fail gives Fail.
// Without a failure, a pass needs Complete() and a Pass or NotApplicable on each panel.
QString TBoardSession::Verdict() const
{
    // Without panels the loop below checks nothing, so the empty case must start as not passed.
    bool allPassed = !Attempts.empty();
    for (size_t i = 0; i < Attempts.size(); ++i) {
        const TOutcome outcome = Outcome(i);
        if (outcome == TOutcome::Fail)
            return OutcomeName(TOutcome::Fail);
        allPassed = allPassed && (outcome == TOutcome::Pass || outcome == TOutcome::NotApplicable);
    }
    return Complete() && allPassed ? OutcomeName(TOutcome::Pass) : VerdictIncomplete.toString();
}

TRunModel::TRunModel(QStringList titles, QObject* parent)
    : QObject(parent), FTitles(std::move(titles)), FPanels(static_cast<size_t>(FTitles.size()))
{
}

int TRunModel::TestingCount() const
{
    return static_cast<int>(
        std::count_if(FPanels.begin(), FPanels.end(), [](const TPanel& p) { return p.State == tsTesting; }));
}

int TRunModel::TestingPanel() const
{
    const auto it = std::find_if(FPanels.begin(), FPanels.end(), [](const TPanel& p) { return p.State == tsTesting; });
    return it == FPanels.end() ? -1 : static_cast<int>(it - FPanels.begin());
}

const QStringList& TRunModel::Lines(size_t panel) const
{
    // Static because the method returns a reference, which must outlive the call for an unknown
    // panel too.
    static const QStringList None;
    return panel < FPanels.size() ? FPanels[panel].Log.Lines() : None;
}

void TRunModel::Tell(size_t panel, TPanelLog::TEdit edit)
{
    if (edit != TPanelLog::TEdit::None)
        emit LogChanged(static_cast<int>(panel), edit);
}

void TRunModel::Add(size_t panel, const QString& line)
{
    if (panel < FPanels.size())
        Tell(panel, FPanels[panel].Log.Add(line));
}

void TRunModel::ReplaceLast(size_t panel, const QString& line)
{
    if (panel < FPanels.size())
        Tell(panel, FPanels[panel].Log.ReplaceLast(line));
}

void TRunModel::DeleteLast(size_t panel)
{
    if (panel < FPanels.size())
        Tell(panel, FPanels[panel].Log.DeleteLast());
}

void TRunModel::Clear(size_t panel)
{
    if (panel < FPanels.size())
        Tell(panel, FPanels[panel].Log.Clear());
}

void TRunModel::SetState(size_t panel, TTestState state)
{
    if (panel >= FPanels.size())
        return;
    FPanels[panel].State = state;
    emit StateChanged(static_cast<int>(panel));
}

void TRunModel::ResetStates()
{
    for (size_t i = 0; i < FPanels.size(); ++i)
        SetState(i, tsUntested);
}

void TRunModel::ClearAll()
{
    for (size_t i = 0; i < FPanels.size(); ++i) {
        Clear(i);
        SetState(i, tsUntested);
    }
}

// Null unless the session is open and this very panel is running. The last attempt is the running
// one because BeginAttempt appends it and sets FRunningPanel together.
TAttempt* TRunModel::RunningAttempt(size_t panel)
{
    if (!FSession.Open || FRunningPanel < 0 || static_cast<size_t>(FRunningPanel) != panel)
        return nullptr;
    return &FSession.Attempts[panel].back();
}

void TRunModel::Touch()
{
    FSession.LastUpdate = Now();
    emit SessionChanged();
}

void TRunModel::Measure(size_t panel, const TMeasurement& measurement)
{
    if (TAttempt* attempt = RunningAttempt(panel)) {
        attempt->Measurements.push_back(measurement);
        Touch();
    }
}

void TRunModel::CheckBits(size_t panel, const TBitCheck& check)
{
    if (TAttempt* attempt = RunningAttempt(panel)) {
        attempt->BitChecks.push_back(check);
        Touch();
    }
}

void TRunModel::Answered(size_t panel, const TOperatorAnswer& answer)
{
    if (TAttempt* attempt = RunningAttempt(panel)) {
        attempt->Answers.push_back(answer);
        Touch();
    }
}

void TRunModel::MarkNotApplicable(size_t panel, const QString& reason)
{
    if (TAttempt* attempt = RunningAttempt(panel)) {
        attempt->NotApplicableReason = reason;
        Touch();
    }
}

void TRunModel::BeginAttempt(size_t panel, TStartedBy startedBy, const TAttemptOptions& options)
{
    if (!FSession.Open || panel >= FPanels.size())
        return;
    // One test at a time: a test still open here returned without saying so.
    if (FRunningPanel >= 0)
        EndAttempt(static_cast<size_t>(FRunningPanel), TOutcome::Interrupted);
    TAttempt attempt;
    attempt.Start = Now();
    attempt.StartedBy = startedBy;
    attempt.Options = options;
    // The session starts with its first attempt, not with the connection; later attempts leave the
    // time alone.
    if (!FSession.Start.isValid())
        FSession.Start = attempt.Start;
    FSession.Attempts[panel].push_back(std::move(attempt));
    FRunningPanel = static_cast<int>(panel);
    Touch();
    emit AttemptStarted(static_cast<int>(panel));
}

// Does nothing when the panel has no running attempt, so a second call cannot alter a closed one.
void TRunModel::EndAttempt(size_t panel, TOutcome ending)
{
    TAttempt* attempt = RunningAttempt(panel);
    if (!attempt)
        return;
    attempt->End = Now();
    // A copy of the log as it stands now, so clearing the panel later does not touch the record.
    attempt->Lines = FPanels[panel].Log.Lines();
    // Any other ending, such as NotRun, is recorded as Interrupted.
    const bool ended = ending == TOutcome::Pass || ending == TOutcome::Fail || ending == TOutcome::NotApplicable;
    attempt->Outcome = ended ? ending : TOutcome::Interrupted;
    // Cleared before the signals, so a directly connected slot already finds no attempt running.
    FRunningPanel = -1;
    Touch();
    emit AttemptEnded(static_cast<int>(panel));
}

void TRunModel::BeginTestAll()
{
    if (!FSession.Open)
        return;
    // A run that was never ended has no verdict.
    if (FTestAllRunning) {
        FSession.TestAllRuns.back().End = Now();
        FSession.TestAllRuns.back().Overall = TOutcome::Interrupted;
    }
    TTestAllRun run;
    run.Start = Now();
    FSession.TestAllRuns.push_back(run);
    FTestAllRunning = true;
    Touch();
}

void TRunModel::EndTestAll(TOutcome overall)
{
    if (!FSession.Open || !FTestAllRunning)
        return;
    TTestAllRun& run = FSession.TestAllRuns.back();
    run.End = Now();
    run.Overall = overall;
    FTestAllRunning = false;
    Touch();
    emit TestAllEnded();
}

void TRunModel::BeginSession(const QString& host, const TBoardProfile& profile)
{
    // Closes the old session while its data is still there, so SessionEnded is emitted before the
    // record is replaced.
    EndSession();
    // Saved first because the assignment below resets the whole session; after session 4 the next
    // is 5.
    const uint64_t number = FSession.Number + 1;
    FSession = TBoardSession();
    FSession.Number = number;
    FSession.Open = true;
    FSession.Host = host;
    FSession.Profile = profile;
    FSession.Connected = Now();
    FSession.LastUpdate = FSession.Connected;
    // One list per panel: BeginAttempt checks its index against FPanels only and then indexes
    // Attempts.
    FSession.Attempts.resize(FPanels.size());
    emit SessionChanged();
}

void TRunModel::SetIdentity(const QString& model, const QString& serial)
{
    if (!FSession.Open)
        return;
    FSession.Model = model;
    FSession.Serial = serial;
    Touch();
}

// Closes a running attempt and Test All run itself, with one shared end time and without
// AttemptEnded or TestAllEnded. The closed session stays readable until the next BeginSession.
void TRunModel::EndSession()
{
    if (!FSession.Open)
        return;
    const QDateTime end = Now();
    // Must come before Open is cleared, since RunningAttempt returns null for a closed session and
    // the attempt would stay without an end.
    if (TAttempt* attempt = FRunningPanel >= 0 ? RunningAttempt(static_cast<size_t>(FRunningPanel)) : nullptr) {
        attempt->End = end;
        attempt->Lines = FPanels[static_cast<size_t>(FRunningPanel)].Log.Lines();
        attempt->Outcome = TOutcome::Interrupted;
    }
    FRunningPanel = -1;
    if (FTestAllRunning) {
        FSession.TestAllRuns.back().End = end;
        FSession.TestAllRuns.back().Overall = TOutcome::Interrupted;
        FTestAllRunning = false;
    }
    FSession.End = end;
    FSession.LastUpdate = end;
    FSession.Open = false;
    emit SessionChanged();
    emit SessionEnded();
}
