#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// Computes the converter's calibration from its internal sources and writes it into the board:
// per range index, the scale at which the reference reads 0.9 V above ground, then the offset
// that brings ground to zero, each checked against its limits. Any failure after the reset puts
// every range back to identity.
void ADCalibrateTest(TTestContext& ctx, const TBoard& board);
