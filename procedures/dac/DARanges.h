#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Asks the operator which range each DAC runs in (all 0-5 V under the customer option, without
// asking) and records the ranges in the board: one call when all four are equal, else one a DAC.
void DARangesTest(TTestContext& ctx, const TBoard& board);
