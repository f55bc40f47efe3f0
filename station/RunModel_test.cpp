// The run model: what the panels show, and what a board session keeps of its tests.
#include "RunModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each test's model is built from these three titles, so panels 0 to 2 exist and 3 is the first
// number outside the table.
const QStringList Titles = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};

// How a panel's test is played in a session: not at all, or one attempt that ends so.
enum class TPlay { NotRun, Pass, Fail, NotApplicable, Interrupted };

// The outcome the session should report after a play. Interrupted is the one play whose expected
// outcome differs from what PlayAttempt hands to EndAttempt: it passes Running, and the model has
// to turn that into Interrupted.
TOutcome Expected(TPlay play)
{
    switch (play) {
    case TPlay::NotRun:
        return TOutcome::NotRun;
    case TPlay::Pass:
        return TOutcome::Pass;
    case TPlay::Fail:
        return TOutcome::Fail;
    case TPlay::NotApplicable:
        return TOutcome::NotApplicable;
    case TPlay::Interrupted:
        return TOutcome::Interrupted;
    }
    // Reached only by a value outside the enum. With no default label in the switch, compilers can
    // still warn when a new play is left out.
    return TOutcome::NotRun;
}

// One attempt on panel as a test runs it: testing, its lines, its ending; returns after
// EndAttempt.
void PlayAttempt(TRunModel& run, size_t panel, TPlay play, TStartedBy startedBy = TStartedBy::Single)
{
    // Returning before BeginAttempt leaves the panel's attempt list empty, so its NotRun outcome
    // has to come from having no attempt, not from a stored one.
    if (play == TPlay::NotRun)
        return;
    // The attempt must be running before anything is written: a reason given with
    // MarkNotApplicable is kept only while an attempt runs on that panel.
    run.BeginAttempt(panel, startedBy);
    run.SetState(panel, tsTesting);
    // Removes what an earlier attempt left on the panel; otherwise its lines would be kept again
    // as part of this attempt's log.
    run.Clear(panel);
    run.Add(panel, QStringLiteral("line of panel %1").arg(panel));
    if (play == TPlay::NotApplicable)
        run.MarkNotApplicable(panel, QStringLiteral("no DACs"));
    // A test that was cut short returns still running: nothing said how it ended.
    const TOutcome ending = play == TPlay::Interrupted ? TOutcome::Running : Expected(play);
    // The panel's state and the attempt's outcome are kept apart, so both are set, in the order a
    // test does it: the state while it still runs, the outcome on its return.
    run.SetState(panel, OutcomeState(ending));
    run.EndAttempt(panel, ending);
}

// Counts of the model's signals.
struct TSignals {
    // The lambdas hold this and name no receiver object, so Qt does not cut the connections when
    // the counter is destroyed. Do not copy or move it, and let the model emit nothing after it
    // has gone.
    explicit TSignals(TRunModel& run)
    {
        QObject::connect(&run, &TRunModel::LogChanged, [this](int, TPanelLog::TEdit) { ++Log; });
        QObject::connect(&run, &TRunModel::StateChanged, [this](int) { ++State; });
        QObject::connect(&run, &TRunModel::SessionChanged, [this] { ++Session; });
        QObject::connect(&run, &TRunModel::SessionEnded, [this] { ++Ended; });
        // Starts and ends share one counter, so a complete attempt adds two.
        QObject::connect(&run, &TRunModel::AttemptStarted, [this](int) { ++Attempts; });
        QObject::connect(&run, &TRunModel::AttemptEnded, [this](int) { ++Attempts; });
        QObject::connect(&run, &TRunModel::TestAllEnded, [this] { ++TestAlls; });
    }
    // The counts begin at construction: what the model emitted earlier is not in them.
    int Log = 0;
    int State = 0;
    int Session = 0;
    int Ended = 0;
    int Attempts = 0;
    int TestAlls = 0;
};

