#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

#include <QString>

#include <cstdint>

// One reading of channel 0 in a range and calibration mode, checked against expected ± tolerance.
// Adds exactly one line, and reports a reading it got as a figure; a failed check or scan marks
// the test failed.
void CheckReading(TTestRun& run, const TBoard& board, const QString& name, uint32_t calMode, uint32_t rangeCode,
                  double expected, double tolerance);
