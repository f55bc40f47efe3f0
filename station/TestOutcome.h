// How a test ended, in the one shape every part of the station uses: the procedure ends with it,
// the panel's label, the results record's string and the records command's counting all follow
// from it, each by one function below. The record's names are spelled here alone; the record's
// writer and its readers share them.
#pragma once

#include "TestState.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

enum class TOutcome : uint8_t { NotRun, Running, Pass, Fail, NotApplicable, Interrupted };

// The record's names, indexed by TOutcome.
inline constexpr std::array<QStringView, 6> OutcomeNames = {
    u"NOT_RUN", u"RUNNING", u"PASS", u"FAIL", u"NOT_APPLICABLE", u"INTERRUPTED",
};
// A session's verdict when it neither passed nor failed (its other verdicts are PASS and FAIL).
inline constexpr QStringView VerdictIncomplete = u"INCOMPLETE";

// The record's string of an outcome.
QString OutcomeName(TOutcome outcome);
// An outcome read back from a record; none for a string no station writes (a damaged record).
std::optional<TOutcome> OutcomeFromName(QStringView name);

// The state a panel's label shows for it. A test that did not apply shows PASS (the record knows
// better); an interrupted one shows nothing of a result.
TTestState OutcomeState(TOutcome outcome);

// How the records command counts an outcome towards a test's yield: only a pass or a fail judges
// the board; not run, not applicable, cut short and unreadable are left out.
enum class TYieldCount : uint8_t { NotCounted, Passed, Failed };
TYieldCount OutcomeCount(std::optional<TOutcome> outcome);