// A fail decides the verdict whether or not the board is still here, while a pass needs the
// session's end as well. So {Fail, NotRun, NotRun} is already "FAIL" in an open session, but three
// passes stay "INCOMPLETE" until EndSession.
TEST(RunModelVerdict, PassOnlyWhenCompleteAndEveryTestPassedOrDidNotApply)
{
    struct TCase {
        const char* Name;
        bool Complete;
        // The index in Plays is the panel number, so a row needs one play for each title.
        std::vector<TPlay> Plays;
        const char* Verdict;
    };
    using P = TPlay;
    const TCase cases[] = {
        {"all passed, board gone", true, {P::Pass, P::Pass, P::Pass}, "PASS"},
        {"all passed, board still here", false, {P::Pass, P::Pass, P::Pass}, "INCOMPLETE"},
        {"passed or not applicable", true, {P::Pass, P::NotApplicable, P::NotApplicable}, "PASS"},
        {"not applicable, still here", false, {P::NotApplicable, P::Pass, P::Pass}, "INCOMPLETE"},
        {"one not run", true, {P::Pass, P::NotRun, P::Pass}, "INCOMPLETE"},
        {"none run", true, {P::NotRun, P::NotRun, P::NotRun}, "INCOMPLETE"},
        {"one interrupted", true, {P::Pass, P::Pass, P::Interrupted}, "INCOMPLETE"},
        {"one failed", true, {P::Pass, P::Fail, P::Pass}, "FAIL"},
        {"one failed, still here", false, {P::Fail, P::NotRun, P::NotRun}, "FAIL"},
        {"fail beats interrupted", true, {P::Interrupted, P::NotApplicable, P::Fail}, "FAIL"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRunModel run(Titles);
        run.BeginSession(QStringLiteral("sim-64"), {});
        // Each play returns after its EndAttempt, so no attempt is left running for EndSession to
        // interrupt; the outcomes checked below come from the plays themselves.
        for (size_t i = 0; i < c.Plays.size(); ++i)
            PlayAttempt(run, i, c.Plays[i]);
        // This call is all that separates the "board gone" rows from the "still here" ones.
        if (c.Complete)
            run.EndSession();
        const TBoardSession& session = run.Session();
        EXPECT_EQ(session.Complete(), c.Complete);
        for (size_t i = 0; i < c.Plays.size(); ++i)
            EXPECT_EQ(OutcomeName(session.Outcome(i)), OutcomeName(Expected(c.Plays[i]))) << "panel " << i;
        EXPECT_EQ(session.Verdict(), QString::fromLatin1(c.Verdict));
    }
}

// Cuts a session while panel 1's attempt and the Test All run are both under way, then plays the
// late calls a test makes when it returns after its board has left.
TEST(RunModelSession, EndingItInterruptsTheRunningAttemptAndTestAll)
{
    TRunModel run(Titles);
    TSignals seen(run);
    run.BeginSession(QStringLiteral("sim-16"), {});
    run.BeginTestAll();
    // A finished attempt in the same run, to show further down that ending the session leaves its
    // Pass alone.
    PlayAttempt(run, 0, TPlay::Pass, TStartedBy::TestAll);
    run.BeginAttempt(1, TStartedBy::TestAll);
    run.SetState(1, tsTesting);
    run.Add(1, QStringLiteral("half way"));
    ASSERT_TRUE(run.AttemptRunning());

    run.EndSession();
    // A reference to the model's own session, not a copy, so the checks after the late calls below
    // read what those calls left behind.
    const TBoardSession& session = run.Session();
    EXPECT_FALSE(session.Open);
    EXPECT_TRUE(session.End.isValid());
    EXPECT_FALSE(run.AttemptRunning());
    // An assertion that stops the test, because front() on an empty list is undefined.
    ASSERT_EQ(session.Attempts[1].size(), 1u);
    const TAttempt& cut = session.Attempts[1].front();
    EXPECT_EQ(OutcomeName(cut.Outcome), QStringLiteral("INTERRUPTED"));
    // Equal, not merely close: the cut attempt, the Test All run and the session must share one
    // end time, which separate readings of the clock would not ensure.
    EXPECT_EQ(cut.End, session.End);
    EXPECT_EQ(cut.Lines, QStringList{QStringLiteral("half way")});
    EXPECT_EQ(OutcomeName(session.Attempts[0].front().Outcome), QStringLiteral("PASS"));
    ASSERT_EQ(session.TestAllRuns.size(), 1u);
    EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QStringLiteral("INTERRUPTED"));
    EXPECT_EQ(session.TestAllRuns.front().End, session.End);
    EXPECT_EQ(seen.Ended, 1);

    // The test and Test All return after the board went: what they say changes nothing kept.
    run.SetState(1, tsFail);
    // Were the attempt still taken as running, this Fail would replace the Interrupted it was
    // given when the session ended.
    run.EndAttempt(1, TOutcome::Fail);
    run.EndTestAll(TOutcome::Fail);
    // No session is open any more, so this second end must not emit SessionEnded again: the count
    // stays at 1.
    run.EndSession();
    EXPECT_EQ(OutcomeName(session.Attempts[1].front().Outcome), QStringLiteral("INTERRUPTED"));
    EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QStringLiteral("INTERRUPTED"));
    EXPECT_EQ(seen.Ended, 1);
    // The screen still shows it.
    EXPECT_EQ(run.State(1), tsFail);
}

