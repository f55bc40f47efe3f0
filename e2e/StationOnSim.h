// The station as the program starts it, on the simulated board library, driven as a technician
// drives it: the end-to-end suites' bench.
#pragma once

#include "app/Station.h"
#include "station/RunModel.h"
#include "testsupport/SimProfiles.h"
#include "testsupport/StationOperator.h"
#include "testsupport/TestAllChecks.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>

class TMainForm;

// A bound on one Test All, far above what a run takes even under the sanitizers; a run that
// passes it has hung, and the operator closes the station to end it.
inline constexpr std::chrono::seconds RunDeadline{120};

inline const QString ItemCode = QStringLiteral("4711");
inline const QString Serial = QStringLiteral("E2E0042");

using TProfile = TSimProfile;
inline constexpr auto& Profiles = SimProfiles;

// The profile of a host («sim-64/ref:0.85» is sim-64's).
const TProfile& ProfileOf(const QString& host);

// What the operator at the bench knows of the board on `host`: its barcode and its DACs' ranges.
TStationOperator::TBench BenchFor(const QString& host, const std::array<int, DacCount>& ranges = {3, 3, 3, 3});

// The outcome an ended attempt's record gives for what its panel's result label showed.
TOutcome OutcomeShown(const QString& state, const QStringList& lines);

class StationOnSim {
public:
    StationOnSim();
    ~StationOnSim();

    // Picks the host from the scan's list when it is there, else types it, and connects.
    testing::AssertionResult Connect(const QString& host, bool halvecor);

    // Test All with the operator at the bench; returns once the run has ended.
    std::unique_ptr<TStationOperator> TestAll(const TStationOperator::TBench& bench);
    // One panel's Test button with the operator at the bench; returns once the test has ended.
    std::unique_ptr<TStationOperator> TestOne(size_t entry, const TStationOperator::TBench& bench);

    QStringList Log(size_t entry) const;
    QString State(size_t entry) const;

    // The session holds the Test All just run as the screen shows it: one attempt of each test,
    // started by Test All, with the panel's result label and memo, and the master label's result.
    void ExpectRecordedAsShown(const QString& host) const;

    // The run left no prompt open, and the window still answers: Disconnect clears it.
    void ExpectQuietAndDisconnects();

    TStationWindows Windows;
    TMainForm* Form = nullptr;
};

class TestAllOnSim : public testing::Test {
protected:
    static void SetUpTestSuite();
};
