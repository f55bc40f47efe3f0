// The number formats of the tests' logs.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <span>

// The user's regional decimal separator; ReadRegionalSettings sets it once at program start.
extern QChar DecimalSeparator;
void ReadRegionalSettings();

// Fixed-point text with `decimals` decimals, padded so that values from -99.9 to 99.9 line up.
// Not-a-number and infinities read "NAN", "INF" and "-INF", right-aligned in the same width.
QString FormatFixedAligned(int32_t decimals, float value);
// Shortest text with at most 15 significant digits (scientific below 1e-5 or from 1e15).
// Not-a-number and infinities read "NAN", "INF" and "-INF".
QString FormatGeneral(double value);
// Offset rounded to thousandths with an explicit sign ("±0" for exactly 0).
QString FormatSignedOffset(double value);
// Ascending, in place.
void SortCounts(std::span<uint16_t> counts);