// BeginSession is called twice with no EndSession between, so the second call alone has to close
// the first session and clear everything that belonged to its board.
TEST(RunModelSession, TheNextConnectEndsTheOpenSessionAndStartsAnEmptyOne)
{
    TRunModel run(Titles);
    TSignals seen(run);
    TBoardProfile profile;
    // A value other than the default, so that the 0 expected later shows the profile was replaced
    // and not carried over.
    profile.ChannelCount = 128;
    run.BeginSession(QStringLiteral("sim-128"), profile);
    run.SetIdentity(QStringLiteral("Korvex-16-128A"), QStringLiteral("A1"));
    PlayAttempt(run, 2, TPlay::Fail);
    // Left running on purpose: the next BeginSession must also forget which panel was running, or
    // this test's late return would reach into the new session.
    run.BeginAttempt(0, TStartedBy::Single);

    run.BeginSession(QStringLiteral("sim-64"), {});
    EXPECT_EQ(seen.Ended, 1);
    const TBoardSession& session = run.Session();
    EXPECT_EQ(session.Number, 2u);
    EXPECT_TRUE(session.Open);
    EXPECT_EQ(session.Host, QStringLiteral("sim-64"));
    EXPECT_EQ(session.Profile.ChannelCount, 0);
    EXPECT_TRUE(session.Model.isEmpty());
    EXPECT_TRUE(session.Serial.isEmpty());
    EXPECT_FALSE(session.Tested());
    EXPECT_FALSE(run.AttemptRunning());
    // The new session has one empty list per panel rather than no lists, which is why Attempts[0]
    // can be indexed below before any test has run.
    ASSERT_EQ(session.Attempts.size(), Titles.size());
    for (const std::vector<TAttempt>& attempts : session.Attempts)
        EXPECT_TRUE(attempts.empty());
    // The first board's test returns into the second board's session: nothing lands there.
    run.SetState(0, tsPass);
    // EndAttempt is given a panel and an outcome but no session number, so only the absence of a
    // running attempt keeps the first board's Pass out of the second board's record.
    run.EndAttempt(0, TOutcome::Pass);
    EXPECT_TRUE(session.Attempts[0].empty());
}

