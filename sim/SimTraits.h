// The analog errors of one board, drawn once per connection from its seed and then fixed:
// what makes calibration meaningful, and where the analog faults take effect.
#pragma once

#include "SimHostName.h"
#include "SimRanges.h"

#include "devicelib/KorvexCodes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace KorvexSim {

struct TSimAnalogTraits {
    double RefVolts = 0.9; // internal reference
    double GndVolts = 0.0; // internal ground
    // Raw ADC gain and offset (volts) per calibration slot; codes without a slot use "Other".
    std::array<double, RangeIndexCount> AdcGain{};
    std::array<double, RangeIndexCount> AdcOffsetVolts{};
    double AdcGainOther = 1.0;
    double AdcOffsetOther = 0.0;
    std::vector<double> InputOffsetVolts; // per channel, before the ADC gain
    std::vector<double> LadderError;      // per channel, relative error of the jig's ladder tap
    double SourceError = 0.0;             // relative error of the jig's 10 V source
    std::array<double, DacCount> DacGain{};
    std::array<double, DacCount> DacOffsetCounts{};
    uint8_t DacDeadMask = 0;
};

TSimAnalogTraits DrawAnalogTraits(const TSimHostConfig& config, uint64_t seed);

} // namespace KorvexSim
