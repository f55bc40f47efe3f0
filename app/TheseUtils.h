// Small helpers shared by the window and the tests' logs: number formats and child lookups.
#pragma once

#include <QChar>
#include <QFont>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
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

// The point size UseSystemFont derives from a system message font height (negative = pixels).
int SystemFontSize(int messageFontHeight);
// Gives the font the system's message font face and size.
void UseSystemFont(QFont& font);

// The system's message font as the platform reports it: face and height (negative = pixels).
struct TMessageFont {
    QString Face;
    int Height = 0;
};
// Empty when the platform gives no usable message font.
std::optional<TMessageFont> SystemMessageFont();
// UseSystemFont's work on a given message font; without one the face becomes "Tahoma" and
// the size stays what the font had.
void ApplyMessageFont(QFont& font, const std::optional<TMessageFont>& messageFont);

// First direct child whose objectName ends with suffix (letter case ignored), or null.
QWidget* FindChildByNameSuffix(const QWidget* parent, const QString& suffix);
// First direct child whose class is exactly cls (not derived from it), or null.
QWidget* FindChildOfClass(const QWidget* parent, const QMetaObject& cls);
