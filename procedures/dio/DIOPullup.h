#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// With the jig removed and every line an input, the 16 DIO lines and the examined user-DIO bits
// must read the board's pull level: all ones with pull-ups, all zeros with pull-downs (the
// Halvecor option).
void DIOPullupTest(TTestContext& ctx, const TBoard& board);
