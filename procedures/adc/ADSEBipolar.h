#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Every single-ended input in the ±10 V range with the jig's source switched to -10 V: each must
// read its share of the ladder within 0.3 V. A passing run leaves the log empty.
void ADSEBipolarTest(TTestContext& ctx, const TBoard& board);
