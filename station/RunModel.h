// The station's run: what each test panel shows (its state and log), every attempt of each test
// in the board session, Test All's runs, and the board session itself. The window paints from its
// signals; the results record and the programs that drive the whole station read it. QtCore only.
#pragma once

#include "BitCheck.h"
#include "BoardProfile.h"
#include "Measurement.h"
#include "OperatorAnswer.h"
#include "PanelLog.h"
#include "TestOutcome.h"
#include "TestState.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class TStartedBy : uint8_t { Single, TestAll };

// The operator's options that decide what a test expects, as they stood when the attempt began.
struct TAttemptOptions {
    bool Halvecor = false; // the customer option box: pull-downs on DIO, 0-5 V DACs, no D/A Calibrate
};

struct TAttempt {
    QDateTime Start; // UTC
    QDateTime End;   // invalid while it runs
    TStartedBy StartedBy = TStartedBy::Single;
    TOutcome Outcome = TOutcome::Running;
    // The log as the panel showed it when the attempt ended; empty while it runs.
    QStringList Lines;
    std::vector<TMeasurement> Measurements;
    std::vector<TBitCheck> BitChecks;
    std::vector<TOperatorAnswer> Answers;
    TAttemptOptions Options;
    QString NotApplicableReason; // why, when the test said it does not apply
};

struct TTestAllRun {
    QDateTime Start;
    QDateTime End;
    // Running; Pass or Fail as the master label showed it; Interrupted when it ended without a
    // verdict (the board went, the station closed, or a test neither passed nor failed).
    TOutcome Overall = TOutcome::Running;
};

// One board from its Connect to its Disconnect, the next Connect or the station's end.
struct TBoardSession {
    uint64_t Number = 0; // 0 before the first Connect; counts the station's sessions
    bool Open = false;   // connected and not ended
    QString Host;
    TBoardProfile Profile;
    QString Model; // once this session's Barcode test wrote them
    QString Serial;
    QDateTime Connected;
    QDateTime Start;                             // the first test's start; invalid until a test ran
    QDateTime LastUpdate;                        // the last change to what a record holds
    QDateTime End;                               // invalid while the session is open
    std::vector<std::vector<TAttempt>> Attempts; // per panel, in panel order
    std::vector<TTestAllRun> TestAllRuns;

    bool Tested() const { return Start.isValid(); }
    bool Complete() const { return End.isValid(); }
    // The outcome of a panel's test in this session: its last attempt's, or NotRun.
    TOutcome Outcome(size_t panel) const;
    // "PASS" only when the session is complete and every test passed or did not apply; "FAIL"
    // when any test's outcome is a fail; otherwise "INCOMPLETE".
    QString Verdict() const;
};

class TRunModel : public QObject {
    Q_OBJECT
public:
    // titles: the panels' titles in panel order; the model has one panel for each.
    explicit TRunModel(QStringList titles, QObject* parent = nullptr);

    size_t PanelCount() const { return FPanels.size(); }
    const QStringList& Titles() const { return FTitles; }

    // ---- What the panels show ----
    // A panel number outside the table reads as an untested panel with an empty log.
    TTestState State(size_t panel) const { return panel < FPanels.size() ? FPanels[panel].State : tsUntested; }
    const QStringList& Lines(size_t panel) const;
    // The panels showing "testing" (more than one would be a nested run).
    int TestingCount() const;
    // The first panel showing "testing...", or -1 when none does.
    int TestingPanel() const;

    // A panel's log edits (ignored for a panel number outside the table), by the log's rules
    // (TPanelLog): ReplaceLast on an empty log adds, DeleteLast on an empty log does nothing.
    void Add(size_t panel, const QString& line);
    void ReplaceLast(size_t panel, const QString& line);
    void DeleteLast(size_t panel);
    void Clear(size_t panel);
    void SetState(size_t panel, TTestState state);
    // Every panel untested (logs kept).
    void ResetStates();
    // Every panel untested with an empty log.
    void ClearAll();

    // ---- The running test: land in its attempt, when one runs on the panel ----
    void Measure(size_t panel, const TMeasurement& measurement);
    void CheckBits(size_t panel, const TBitCheck& check);
    void Answered(size_t panel, const TOperatorAnswer& answer);
    void MarkNotApplicable(size_t panel, const QString& reason);

    // ---- Attempts and Test All runs of the open session (outside one they are not kept) ----
    // A test starts on a panel with the operator's options: the session's first test sets its start.
    void BeginAttempt(size_t panel, TStartedBy startedBy, const TAttemptOptions& options = {});
    // The test returned, having ended so (the run context's outcome): Pass, Fail or NotApplicable
    // as it said; a test that returned without ending is Interrupted.
    void EndAttempt(size_t panel, TOutcome ending);
    void BeginTestAll();
    void EndTestAll(TOutcome overall);

    // ---- The board session ----
    // A Connect succeeded: ends any open session and opens the next.
    void BeginSession(const QString& host, const TBoardProfile& profile);
    // This session's Barcode test wrote the board's identity.
    void SetIdentity(const QString& model, const QString& serial);
    // The board left (Disconnect) or the station ends: a running attempt or Test All run becomes
    // Interrupted. Nothing happens when no session is open.
    void EndSession();
    // The open session, or the last one once it ended (until the next begins).
    const TBoardSession& Session() const { return FSession; }
    // True while an attempt runs in the open session.
    bool AttemptRunning() const { return FRunningPanel >= 0; }

signals:
    // A panel's log changed so (never None); its lines as they are now are Lines(panel).
    void LogChanged(int panel, TPanelLog::TEdit edit);
    void StateChanged(int panel);
    // Emitted after the attempt was added to the session (or ended in it).
    void AttemptStarted(int panel);
    void AttemptEnded(int panel);
    void TestAllEnded();
    // Any change to the session's data (its start, identity, measurements, attempts, Test All, its end).
    void SessionChanged();
    // Emitted once the session's end and its interrupted parts are set.
    void SessionEnded();

private:
    struct TPanel {
        TTestState State = tsUntested;
        TPanelLog Log;
    };

    TAttempt* RunningAttempt(size_t panel);
    // Tells the panels' painters an edit of a panel's log as it took effect.
    void Tell(size_t panel, TPanelLog::TEdit edit);
    void Touch();

    QStringList FTitles;
    std::vector<TPanel> FPanels;
    TBoardSession FSession;
    int FRunningPanel = -1;
    bool FTestAllRunning = false;
};
