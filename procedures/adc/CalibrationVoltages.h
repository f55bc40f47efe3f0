#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Reads the internal ground and reference in the unipolar and bipolar 1 V ranges, with every range
// calibration at identity, and checks each against its window.
void CalibrationVoltagesTest(TTestContext& ctx, const TBoard& board);
