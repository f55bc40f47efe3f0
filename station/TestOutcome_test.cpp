// The outcome's names: what the record's writer spells, its readers read back.
#include "TestOutcome.h"

#include <gtest/gtest.h>

namespace {

// A round trip shows a name used twice, since the lookup returns its first match; two swapped
// names would still pass here and are caught by the next test.
TEST(OutcomeNames, EveryOutcomeReadsBackAsItself)
{
    for (const TOutcome outcome : {TOutcome::NotRun, TOutcome::Running, TOutcome::Pass, TOutcome::Fail,
                                   TOutcome::NotApplicable, TOutcome::Interrupted}) {
        const QString name = OutcomeName(outcome);
        SCOPED_TRACE(name.toStdString());
        // Must stop the test on failure, as the next line dereferences the optional.
        ASSERT_EQ(OutcomeFromName(name), outcome);
        EXPECT_EQ(OutcomeName(*OutcomeFromName(name)), name);
    }
}

TEST(OutcomeNames, ARecordsOwnWordsAreItsNamesExactly)
{
    // What records written so far hold: the names may never change under them.
    const std::pair<const char*, TOutcome> names[] = {
        {"NOT_RUN", TOutcome::NotRun},
        {"RUNNING", TOutcome::Running},
        {"PASS", TOutcome::Pass},
        {"FAIL", TOutcome::Fail},
        {"NOT_APPLICABLE", TOutcome::NotApplicable},
        {"INTERRUPTED", TOutcome::Interrupted},
    };
    // The words are spelled out above instead of taken from OutcomeNames, so a change to the table
    // fails here.
    for (const auto& [name, outcome] : names)
        EXPECT_EQ(OutcomeName(outcome), QString::fromLatin1(name));
}

TEST(OutcomeNames, AnUnknownStringIsNoOutcomeAndNeverCountsAsAPass)
{
    // A damaged or hand-edited record: nothing near a name is taken for it.
    for (const char* damaged : {"PASSED", "pass", "PASS ", "", "OK", "NOT APPLICABLE", "FAILED"}) {
        SCOPED_TRACE(damaged);
        // The lookup compares whole strings with their case, so "pass" and "PASS " with its
        // trailing space find nothing.
        EXPECT_EQ(OutcomeFromName(QString::fromLatin1(damaged)), std::nullopt);
        // No outcome gives NotCounted, not Failed: a damaged record doesn't lower the yield
        // either.
        EXPECT_EQ(OutcomeCount(OutcomeFromName(QString::fromLatin1(damaged))), TYieldCount::NotCounted);
    }
}

// NotApplicable counts for nothing although its panel shows PASS, so the yield can't be taken from
// the panel's state.
TEST(OutcomeNames, OnlyAPassOrAFailJudgesTheBoard)
{
    const std::pair<TOutcome, TYieldCount> counts[] = {
        {TOutcome::NotRun, TYieldCount::NotCounted},
        {TOutcome::Running, TYieldCount::NotCounted},
        {TOutcome::Pass, TYieldCount::Passed},
        {TOutcome::Fail, TYieldCount::Failed},
        {TOutcome::NotApplicable, TYieldCount::NotCounted},
        {TOutcome::Interrupted, TYieldCount::NotCounted},
    };
    for (const auto& [outcome, count] : counts)
        EXPECT_EQ(OutcomeCount(outcome), count) << OutcomeName(outcome).toStdString();
}

} // namespace
