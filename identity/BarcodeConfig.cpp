#include "BarcodeConfig.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// ASCII letters only: a Unicode fold would let, say, the Kelvin sign pass for a K.
bool StartsWithAsciiNoCase(QStringView text, QStringView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i].unicode()) != AsciiLower(prefix[i].unicode()))
            return false;
    return true;
}

// An optional sign and ASCII decimal digits, nothing else. Magnitudes are held at 10^12: every
// caller treats anything that large as out of range, and the sum cannot overflow.
std::optional<int64_t> ReadSignedDecimal(QStringView text)
{
    constexpr int64_t Cap = 1'000'000'000'000;
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min<int64_t>(value * 10 + (c - u'0'), Cap);
    }
    return negative ? -value : value;
}

QString Bracketed(const char* text, QStringView quoted)
{
    return QString::fromLatin1(text) + u'[' + quoted.toString() + u']';
}

} // namespace

QStringView TrimTrailingBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return text.first(end);
}

QStringView TrimBlanks(QStringView text)
{
    text = TrimTrailingBlanks(text);
    qsizetype start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    return text.sliced(start);
}

bool ParseBarcodeString(const QString& modelStr, TBarcodeConfig& config, QString& errorStr)
{
    config = TBarcodeConfig{};

    QStringView s = TrimBlanks(modelStr);
    const QLatin1StringView prefix(ScannerPrefix);
    if (s.startsWith(prefix))
        s = s.sliced(prefix.size()); // not trimmed again

    if (!StartsWithAsciiNoCase(s, u"Korvex-")) {
        errorStr = Bracketed("Failed to find Korvex- at start of model ", s)
            + QStringLiteral("\r\nDid you scan the square 2D barcode?");
        return false;
    }
    const QStringView r = s.sliced(7);

    // Empty pieces count, but an empty rest has no pieces at all.
    const QList<QStringView> components = r.isEmpty() ? QList<QStringView>{} : r.split(u'-');
    if (components.size() < 2) {
        errorStr = Bracketed("Failed to get enough model components ", r);
        return false;
    }

    const QStringView c1 = components[0];
    config.HasDacs = !c1.isEmpty() && (c1[0] == u'O' || c1[0] == u'o');
    const QStringView afterO = c1.sliced(config.HasDacs ? 1 : 0);
    const QStringView t = afterO.first(std::min<qsizetype>(2, afterO.size()));
    config.AdcResolution = static_cast<int32_t>(ReadSignedDecimal(t).value_or(0));
    if (config.AdcResolution == 0) {
        errorStr = Bracketed("Failed to parse ADC Resolution ", t);
        return false;
    }

    QString c2;
    c2.reserve(components[1].size());
    for (QChar c : components[1])
        c2.append(QChar(AsciiLower(c.unicode())));
    if (c2.endsWith(u'a') || c2.endsWith(u'e') || c2.endsWith(u'f'))
        c2.chop(1);
    // A count that is not there at all (the component empty, or only the variant letter) gives
    // the board no submux count to trust.
    if (c2.isEmpty()) {
        errorStr = Bracketed("Failed to find channel count ", components[1]);
        return false;
    }
    if (c2.endsWith(u'm')) {
        config.SubmuxCount = 1;
    } else {
        const int64_t n = ReadSignedDecimal(c2).value_or(0);
        const int64_t submuxes = n == 16 ? 0 : n / 32;
        if (submuxes < 0 || submuxes > 255) {
            errorStr = Bracketed("Channel count out of range ", components[1]);
            return false;
        }
        config.SubmuxCount = static_cast<uint8_t>(submuxes);
    }

    if (config.HasDacs && components.size() >= 3)
        config.DacRangeCode = components[2].toString();
    return true;
}
