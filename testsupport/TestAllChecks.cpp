/*
 * Checks the session's record of a Test All against the run model's panels, index by index, with
 * OutcomeShown turning a panel's state and log into the outcome its attempt should carry.
 */
#include "TestAllChecks.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

TOutcome OutcomeShown(TTestState state, const QStringList& lines)
{
    if (state == tsFail)
        return TOutcome::Fail;
    if (state != tsPass)
        return TOutcome::Interrupted;
    // The whole log must be that one line; with any other line beside it a PASS stays Pass.
    return lines == QStringList{QStringLiteral("This test does not apply.")} ? TOutcome::NotApplicable : TOutcome::Pass;
}

void ExpectTestAllRecorded(const TRunModel& run, const QString& host)
{
    const TBoardSession& session = run.Session();
    EXPECT_TRUE(session.Open);
    EXPECT_EQ(session.Host, host);
    // Fatal, since the loop indexes Attempts by panel.
    ASSERT_EQ(session.Attempts.size(), run.PanelCount());
    for (size_t i = 0; i < run.PanelCount(); ++i) {
        SCOPED_TRACE(run.Titles().value(qsizetype(i)).toStdString());
        ASSERT_EQ(session.Attempts[i].size(), 1u);
        const TAttempt& attempt = session.Attempts[i].front();
        EXPECT_EQ(attempt.StartedBy, TStartedBy::TestAll);
        EXPECT_TRUE(attempt.End.isValid());
        EXPECT_EQ(attempt.Lines, run.Lines(i));
        EXPECT_EQ(OutcomeName(attempt.Outcome), OutcomeName(OutcomeShown(run.State(i), run.Lines(i))))
            << "state " << int(run.State(i));
    }
    EXPECT_EQ(session.TestAllRuns.size(), 1u);
}
