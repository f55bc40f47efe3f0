// Ranges of the board's analog inputs and outputs: range indexes 0-7 and the fifteen range codes.
#pragma once

#include <cstdint>
#include <optional>

namespace KorvexSim {

// The range codes that the station names; the others are listed in SimRanges.cpp.
inline constexpr uint32_t RangeUni1V = 0x31303055;  // "U001", 0 to 1 V
inline constexpr uint32_t RangeUni5V = 0x35303055;  // "U005", 0 to 5 V
inline constexpr uint32_t RangeUni10V = 0x30313055; // "U010", 0 to 10 V
inline constexpr uint32_t RangeBip1V = 0x3130E142;  // ±1 V
inline constexpr uint32_t RangeBip5V = 0x3530E142;  // ±5 V
inline constexpr uint32_t RangeBip10V = 0x3031E142; // ±10 V

inline constexpr uint32_t AdcSlotCount = 8; // one calibration slot per range index
inline constexpr double CountsPerSpan = 65536.0;

struct TSimRange {
    bool Bipolar = true;
    double FullScale = 10.0;
    int Slot = 1; // calibration slot (the range index), -1 for codes without one

    double Low() const { return Bipolar ? -FullScale : 0.0; }
    double Span() const { return Bipolar ? 2.0 * FullScale : FullScale; }
    // The count of 0 V: calibration scales about it.
    double ZeroCount() const { return Bipolar ? CountsPerSpan / 2.0 : 0.0; }
    double VoltsToCount(double volts) const { return (volts - Low()) / Span() * CountsPerSpan; }
    double CountToVolts(double count) const { return Low() + count * Span() / CountsPerSpan; }
};

std::optional<TSimRange> RangeFromIndex(uint32_t index);
std::optional<TSimRange> RangeFromCode(uint32_t code);
// ADC_SetRange takes either form: 0-7 is an index, anything else must be a known code.
std::optional<TSimRange> AdcRangeFromArgument(uint32_t argument);
// The four output ranges a DAC can be set to.
bool IsDacRangeCode(uint32_t code);

} // namespace KorvexSim
