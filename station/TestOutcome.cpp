/*
 * Turns a test's outcome into the record's string and back, the panel's state and the yield count.
 * The strings come from OutcomeNames by position, so its order must match the enum.
 */
#include "TestOutcome.h"

QString OutcomeName(TOutcome outcome)
{
    // A value past the table reads as the first name, NOT_RUN.
    const auto index = static_cast<size_t>(outcome);
    return (index < OutcomeNames.size() ? OutcomeNames[index] : OutcomeNames.front()).toString();
}

std::optional<TOutcome> OutcomeFromName(QStringView name)
{
    for (size_t i = 0; i < OutcomeNames.size(); ++i)
        if (OutcomeNames[i] == name)
            return static_cast<TOutcome>(i);
    return std::nullopt;
}

TTestState OutcomeState(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::Running:
        return tsTesting;
    case TOutcome::Pass:
    case TOutcome::NotApplicable:
        return tsPass;
    case TOutcome::Fail:
        return tsFail;
    case TOutcome::NotRun:
    case TOutcome::Interrupted:
        break;
    }
    return tsUntested;
}

TYieldCount OutcomeCount(std::optional<TOutcome> outcome)
{
    // An empty outcome equals neither value, so an unreadable record falls through to NotCounted.
    if (outcome == TOutcome::Pass)
        return TYieldCount::Passed;
    if (outcome == TOutcome::Fail)
        return TYieldCount::Failed;
    return TYieldCount::NotCounted;
}
