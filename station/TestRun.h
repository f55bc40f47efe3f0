// The run's part of a test's context: its panel's log, its state and outcome, what the run keeps
// of it beyond the log (figures, bit checks, the operator's decisive answers), the clock, and the
// station's pulse (processing messages, closing). Helper functions that only log and measure take
// this part alone; asking the operator is the context's other part (TTestContext::Operator).
#pragma once

#include "BitCheck.h"
#include "Measurement.h"
#include "OperatorAnswer.h"
#include "TestOutcome.h"
#include "TestState.h"

#include <QString>

#include <cstdint>

class TTestRun {
public:
    virtual ~TTestRun() = default;

    // The panel's log, line by line (the rules are TPanelLog's).
    virtual void Add(const QString& line) = 0;
    virtual void ReplaceLast(const QString& line) = 0;
    virtual void DeleteLast() = 0;
    virtual void Clear() = 0;

    // Sets the panel's state and repaints its result label and the overall label.
    virtual void ShowState(TTestState state) = 0;
    // Lets the window repaint and react while a test runs.
    virtual void ProcessMessages() = 0;
    // True once the station is closing: long tests stop at their next step.
    virtual bool Closing() const = 0;

    // ---- Time ----
    // The millisecond tick counter: 32 bits, it wraps (every 49.7 days).
    virtual uint32_t TickCount() = 0;
    // Lets ms milliseconds pass without using the processor; processes no messages.
    virtual void Sleep(uint32_t ms) = 0;

    // ---- What the run keeps of the test beyond its log ----
    // A figure the test judged (the log line that shows it is added as before).
    virtual void Measure(const TMeasurement& measurement) { (void)measurement; }
    // Lines the test read against the levels it expected (its lines say the same in text).
    virtual void CheckBits(const TBitCheck& check) { (void)check; }
    // The operator's answer that the result rests on.
    virtual void Answered(const TOperatorAnswer& answer) { (void)answer; }
    // The test does not apply to the connected board (it shows PASS; the run knows better), and why.
    virtual void MarkNotApplicable(const QString& reason) { (void)reason; }

    // Set by any failed check or library error of the running test.
    bool Failed = false;
    void Fail(const QString& line)
    {
        Failed = true;
        Add(line);
    }
    // A judged figure in one call: kept with its limits and verdict, then the test fails with
    // failLine when it did not pass, or writes passLine (when there is one) when it did.
    bool Judge(const TMeasurement& measurement, const QString& failLine, const QString& passLine = QString())
    {
        Measure(measurement);
        if (!measurement.Pass)
            Fail(failLine);
        else if (!passLine.isNull())
            Add(passLine);
        return measurement.Pass;
    }

    // How the test ended: Running from BeginTest until it ends; a test that returns still running
    // was stopped. The run keeps this, not what the label shows.
    TOutcome Outcome = TOutcome::NotRun;
    // Ends (or starts) the test so, and shows the state that follows from it.
    void End(TOutcome outcome)
    {
        Outcome = outcome;
        ShowState(OutcomeState(outcome));
    }
};

// The frame every test follows: state testing, log cleared, window refreshed, no failure yet.
void BeginTest(TTestRun& run);
// Closes the frame: PASS unless something failed. Closing lines are the test's own, added before.
void EndTest(TTestRun& run);
// A test that does not apply to the connected board: one line, and it counts as passed. The reason
// is for the record; the panel shows the one line alone.
void NotApplicableExit(TTestRun& run, const QString& reason);
// Returns once the tick counter has reached due, sleeping until then. Ticks compare modulo 2^32
// (the difference read as a signed 32-bit number), so a counter that wraps keeps the schedule.
void WaitForTick(TTestRun& run, uint32_t due);
