#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Every single-ended input in the 0-10 V range with the jig's source at +10 V, each within 0.3 V
// of its share of the ladder; then channel 1 alone through all eight range indexes, one line each.
void ADSEUnipolarTest(TTestContext& ctx, const TBoard& board);
