/*
 * Keeps a range code, a count and a calibration for each output and works out volts only when the
 * outputs are read. Setters check their arguments before they store anything, so a refused call
 * leaves the channels as they were. Because no voltage is cached, a new range, calibration or
 * trait also changes what an already written count gives.
 */
#include "SimDac.h"

#include "SimRanges.h"
#include "SimStatus.h"

#include <algorithm>
#include <cmath>

namespace KorvexSim {

namespace {

// -1 stands for all outputs and passes only with allowAll. GetRange withholds it because it
// returns a single code.
bool ValidDac(int32_t dac, bool allowAll)
{
    return (allowAll && dac == -1) || (dac >= 0 && dac < DacCount);
}

// The range an output runs in; a board whose range was never recorded runs ±10 V.
TSimRange PhysicalRange(uint32_t rangeCode)
{
    return IsDacRangeCode(rangeCode) ? *RangeFromCode(rangeCode) : *RangeFromCode(RangeBip10V);
}

} // namespace

// The traits are held by reference and must outlive this object.
TSimDac::TSimDac(const TSimAnalogTraits& traits, uint32_t recordedRangeCode) : FTraits(traits)
{
    // Outputs start at 0 V.
    const auto zero = static_cast<uint16_t>(PhysicalRange(recordedRangeCode).ZeroCount());
    // The code is stored as given, even when PhysicalRange had to fall back, so GetRange returns
    // what was recorded rather than the range in effect.
    FChannels.fill(TChannel{recordedRangeCode, zero});
}

uint32_t TSimDac::RecordRange(int32_t dac, uint32_t rangeCode)
{
    if (!ValidDac(dac, true) || !IsDacRangeCode(rangeCode))
        return StatusBadArgument;
    for (int32_t i = 0; i < DacCount; ++i)
        if (dac == -1 || dac == i)
            FChannels[static_cast<size_t>(i)].RangeCode = rangeCode;
    return StatusOk;
}

uint32_t TSimDac::GetRange(int32_t dac, uint32_t& rangeCode) const
{
    if (!ValidDac(dac, false))
        return StatusBadArgument;
    rangeCode = FChannels[static_cast<size_t>(dac)].RangeCode;
    return StatusOk;
}

uint32_t TSimDac::OutputCounts(int32_t dac, uint16_t count)
{
    if (!ValidDac(dac, true))
        return StatusBadArgument;
    for (int32_t i = 0; i < DacCount; ++i)
        if (dac == -1 || dac == i)
            FChannels[static_cast<size_t>(i)].Count = count;
    return StatusOk;
}

uint32_t TSimDac::OutputNCounts(uint32_t number, const uint16_t* counts)
{
    if (number == 0 || number > static_cast<uint32_t>(DacCount))
        return StatusBadArgument;
    for (uint32_t i = 0; i < number; ++i)
        FChannels[i].Count = counts[i];
    return StatusOk;
}

uint32_t TSimDac::SetChCal(int32_t dac, double scale, double offset)
{
    if (!ValidDac(dac, true) || !std::isfinite(scale) || !std::isfinite(offset))
        return StatusBadArgument;
    for (int32_t i = 0; i < DacCount; ++i)
        if (dac == -1 || dac == i) {
            FChannels[static_cast<size_t>(i)].Scale = scale;
            FChannels[static_cast<size_t>(i)].Offset = offset;
        }
    return StatusOk;
}

uint32_t TSimDac::SetAllCal(const double* scales, const double* offsets)
{
    // All values are checked before the first is stored, so one non-finite entry cannot leave the
    // calibration half applied.
    for (int32_t i = 0; i < DacCount; ++i)
        if (!std::isfinite(scales[i]) || !std::isfinite(offsets[i]))
            return StatusBadArgument;
    for (size_t i = 0; i < DacCount; ++i) {
        FChannels[i].Scale = scales[i];
        FChannels[i].Offset = offsets[i];
    }
    return StatusOk;
}

double TSimDac::OutputVolts(size_t dac) const
{
    // Bit n of the mask silences output n, which then reads 0 V whatever its range and count.
    if ((FTraits.DacDeadMask >> dac) & 1u)
        return 0.0;
    const TChannel& channel = FChannels[dac];
    const TSimRange range = PhysicalRange(channel.RangeCode);
    // With scale 0.5 and offset 100, count 1000 gives 0.5 x 1100 = 550. The clamp comes before the
    // gain and offset error, so calibration stays within 16 bits while the output's own error can
    // still carry it past the range.
    const double code = std::clamp(std::nearbyint(channel.Scale * (channel.Count + channel.Offset)), 0.0, 65535.0);
    const double volts = range.CountToVolts(FTraits.DacGain[dac] * code + FTraits.DacOffsetCounts[dac]);
    // The output stage saturates a little beyond the range.
    const double headroom = 0.02 * range.Span();
    // A ±10 V range spans 20 V, so its headroom is 0.4 V and the output stops at ±10.4 V.
    return std::clamp(volts, range.Low() - headroom, range.Low() + range.Span() + headroom);
}

std::array<double, DacCount> TSimDac::OutputVolts() const
{
    std::array<double, DacCount> volts{};
    for (size_t dac = 0; dac < DacCount; ++dac)
        volts[dac] = OutputVolts(dac);
    return volts;
}

} // namespace KorvexSim
