#include "NumberFormats.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

QChar DecimalSeparator = QLatin1Char('.');

void ReadRegionalSettings()
{
    const QString point = QLocale::system().decimalPoint();
    DecimalSeparator = point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

namespace {

// A non-negative decimal: Digits[0] stands at 10^Exponent, each further digit one place lower.
// No digits (or only zeros) is zero.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
};

// The magnitude reduced to 18 significant digits, ties to the even neighbour. Every float
// and double is an exact binary fraction, so this is the one rounding the logs' numbers
// see before they are cut to their own precision.
TDecimal Decimal18(double magnitude)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
    const std::string text(buf, res.ptr); // d.ddddddddddddddddde±XX
    TDecimal dec;
    const auto e = text.find('e');
    dec.Digits = text.substr(0, 1) + text.substr(2, e - 2);
    dec.Exponent = std::stoi(text.substr(e + 1));
    return dec;
}

// Keeps the first `keep` digits and rounds up (away from zero) when the first dropped digit
// is 5 or more. keep may be 0 or negative: the rounding unit then lies above the first digit.
void CutDigits(TDecimal& dec, int keep)
{
    if (keep >= static_cast<int>(dec.Digits.size()))
        return;
    const bool up = keep >= 0 && dec.Digits[keep] >= '5';
    if (keep <= 0) {
        // Everything is dropped; a carry becomes a single 1 in the lowest kept place.
        dec.Exponent += -keep + 1;
        dec.Digits = up ? "1" : "";
        return;
    }
    dec.Digits.resize(keep);
    if (!up)
        return;
    int i = keep - 1;
    while (i >= 0 && dec.Digits[i] == '9')
        dec.Digits[i--] = '0';
    if (i >= 0) {
        ++dec.Digits[i];
    } else {
        dec.Digits.insert(dec.Digits.begin(), '1');
        ++dec.Exponent;
    }
}

bool IsZero(const TDecimal& dec)
{
    return std::all_of(dec.Digits.begin(), dec.Digits.end(), [](char c) { return c == '0'; });
}

// The digit at the place 10^place (0 where the decimal has no digit).
char DigitAt(const TDecimal& dec, int place)
{
    const int i = dec.Exponent - place;
    return i >= 0 && i < static_cast<int>(dec.Digits.size()) ? dec.Digits[i] : '0';
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Widest decimals accepted; far beyond the 18 significant digits any value carries.
constexpr int MaxDecimals = 64;

} // namespace

QString FormatFixedAligned(int32_t decimals, float value)
{
    const int d = std::clamp<int32_t>(decimals, 0, MaxDecimals);
    if (!std::isfinite(value))
        return NonFiniteText(value).rightJustified(d + 4, QLatin1Char(' '));

    const bool negative = value < 0;
    TDecimal dec = Decimal18(std::fabs(static_cast<double>(value)));
    CutDigits(dec, dec.Exponent + d + 1);

    QString text;
    if (negative && !IsZero(dec))
        text += QLatin1Char('-');
    for (int place = std::max(dec.Exponent, 0); place >= 0; --place)
        text += QLatin1Char(DigitAt(dec, place));
    if (d > 0) {
        text += DecimalSeparator;
        for (int place = -1; place >= -d; --place)
            text += QLatin1Char(DigitAt(dec, place));
    }

    // Width of one integer digit (and the sign of a negative value): such a text gets one
    // more space, so one- and two-digit values share a column.
    const int oneDigitWidth = negative ? d + 3 : d + 2;
    if (text.size() == oneDigitWidth)
        text.prepend(QLatin1Char(' '));
    if (!negative)
        text.prepend(QLatin1Char(' '));
    return text;
}

QString FormatGeneral(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);

    TDecimal dec = Decimal18(std::fabs(value));
    CutDigits(dec, 15);
    while (!dec.Digits.empty() && dec.Digits.back() == '0')
        dec.Digits.pop_back();
    if (dec.Digits.empty())
        return QStringLiteral("0"); // also for -0: it is not negative

    QString text;
    if (value < 0)
        text += QLatin1Char('-');
    const int x = dec.Exponent;
    const int count = static_cast<int>(dec.Digits.size());
    if (x < -5 || x >= 15) {
        text += QLatin1Char(dec.Digits[0]);
        if (count > 1) {
            text += DecimalSeparator;
            text += QString::fromLatin1(dec.Digits.data() + 1, count - 1);
        }
        text += QLatin1Char('E');
        text += QString::number(x); // a sign only when negative
        return text;
    }
    for (int place = std::max(x, 0); place >= 0; --place)
        text += QLatin1Char(DigitAt(dec, place));
    const int lowest = x - count + 1; // place of the last significant digit
    if (lowest < 0) {
        text += DecimalSeparator;
        for (int place = -1; place >= lowest; --place)
            text += QLatin1Char(DigitAt(dec, place));
    }
    return text;
}

QString FormatSignedOffset(double value)
{
    if (value == 0)
        return QStringLiteral("\u00B10");
    if (std::isnan(value))
        return NonFiniteText(value);
    if (std::isinf(value))
        return value < 0 ? NonFiniteText(value) : QStringLiteral("+INF");

    // Thousandths, halves to even (the default rounding mode); a value too large to scale
    // has no thousandths to round.
    const double scaled = value * 1000.0;
    const double v = std::isfinite(scaled) ? std::nearbyint(scaled) * 0.001 : value;
    const QString text = FormatGeneral(v);
    return v < 0 ? text : QLatin1Char('+') + text;
}

void SortCounts(std::span<uint16_t> counts)
{
    const size_t n = counts.size();
    if (n < 2)
        return;
    for (size_t k = n - 1; k-- > 0;) {
        for (size_t i = 0; i <= k; ++i) {
            if (counts[i] > counts[i + 1])
                std::swap(counts[i], counts[i + 1]);
        }
    }
}
