// The four output ranges the operator can choose for a DAC, in the order the range dialog shows
// them: the index is a row's item index and an all-DACs button's Tag.
#pragma once

#include "devicelib/KorvexCodes.h"

#include <QString>

#include <array>
#include <cstdint>

struct TDacRange {
    const char* Text; // UTF-8
    uint32_t Code;    // as DAC_RecordRange and DAC_GetRange speak it
};

inline constexpr std::array<TDacRange, 4> DacRanges = {{
    {"0-5 V", RangeUni5V},
    {"\u00B15 V", RangeBip5V},
    {"0-10 V", RangeUni10V},
    {"\u00B110 V", RangeBip10V},
}};

// The range every row of the dialog shows when it opens (±10 V), and the one the customer
// option records on all DACs (0-5 V).
inline constexpr int DacRangePreset = 3;
inline constexpr int DacRangeHalvecor = 0;

constexpr bool IsDacRangeIndex(int index)
{
    return index >= 0 && index < static_cast<int>(DacRanges.size());
}

// The entry's text; index must be a DAC range index.
QString DacRangeText(int index);
