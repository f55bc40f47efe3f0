/*
 * Gives the analog-input tests identity range calibrations, a reading buffer filled with NaN, and
 * two conversions of a reading that stay defined for any double. The functions keep no state and
 * do not call one another.
 */
#include "AdcVocabulary.h"

#include <algorithm>
#include <cmath>
#include <limits>

uint32_t ResetAdcRangeCals(const TBoard& board)
{
    uint32_t first = 0;
    for (uint32_t k = 0; k < RangeIndexCount; ++k) {
        const uint32_t status = board.Drv.ADC_SetRangeCal(board.DeviceHandle, k, 1.0, 0.0);
        // Statuses 0, 9, 7 in turn leave 9 here, and the slots after the failing one are still
        // written.
        if (first == 0)
            first = status;
    }
    return first;
}

uint16_t VoltsToCounts(uint32_t rangeCode, double volts)
{
    double v = volts;
    if ((rangeCode & 2) == 0)
        v /= 2;
    if ((rangeCode & 4) == 0)
        v /= 5;
    const double counts = std::nearbyint(v * 65536); // default rounding: halves to even
    // Tested before the clamp, because std::clamp lets NaN through and the cast to int64_t would
    // then be undefined.
    if (!std::isfinite(counts))
        return 0;
    // Keep the conversion defined for any reading; only the low 16 bits are shown.
    const double bounded = std::clamp(counts, -9.0e15, 9.0e15);
    return static_cast<uint16_t>(static_cast<int64_t>(bounded) & 0xFFFF);
}

std::vector<double> NewReadingBuffer(const TBoard& board)
{
    return std::vector<double>(static_cast<size_t>(std::max(board.ChannelCount, MaxChannelCount)),
                               std::numeric_limits<double>::quiet_NaN());
}

float NarrowReading(double volts)
{
    constexpr double Largest = std::numeric_limits<float>::max();
    if (volts > Largest)
        return std::numeric_limits<float>::infinity();
    if (volts < -Largest)
        return -std::numeric_limits<float>::infinity();
    // NaN fails both comparisons above and reaches this cast, which keeps it NaN.
    return static_cast<float>(volts);
}
