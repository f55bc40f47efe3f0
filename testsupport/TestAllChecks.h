// What a Test All leaves behind, checked the same way whether the station's run was driven through
// its window or without one: QtCore only.
#pragma once

#include "station/RunModel.h"
#include "station/TestOutcome.h"
#include "station/TestState.h"

#include <QString>
#include <QStringList>

// The outcome an ended attempt's record gives for what its panel showed: PASS with the one line
// "This test does not apply." did not apply; a state neither PASS nor FAIL never ended.
TOutcome OutcomeShown(TTestState state, const QStringList& lines);

// The session holds the Test All just run on host as the panels show it: one attempt of each
// test, started by Test All and ended, with the panel's log and its result, and one Test All run.
void ExpectTestAllRecorded(const TRunModel& run, const QString& host);
