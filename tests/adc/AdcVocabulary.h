// Analog-input vocabulary shared by the input, calibration and monitor tests: range codes,
// calibration modes, the reading buffer and the per-range calibration slots.
#pragma once

#include "app/Board.h"

#include <array>
#include <cstdint>
#include <vector>

// Range codes: four tag bytes, least significant first; compared as whole values, never parsed.
constexpr uint32_t RangeUni1V = 0x31303055;  // "U001", 0 to 1 V
constexpr uint32_t RangeUni10V = 0x30313055; // "U010", 0 to 10 V
constexpr uint32_t RangeBip1V = 0x3130E142;  // ±1 V
constexpr uint32_t RangeBip10V = 0x3031E142; // ±10 V

// Every range code the station knows, inputs and outputs alike.
constexpr std::array<uint32_t, 15> KnownRangeCodes = {
    0x31303055, 0x32303055, 0x35303055, 0x30313055, 0x3130E142,
    0x3230E142, 0x3530E142, 0x3031E142, 0x3231E142, 0x3331E142,
    0x3032E142, 0x3432E142, 0x3835E142, 0xBC31E142, 0xBD32E142,
};
bool IsKnownRangeCode(uint32_t code);

// What the converter reads (ADC_SetCalMode).
enum TCalMode : uint32_t {
    CalModeOff = 0,       // the input leads
    CalModeUniGround = 1, // internal ground, unipolar
    CalModeUniRef = 3,    // internal reference, unipolar
    CalModeBipGround = 5, // internal ground, bipolar
    CalModeBipRef = 7,    // internal reference, bipolar
};

constexpr double ReferenceVolts = 0.9;
constexpr uint32_t RangeIndexCount = 8;
// The largest board's channel count; see NewReadingBuffer.
constexpr int32_t MaxChannelCount = 128;

// Puts all eight range calibrations back to identity (scale 1, offset 0); results not examined.
void ResetAdcRangeCals(const TBoard& board);

// The count figure of a reading in a range: halved unless bit 1 of the code is set, divided by
// five unless bit 2 is set, times 65536, halves to even. Outside 0..65535 it wraps to 16 bits, as
// a converter's two's-complement count would read; a reading that is not a finite number gives 0.
uint16_t VoltsToCounts(uint32_t rangeCode, double volts);

// A reading buffer indexed by channel. The library writes by channel number, so the buffer never
// holds fewer elements than the largest board has channels: a profile that could not be read
// (channel count 0) must not let a scan write past it.
std::vector<double> NewReadingBuffer(const TBoard& board);
