#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// The inputs as differential pairs (input i against input i + half the channel count) on the
// -10 V source that SE Bipolar left on the jig, in the ±10 V range; no prompt. Does not apply to
// boards whose inputs come through 32-channel submuxes.
void ADDifferentialTest(TTestContext& ctx, const TBoard& board);
