#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// The identity storage diagnostic: writes a fixed identity into the board, reads it back and
// logs every call's status and every value read, one line a call (twelve). No state, no
// verdict, the log is not cleared; no status stops the sequence.
void IdentityReadBack(TTestRun& run, const TBoard& board);

// The longest text the read-back asks the library for; a longer reported length is not read.
inline constexpr int32_t MaxReadBackLength = 4096;
