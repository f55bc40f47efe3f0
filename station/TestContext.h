// What a test procedure sees of its panel: its log, its state and the operator.
// The window binds one to a test panel and answers the operator with real dialogs; unit tests
// bind a scripted one. QtCore only: a procedure never sees a widget.
#pragma once

#include "BitCheck.h"
#include "Board.h"
#include "Measurement.h"
#include "OperatorAnswer.h"
#include "TestOutcome.h"
#include "TestState.h"
#include "devicelib/KorvexCodes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// A yes/no question left open while the test goes on (the D/A ramp keeps stepping while the
// operator watches); the test polls for the answer.
class TPendingQuestion {
public:
    enum : int32_t { IdYes = 6, IdNo = 7 };

    virtual ~TPendingQuestion() = default;
    // Returns at once: true once the operator has answered.
    virtual bool TryWait() = 0;
    // Valid once TryWait returned true: IdYes, IdNo, or 0 when no question could be shown.
    virtual int32_t AskResult() const = 0;
    // The test stopped before the answer (the station closing, the board gone): the question,
    // about a run that is over, goes away unanswered at once.
    virtual void Withdraw() = 0;
};

// What the barcode dialog collected, and how its writing into the board ended.
struct TBarcodeScan {
    bool Accepted = false; // the dialog closed with OK
    QByteArray ModelStr;   // 8-bit texts, as collected
    QByteArray SerialNumberStr;
    QString ErrorStr;     // the message of the last failure, if any
    bool Written = false; // this scan wrote the submux count, the model and the serial number
};

class TTestContext {
public:
    virtual ~TTestContext() = default;

    // The panel's log, line by line.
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
    // The customer option box of the master panel.
    virtual bool HalvecorChecked() const = 0;

    // ---- The operator ----
    // A modal information box with an OK button; returns when it is closed.
    virtual void Inform(const QString& text, const QString& caption) = 0;
    // A yes/no question (question icon, Yes and No only) that stays open while the caller
    // goes on; never null.
    virtual std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) = 0;
    // The DAC range dialog, every row preset to the last range: the range index the operator
    // chose for each DAC (0-3), or false when the dialog was closed without OK.
    virtual bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) = 0;
    // The barcode dialog: the operator scans, the dialog writes the identity through handle.
    virtual TBarcodeScan ScanBarcode(KorvexHandle handle) = 0;
    // The station window's caption (which board is on the bench).
    virtual void SetCaption(const QString& caption) = 0;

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

// A board test: its whole run, from BeginTest to the final state, on one panel.
using TTestProcedure = std::function<void(TTestContext&, const TBoard&)>;

// The frame every test follows: state testing, log cleared, window refreshed, no failure yet.
void BeginTest(TTestContext& ctx);
// Closes the frame: PASS unless something failed. Closing lines are the test's own, added before.
void EndTest(TTestContext& ctx);
// A test that does not apply to the connected board: one line, and it counts as passed. The reason
// is for the record; the panel shows the one line alone.
void NotApplicableExit(TTestContext& ctx, const QString& reason);
// Returns once the tick counter has reached due, sleeping until then. Ticks compare modulo 2^32
// (the difference read as a signed 32-bit number), so a counter that wraps keeps the schedule.
void WaitForTick(TTestContext& ctx, uint32_t due);
