// The station's run: the board connection, the run model, the test plan and how it runs (one test
// at a time, Test All's order and verdict, stopping when the board leaves or the station closes).
// The window is a view of it: it forwards the operator's clicks here and paints from the run
// model's and this object's signals; what needs the operator is asked through TOperator. QtCore
// only, so a run can be driven without a window.
//
// Tests run on the station's thread and keep it live by processing events (ctx.ProcessMessages()),
// so a click that arrives meanwhile (Disconnect, a close, another test) runs inside the test.
#pragma once

#include "Board.h"
#include "RunModel.h"
#include "TestContext.h"

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <memory>
#include <vector>

class TOperator;
class TRunBinding;

// One test of the station's plan, in panel order.
struct TPlannedTest {
    QString Title;
    TTestProcedure Procedure; // none for a test not built yet
    // What the test writes into the board, as a test cut short may have left it («a partly written
    // calibration»); null for a test that writes nothing lasting.
    const char* PartlyWritten = nullptr;
};

class TStationRun : public QObject {
    Q_OBJECT
public:
    // The last line of a test that was running when its board was disconnected.
    static constexpr const char* BoardGoneLine = "Stopped: the board was disconnected.";

    TStationRun(const TKorvexDrv& drv, std::vector<TPlannedTest> plan, QObject* parent = nullptr);
    ~TStationRun() override;

    // Who answers the run's questions; none: every question is cancelled, as at a closing station.
    void SetOperator(TOperator* op) { FOperator = op; }
    TOperator* Operator() const { return FOperator; }

    // The connected board: handle and profile, shared by every test.
    TBoard& Board() { return FBoard; }
    const TBoard& Board() const { return FBoard; }
    // Each panel's state and log, the board session and its attempts.
    TRunModel& Run() { return *FRun; }
    const TRunModel& Run() const { return *FRun; }

    size_t TestCount() const { return FPlan.size(); }
    // The procedure a test's panel runs (the tests of the station put their own in its place).
    TTestProcedure& Procedure(size_t test) { return FPlan.at(test).Procedure; }
    // The stop line for a test: one that writes into the board adds what it may have left half
    // written there.
    QString StopLine(size_t test) const;

    // Connects to host (the library's default when empty); false when refused. A board connected
    // before stays: the window offers Connect only while none is.
    bool Connect(const QByteArray& host);
    bool Connected() const { return FBoard.DeviceHandle != nullptr; }
    // The board leaves: a running test's next call fails at once and the test ends with the stop
    // line; the board's session ends.
    void Disconnect();
    // Runs one test on its panel, unless a test (or the monitor) runs already: one test at a time,
    // however the window is clicked while a test processes events. False when it did not run.
    bool RunTest(size_t test);
    // Every test in panel order, each to its end, and the run's verdict; ends early when the board
    // leaves or the station closes.
    void TestAll();
    // The station closes: running tests wind down, the session ends.
    void Close();

    // True while a test or Test All runs.
    bool TestRunning() const { return FTestRunning; }
    // True once the station has been closed.
    bool Closing() const { return FClosing; }
    // The monitor holds the converter: no test starts while it runs.
    void SetMonitorRunning(bool running) { FMonitorRunning = running; }
    // A test's context on this station's panel: its log and state in the run model, its
    // questions to the operator. binding: the running test's, whose board's leaving it follows.
    std::unique_ptr<TTestContext> Context(size_t test, const TRunBinding* binding = nullptr);
    // The one binding of the test running now; null when none runs.
    const TRunBinding* RunningBinding() const { return FBinding; }

signals:
    // A test or Test All started or ended (what may be clicked changes).
    void RunningChanged();
    // A test is about to begin on its panel.
    void TestStarting(int test);
    // Test All's overall state: testing at its start, PASS or FAIL at its end.
    void OverallShown(TTestState state);
    // The board is about to be disconnected: whatever else talks to it stops first.
    void BoardLeaving();
    // The handle was closed (the session ends next).
    void BoardLeft();

private:
    // Runs one test as an attempt of the session; false when its board left while it ran.
    bool RunEntry(size_t test, bool byTestAll);

    TBoard FBoard;
    TRunModel* FRun;
    std::vector<TPlannedTest> FPlan;
    TOperator* FOperator = nullptr;
    TRunBinding* FBinding = nullptr;
    bool FTestRunning = false;
    bool FClosing = false;
    bool FMonitorRunning = false;
};
