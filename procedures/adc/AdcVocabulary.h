// Analog-input vocabulary shared by the input, calibration and monitor tests: the reference,
// the reading buffer and the per-range calibration slots. The board's codes themselves (range
// codes, calibration modes) are the interface's: devicelib/KorvexCodes.h.
#pragma once

#include "devicelib/KorvexCodes.h"
#include "station/Board.h"

#include <cstdint>
#include <vector>

// The internal reference's nominal value.
constexpr double ReferenceVolts = 0.9;

// Puts all eight range calibrations back to identity (scale 1, offset 0), every one of them
// whatever the others answer; returns the first nonzero status, or 0.
uint32_t ResetAdcRangeCals(const TBoard& board);

// The count figure of a reading in a range: halved unless bit 1 of the code is set, divided by
// five unless bit 2 is set, times 65536, halves to even. Outside 0..65535 it wraps to 16 bits, as
// a converter's two's-complement count would read; a reading that is not a finite number gives 0.
uint16_t VoltsToCounts(uint32_t rangeCode, double volts);

// A reading buffer indexed by channel. The library writes by channel number, so the buffer never
// holds fewer elements than the largest board has channels: a profile that could not be read
// (channel count 0) must not let a scan write past it. It starts as not-a-number, so a library
// that reports success but writes nothing fails every check instead of reading 0 V.
std::vector<double> NewReadingBuffer(const TBoard& board);

// A reading narrowed to single precision, as the input checks compare it: beyond the float range
// it becomes an infinity (a plain cast would be undefined there), not-a-number stays one.
float NarrowReading(double volts);
