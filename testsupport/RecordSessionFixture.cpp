/*
 * Supplies the fixed titles, profile and facts of a small station, and drives single tests through
 * its run model. RunTest builds on StartTest: it opens the attempt, feeds in the scripted
 * measurements, bit checks and answers, then sets the final state and closes the attempt with a
 * matching outcome. A test that needs an attempt left open calls StartTest alone.
 */
#include "RecordSessionFixture.h"

#include <gtest/gtest.h>

QStringList RecordTestTitles()
{
    // The order must match the panel constants in the header, which index this list: RampPanel is
    // 3, the last title.
    return {QStringLiteral("Barcode"), QStringLiteral("DIO Pullup"), QStringLiteral("A/D SE Ground"),
            QStringLiteral("D/A Ramp")};
}

TBoardProfile RecordTestProfile()
{
    TBoardProfile profile;
    profile.ChannelCount = 64;
    profile.DifferentialApplies = true;
    profile.BoardHasDacs = true;
    return profile;
}

TStationFacts RecordTestFacts()
{
    return {QStringLiteral("korvextest"), QStringLiteral("0.1"), QStringLiteral("bench-7"), QStringLiteral("ada"),
            QStringLiteral("libKorvexDrv.so")};
}

void StartTest(TRunModel& model, size_t panel, const QStringList& lines, TStartedBy startedBy,
               const TAttemptOptions& options)
{
    // The station's order: the attempt begins, then the test shows itself testing and clears its log.
    model.BeginAttempt(panel, startedBy, options);
    model.SetState(panel, tsTesting);
    // Clearing comes before the lines are added; the other way round it would wipe them.
    model.Clear(panel);
    for (const QString& line : lines)
        model.Add(panel, line);
}

void RunTest(TRunModel& model, size_t panel, const TTestRun& run)
{
    StartTest(model, panel, run.Lines, run.StartedBy, run.Options);
    for (const TMeasurement& m : run.Measurements)
        model.Measure(panel, m);
    for (const TBitCheck& check : run.BitChecks)
        model.CheckBits(panel, check);
    for (const TOperatorAnswer& answer : run.Answers)
        model.Answered(panel, answer);
    if (run.NotApplicable)
        model.MarkNotApplicable(panel, run.NotApplicableReason);
    model.SetState(panel, run.State);
    // The ending the state stands for, as the procedure would have said it.
    const TOutcome ending = run.State == tsFail ? TOutcome::Fail
        : run.State != tsPass                   ? TOutcome::Interrupted
        : run.NotApplicable                     ? TOutcome::NotApplicable
                                                : TOutcome::Pass;
    // NotApplicable counts only with tsPass: a run with tsFail still ends as Fail, and a state
    // that is neither, such as tsTesting, ends as Interrupted.
    model.EndAttempt(panel, ending);
}
