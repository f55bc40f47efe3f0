// The records tests' run: a small station of four panels driven through its run model
// (testsupport/RecordFiles.h reads what the record wrote).
#pragma once

#include "records/RecordDocument.h"
#include "station/RunModel.h"
#include "testsupport/RecordFiles.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

// Barcode, DIO Pullup, A/D SE Ground, D/A Ramp.
QStringList RecordTestTitles();
inline constexpr size_t BarcodePanel = 0;
inline constexpr size_t PullupPanel = 1;
inline constexpr size_t GroundPanel = 2;
inline constexpr size_t RampPanel = 3;

TBoardProfile RecordTestProfile(); // 64 channels, differential, DACs
TStationFacts RecordTestFacts();

// Runs one test on its panel from start to end, as the run context does it.
struct TTestRun {
    TTestState State = tsPass;
    QStringList Lines;
    std::initializer_list<TMeasurement> Measurements = {};
    bool NotApplicable = false;
    TStartedBy StartedBy = TStartedBy::Single;
    QString NotApplicableReason = QStringLiteral("the board has no DACs");
    std::initializer_list<TBitCheck> BitChecks = {};
    std::initializer_list<TOperatorAnswer> Answers = {};
    TAttemptOptions Options = {};
};
void RunTest(TRunModel& model, size_t panel, const TTestRun& run);
// Starts a test and leaves it running with its first lines.
void StartTest(TRunModel& model, size_t panel, const QStringList& lines, TStartedBy startedBy = TStartedBy::Single,
               const TAttemptOptions& options = {});
