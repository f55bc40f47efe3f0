// Whether a D/A test runs on the connected board.
#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// True when the board has DACs and the test goes on. A board without DACs exits as not applicable;
// a board whose feature byte could not be read fails the test with its line, since a test that
// cannot know whether it applies must not pass.
bool DacTestApplies(TTestRun& run, const TBoard& board);
