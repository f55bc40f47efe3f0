#include "SimRanges.h"

#include <array>

namespace KorvexSim {

namespace {

struct TCodeEntry {
    uint32_t Code;
    bool Bipolar;
    double FullScale;
    int Slot;
};

// The two tag digits are read as full-scale volts; 0xBC and 0xBD add a quarter and a half.
// Codes that match a range index share its calibration slot.
constexpr std::array<TCodeEntry, 15> Codes{{
    {0x31303055, false, 1.0, 6},
    {0x32303055, false, 2.0, 4},
    {0x35303055, false, 5.0, 2},
    {0x30313055, false, 10.0, 0},
    {0x3130E142, true, 1.0, 7},
    {0x3230E142, true, 2.0, 5},
    {0x3530E142, true, 5.0, 3},
    {0x3031E142, true, 10.0, 1},
    {0x3231E142, true, 12.0, -1},
    {0x3331E142, true, 13.0, -1},
    {0x3032E142, true, 20.0, -1},
    {0x3432E142, true, 24.0, -1},
    {0x3835E142, true, 58.0, -1},
    {0xBC31E142, true, 1.25, -1},
    {0xBD32E142, true, 2.5, -1},
}};

} // namespace

std::optional<TSimRange> RangeFromIndex(uint32_t index)
{
    if (index >= AdcSlotCount)
        return std::nullopt;
    TSimRange range;
    range.Bipolar = (index & 1) != 0;
    range.FullScale = 1.0 * ((index & 2) ? 1.0 : 2.0) * ((index & 4) ? 1.0 : 5.0);
    range.Slot = static_cast<int>(index);
    return range;
}

std::optional<TSimRange> RangeFromCode(uint32_t code)
{
    for (const TCodeEntry& entry : Codes)
        if (entry.Code == code)
            return TSimRange{entry.Bipolar, entry.FullScale, entry.Slot};
    return std::nullopt;
}

std::optional<TSimRange> AdcRangeFromArgument(uint32_t argument)
{
    if (argument < AdcSlotCount)
        return RangeFromIndex(argument);
    return RangeFromCode(argument);
}

bool IsDacRangeCode(uint32_t code)
{
    return code == RangeUni5V || code == RangeBip5V || code == RangeUni10V || code == RangeBip10V;
}

} // namespace KorvexSim
