#include "SimRanges.h"

#include <array>

namespace KorvexSim {

namespace {

// The simulator's reading of a code: its third and fourth bytes are the full scale in volts,
// two digits ("01", "10", "58"), or a digit and a Latin-1 fraction (0xBC ¼, 0xBD ½). 0 when
// they are neither.
constexpr double TagFullScale(uint32_t code)
{
    const auto digit = [](uint32_t byte) { return byte >= '0' && byte <= '9' ? static_cast<int>(byte - '0') : -1; };
    const int first = digit((code >> 16) & 0xFF);
    const uint32_t second = code >> 24;
    if (first < 0)
        return 0.0;
    if (digit(second) >= 0)
        return 10.0 * first + digit(second);
    if (second == 0xBC)
        return first + 0.25;
    if (second == 0xBD)
        return first + 0.5;
    return 0.0;
}

// A code that names the range of an index shares that index's calibration slot.
constexpr int SlotOf(bool bipolar, double fullScale)
{
    for (uint32_t index = 0; index < RangeIndexCount; ++index)
        if (RangeIndexBipolar(index) == bipolar && RangeIndexFullScale(index) == fullScale)
            return static_cast<int>(index);
    return -1;
}

constexpr std::array<TSimRange, KnownRangeCodes.size()> MakeCodeRanges()
{
    std::array<TSimRange, KnownRangeCodes.size()> ranges{};
    for (size_t i = 0; i < KnownRangeCodes.size(); ++i) {
        const TRangeCode& known = KnownRangeCodes[i];
        const double fullScale = TagFullScale(known.Code);
        ranges[i] = TSimRange{known.Bipolar, fullScale, SlotOf(known.Bipolar, fullScale)};
    }
    return ranges;
}

// In the order of KnownRangeCodes.
constexpr std::array<TSimRange, KnownRangeCodes.size()> CodeRanges = MakeCodeRanges();

constexpr bool EveryCodeHasAFullScale()
{
    for (const TSimRange& range : CodeRanges)
        if (!(range.FullScale > 0.0))
            return false;
    return true;
}
static_assert(EveryCodeHasAFullScale(), "a known range code whose full scale the simulator cannot read");

} // namespace

std::optional<TSimRange> RangeFromIndex(uint32_t index)
{
    if (index >= RangeIndexCount)
        return std::nullopt;
    return TSimRange{RangeIndexBipolar(index), RangeIndexFullScale(index), static_cast<int>(index)};
}

std::optional<TSimRange> RangeFromCode(uint32_t code)
{
    const TRangeCode* known = FindRangeCode(code);
    if (!known)
        return std::nullopt;
    return CodeRanges[static_cast<size_t>(known - KnownRangeCodes.data())];
}

std::optional<TSimRange> AdcRangeFromArgument(uint32_t argument)
{
    if (argument < RangeIndexCount)
        return RangeFromIndex(argument);
    return RangeFromCode(argument);
}

bool IsDacRangeCode(uint32_t code)
{
    return code == RangeUni5V || code == RangeBip5V || code == RangeUni10V || code == RangeBip10V;
}

} // namespace KorvexSim
