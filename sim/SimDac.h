// The four DAC outputs. Each runs in the range recorded for it (DAC_RecordRange): counts map to
// volts over that range, through the DAC's calibration (scale, offset) and its own gain and
// offset error. The calibration works as count' = scale x (count + offset), which is the form
// that D/A Calibrate's formulae solve.
#pragma once

#include "SimTraits.h"

#include "devicelib/KorvexCodes.h"

#include <array>
#include <cstdint>

namespace KorvexSim {

class TSimDac {
public:
    TSimDac(const TSimAnalogTraits& traits, uint32_t recordedRangeCode);

    uint32_t RecordRange(int32_t dac, uint32_t rangeCode);
    uint32_t GetRange(int32_t dac, uint32_t& rangeCode) const;
    uint32_t OutputCounts(int32_t dac, uint16_t count);
    uint32_t OutputNCounts(uint32_t number, const uint16_t* counts);
    uint32_t SetChCal(int32_t dac, double scale, double offset);
    uint32_t SetAllCal(const double* scales, const double* offsets);

    std::array<double, DacCount> OutputVolts() const;

private:
    struct TChannel {
        uint32_t RangeCode;
        uint16_t Count;
        double Scale = 1.0;
        double Offset = 0.0;
    };

    double OutputVolts(size_t dac) const;

    const TSimAnalogTraits& FTraits;
    std::array<TChannel, DacCount> FChannels;
};

} // namespace KorvexSim
