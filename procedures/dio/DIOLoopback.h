#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Through the jig that loops port A (lines 0-7) to port B (lines 8-15): every value 0-255 driven
// from A and read on B, then from B to A, then the user-DIO bits 0, 1 and 7 set and cleared.
// Every mismatch is logged; failing read bits are tabulated at the end.
void DIOLoopbackTest(TTestContext& ctx, const TBoard& board);
