// What a test procedure sees of its panel: its log, its state, the operator.
// The window binds one to a test panel; unit tests bind a scripted one.
#pragma once

#include "TestState.h"

#include <QString>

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

    // A modal information box with an OK button; returns when it is closed.
    virtual void Inform(const QString& text, const QString& caption) = 0;
    // The customer option box of the master panel.
    virtual bool HalvecorChecked() const = 0;

    // Set by any failed check or library error of the running test.
    bool Failed = false;
    void Fail(const QString& line)
    {
        Failed = true;
        Add(line);
    }
};

// The frame every test follows: state testing, log cleared, window refreshed, no failure yet.
void BeginTest(TTestContext& ctx);
// Closes the frame: PASS unless something failed. Closing lines are the test's own, added before.
void EndTest(TTestContext& ctx);
// A test that does not apply to the connected board: one line, and it counts as passed.
void NotApplicableExit(TTestContext& ctx);
