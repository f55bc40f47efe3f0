// What the two DIO tests share: every line made an input, the user-DIO bits the tests examine,
// and the hexadecimal of their logs.
#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

#include <QString>

#include <cstdint>

// The user-DIO bits the tests examine (bits 0, 1 and 7, the ones the jig ties together).
inline constexpr uint8_t UserDioTestedBits = 0x83;

// Leaves every DIO line undriven. On failure adds "\tError R from DIO_Configure." and marks the
// test failed; returns whether it worked.
bool ConfigureDioInputs(TTestRun& run, const TBoard& board);

// Upper-case hexadecimal, zero-padded to at least `digits` digits (wider when the value needs it).
QString HexText(uint32_t value, int digits);
