#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Drives the four DACs with endless staircases (DACs 0 and 2 rising, 1 and 3 falling) while the
// operator judges them on a scope; the operator's Yes or No decides the result.
void DARampTest(TTestContext& ctx, const TBoard& board);
