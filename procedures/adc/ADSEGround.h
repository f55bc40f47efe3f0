#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Every single-ended input with the jig's ground across the leads, in the ±1 V range: each must
// read within 10 mV of 0 V. A passing run leaves the log empty.
void ADSEGroundTest(TTestContext& ctx, const TBoard& board);
