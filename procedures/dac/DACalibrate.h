#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Reads each DAC back on the input of the same number (in the range recorded for it), computes
// a scale and an offset per DAC, writes them into the board and verifies the calibrated DACs at
// min-, mid- and max-scale.
void DACalibrateTest(TTestContext& ctx, const TBoard& board);