// Panel 2 fails under Test All and then passes on its own, which gives two attempts that differ in
// starter, log and outcome.
TEST(RunModelSession, RetestsAddAttemptsEachKeepingItsOwnLog)
{
    TRunModel run(Titles);
    run.BeginSession(QStringLiteral("sim-64"), {});
    run.BeginTestAll();
    PlayAttempt(run, 2, TPlay::Fail, TStartedBy::TestAll);
    run.EndTestAll(TOutcome::Fail);
    run.BeginAttempt(2, TStartedBy::Single);
    run.SetState(2, tsTesting);
    // Empties the panel's log only. The first attempt took its own copy of the lines when it
    // ended, so "line of panel 2" must still be found there.
    run.Clear(2);
    run.Add(2, QStringLiteral("second try"));
    run.SetState(2, tsPass);
    run.EndAttempt(2, TOutcome::Pass);

    const TBoardSession& session = run.Session();
    ASSERT_EQ(session.Attempts[2].size(), 2u);
    // These references hold because no attempt is added after this point; another BeginAttempt on
    // the panel could move the list's elements.
    const TAttempt& first = session.Attempts[2][0];
    const TAttempt& second = session.Attempts[2][1];
    EXPECT_EQ(OutcomeName(first.Outcome), QStringLiteral("FAIL"));
    EXPECT_EQ(first.StartedBy, TStartedBy::TestAll);
    EXPECT_EQ(first.Lines, QStringList{QStringLiteral("line of panel 2")});
    EXPECT_EQ(OutcomeName(second.Outcome), QStringLiteral("PASS"));
    EXPECT_EQ(second.StartedBy, TStartedBy::Single);
    EXPECT_EQ(second.Lines, QStringList{QStringLiteral("second try")});
    // Less or equal, because both times may fall within the same millisecond.
    EXPECT_LE(first.End, second.Start);
    // A retest does not move the session's start, which stays that of its first test.
    EXPECT_EQ(session.Start, first.Start);
    // The panel's outcome is its last attempt's; Test All's run keeps its own.
    EXPECT_EQ(OutcomeName(session.Outcome(2)), QStringLiteral("PASS"));
    ASSERT_EQ(session.TestAllRuns.size(), 1u);
    EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QStringLiteral("FAIL"));
}

