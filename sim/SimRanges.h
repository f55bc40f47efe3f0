// How the simulator reads the board's ranges: range indexes 0-7 and the range codes of
// devicelib/KorvexCodes.h, each as a polarity, a full scale and a calibration slot.
#pragma once

#include "devicelib/KorvexCodes.h"

#include <cstdint>
#include <optional>

namespace KorvexSim {

inline constexpr double CountsPerSpan = 65536.0;

struct TSimRange {
    bool Bipolar = true;
    double FullScale = 10.0;
    int Slot = 1; // calibration slot: one per range index, -1 for codes that name no index's range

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
