// What a test procedure sees of its panel: the run (TTestRun: its log, state, figures and clock)
// and, for the few tests that ask, the operator at the station, reached explicitly through
// Operator(). On the station a TStationContext binds one to a test panel; unit tests bind a
// scripted one. QtCore only: a procedure never sees a widget.
#pragma once

#include "Board.h"
#include "Operator.h"
#include "TestRun.h"

#include <functional>

class TTestContext : public TTestRun {
public:
    // The operator, for this test: once the test has stopped (the station closing, the board
    // gone) the station's context lets no dialog open.
    virtual TOperator& Operator() = 0;
};

// A board test: its whole run, from BeginTest to the final state, on one panel.
using TTestProcedure = std::function<void(TTestContext&, const TBoard&)>;