// Sends figures and reasons to the running panel, to another panel and to an attempt that has
// ended; only the first kind may be kept.
TEST(RunModelSession, NotApplicableAndFiguresLandInTheRunningAttemptOnly)
{
    TMeasurement figure;
    figure.Name = QStringLiteral("channel 12");
    figure.Value = 0.004;
    figure.Unit = QStringLiteral("V");

    struct TCase {
        const char* Name;
        // Separate from Ending because the mark does not decide the outcome: in the last row the
        // reason is given, yet the attempt ends as FAIL and still keeps that reason.
        bool MarkNotApplicable;
        TOutcome Ending;
        const char* Outcome;
    };
    const TCase cases[] = {
        {"passed", false, TOutcome::Pass, "PASS"},
        {"did not apply", true, TOutcome::NotApplicable, "NOT_APPLICABLE"},
        {"said so, then failed", true, TOutcome::Fail, "FAIL"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRunModel run(Titles);
        run.BeginSession(QStringLiteral("sim-64"), {});
        run.BeginAttempt(1, TStartedBy::Single);
        run.Measure(1, figure);
        run.Measure(0, figure); // not the running test's panel
        run.MarkNotApplicable(0, QStringLiteral("no DACs"));
        if (c.MarkNotApplicable)
            run.MarkNotApplicable(1, QStringLiteral("no DACs"));
        run.SetState(1, OutcomeState(c.Ending));
        run.EndAttempt(1, c.Ending);
        // After the attempt ended, nothing more lands in it.
        run.Measure(1, figure);
        run.MarkNotApplicable(1, QStringLiteral("no DACs"));

        const TAttempt& attempt = run.Session().Attempts[1].front();
        EXPECT_EQ(OutcomeName(attempt.Outcome), QString::fromLatin1(c.Outcome));
        // Measure was called three times. The call for panel 0 and the one after EndAttempt are
        // dropped, which leaves one.
        ASSERT_EQ(attempt.Measurements.size(), 1u);
        EXPECT_EQ(attempt.Measurements.front().Name, figure.Name);
        // Exact comparison suits this double, since the value is only stored and never computed
        // with.
        EXPECT_EQ(attempt.Measurements.front().Value, figure.Value);
        EXPECT_EQ(attempt.NotApplicableReason.isEmpty(), !c.MarkNotApplicable);
        // A figure for a panel without a running attempt must not create an attempt to hold it.
        EXPECT_TRUE(run.Session().Attempts[0].empty());
    }
}

TEST(RunModelSession, EditsOutsideASessionAreForTheScreenAlone)
{
    // Before the first Connect and after a Disconnect: the panels change, the session does not.
    for (const bool afterDisconnect : {false, true}) {
        SCOPED_TRACE(afterDisconnect ? "after a Disconnect" : "before any Connect");
        TRunModel run(Titles);
        if (afterDisconnect) {
            run.BeginSession(QStringLiteral("sim-64"), {});
            run.EndSession();
        }
        // A copy is needed here: a reference would follow the model, and the checks below would
        // compare the session with itself.
        const TBoardSession before = run.Session();
        // Made after the session was opened and ended, so the signals of that setup are not
        // counted and the zeros below speak for the edits alone.
        TSignals seen(run);
        run.BeginTestAll();
        run.BeginAttempt(0, TStartedBy::TestAll);
        run.SetState(0, tsTesting);
        run.Add(0, QStringLiteral("shown"));
        run.Measure(0, TMeasurement{});
        run.MarkNotApplicable(0, QStringLiteral("no DACs"));
        run.SetIdentity(QStringLiteral("Korvex-O16-64"), QStringLiteral("S1"));
        run.SetState(0, tsPass);
        run.EndAttempt(0, TOutcome::Pass);
        run.EndTestAll(TOutcome::Pass);

        EXPECT_EQ(run.Lines(0), QStringList{QStringLiteral("shown")});
        EXPECT_EQ(run.State(0), tsPass);
        EXPECT_EQ(seen.Log, 1);
        // Two changes of state, to testing and then to pass; together with the single Add above,
        // these are the only signals expected.
        EXPECT_EQ(seen.State, 2);
        EXPECT_EQ(seen.Session, 0);
        EXPECT_EQ(seen.Ended, 0);
        EXPECT_EQ(seen.Attempts, 0);
        EXPECT_EQ(seen.TestAlls, 0);
        const TBoardSession& after = run.Session();
        EXPECT_FALSE(after.Open);
        EXPECT_EQ(after.Number, before.Number);
        EXPECT_EQ(after.Attempts.size(), before.Attempts.size());
        for (const std::vector<TAttempt>& attempts : after.Attempts)
            EXPECT_TRUE(attempts.empty());
        EXPECT_TRUE(after.TestAllRuns.empty());
        EXPECT_TRUE(after.Model.isEmpty());
    }
}

// The model holds one running Test All at a time, so a second start has to close the first run
// before adding its own, and the later EndTestAll applies to the last run only.
TEST(RunModelSession, ASecondTestAllStartEndsTheFirstAsInterrupted)
{
    TRunModel run(Titles);
    run.BeginSession(QStringLiteral("sim-64"), {});
    run.BeginTestAll();
    run.BeginTestAll();
    run.EndTestAll(TOutcome::Pass);
    const std::vector<TTestAllRun>& runs = run.Session().TestAllRuns;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(OutcomeName(runs[0].Overall), QStringLiteral("INTERRUPTED"));
    EXPECT_TRUE(runs[0].End.isValid());
    EXPECT_EQ(OutcomeName(runs[1].Overall), QStringLiteral("PASS"));
}

// Checks the lines left in the log and also the edits signalled for them, since a painter that
// follows the signals must arrive at the same lines.
TEST(RunModelPanels, LogEditsFollowTheLogsRulesAndAreToldAsTheyTookEffect)
{
    struct TCase {
        const char* Name;
        std::function<void(TRunModel&)> Edits;
        QStringList Lines;
        // The edit as it took effect, not as it was asked for: ReplaceLast on an empty log is told
        // as Add, and DeleteLast on an empty log is not told at all.
        std::vector<TPanelLog::TEdit> Signalled;
    };
    using R = TRunModel;
    using E = TPanelLog::TEdit;
    const TCase cases[] = {
        {"an empty line is a line", [](R& r) { r.Add(0, QString()); }, {QString()}, {E::Add}},
        {"replace on an empty log adds", [](R& r) { r.ReplaceLast(0, QStringLiteral("a")); }, {"a"}, {E::Add}},
        {"delete on an empty log does nothing", [](R& r) { r.DeleteLast(0); }, {}, {}},
        {"delete removes one line",
         [](R& r) {
             r.Add(0, QStringLiteral("a"));
             // The empty line counts as a line, so DeleteLast removes it and leaves "a".
             r.Add(0, QString());
             r.DeleteLast(0);
         },
         {"a"},
         {E::Add, E::Add, E::DeleteLast}},
        {"replace changes the last line",
         [](R& r) {
             r.Add(0, QStringLiteral("a"));
             r.Add(0, QStringLiteral("b"));
             r.ReplaceLast(0, QStringLiteral("c"));
         },
         {"a", "c"},
         {E::Add, E::Add, E::ReplaceLast}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRunModel run(Titles);
        std::vector<TPanelLog::TEdit> signalled;
        QObject::connect(&run, &TRunModel::LogChanged, [&](int panel, TPanelLog::TEdit edit) {
            EXPECT_EQ(panel, 0);
            signalled.push_back(edit);
        });
        c.Edits(run);
        EXPECT_EQ(run.Lines(0), c.Lines);
        EXPECT_EQ(signalled, c.Signalled);
        // The neighbouring panel's log must stay untouched by edits to panel 0.
        EXPECT_TRUE(run.Lines(1).isEmpty());
    }
}

TEST(RunModelPanels, TestingCountAndPanelSeeANestedRun)
{
    TRunModel run(Titles);
    EXPECT_EQ(run.TestingCount(), 0);
    EXPECT_EQ(run.TestingPanel(), -1);
    run.SetState(2, tsTesting);
    EXPECT_EQ(run.TestingPanel(), 2);
    // Panel 0 starts while panel 2 is still testing. TestingPanel then gives 0, the lowest number,
    // not the one that began first.
    run.SetState(0, tsTesting);
    EXPECT_EQ(run.TestingCount(), 2);
    EXPECT_EQ(run.TestingPanel(), 0);
    run.Add(2, QStringLiteral("kept"));
    // Resets the states but keeps the logs, unlike ClearAll below, which empties both.
    run.ResetStates();
    EXPECT_EQ(run.TestingCount(), 0);
    EXPECT_EQ(run.Lines(2), QStringList{QStringLiteral("kept")});
    run.ClearAll();
    EXPECT_TRUE(run.Lines(2).isEmpty());
}

TEST(RunModelPanels, APanelNumberOutsideTheTableChangesNothingAndReadsEmpty)
{
    TRunModel run(Titles);
    int emitted = 0;
    // Qt lets a slot take fewer arguments than its signal, so one plain counter serves both
    // signals.
    QObject::connect(&run, &TRunModel::LogChanged, [&emitted] { ++emitted; });
    QObject::connect(&run, &TRunModel::StateChanged, [&emitted] { ++emitted; });
    // With three titles this is 3, one past the last panel, the number that a bounds check wrong
    // by one would let through.
    const size_t outside = Titles.size();
    run.Add(outside, QStringLiteral("lost"));
    run.ReplaceLast(outside, QStringLiteral("lost"));
    run.DeleteLast(outside);
    run.Clear(outside);
    run.SetState(outside, tsFail);
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(run.State(outside), tsUntested);
    EXPECT_TRUE(run.Lines(outside).isEmpty());
    EXPECT_EQ(run.TestingCount(), 0);
}

} // namespace
