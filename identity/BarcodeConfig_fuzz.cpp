// libFuzzer target for the model-string grammar: anything a scanner, a paste or a stray byte
// can put in front of ParseBarcodeString. Besides crashes and sanitizer reports, it stops on a
// broken promise of the grammar (abort with a message).
#include "identity/BarcodeConfig.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool holds, const char* promise)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

bool SameConfig(const TBarcodeConfig& a, const TBarcodeConfig& b)
{
    return a.HasDacs == b.HasDacs && a.AdcResolution == b.AdcResolution && a.SubmuxCount == b.SubmuxCount
        && a.DacRangeCode == b.DacRangeCode;
}

void Check(const QString& model)
{
    const QString untouched = QStringLiteral("untouched");
    TBarcodeConfig config;
    config.AdcResolution = 99;
    config.DacRangeCode = QStringLiteral("stale");
    QString error = untouched;
    const bool ok = ParseBarcodeString(model, config, error);

    if (ok) {
        Require(error == untouched, "a success leaves the error text alone");
        Require(config.AdcResolution != 0, "a success has a resolution");
        Require(config.HasDacs || config.DacRangeCode.isEmpty(), "no DAC range code without DACs");
        QStringView s = TrimBlanks(model);
        if (s.startsWith(QLatin1StringView(ScannerPrefix)))
            s = s.sliced(7);
        Require(s.size() >= 7 && s.first(7).compare(u"korvex-", Qt::CaseInsensitive) == 0,
                "a success starts with the family prefix");
    } else {
        Require(error != untouched, "a failure replaces the error text");
        static const char* const Starts[] = {
            "Failed to find Korvex- at start of model [",
            "Failed to get enough model components [",
            "Failed to parse ADC Resolution [",
            "Failed to find channel count [",
            "Channel count out of range [",
        };
        bool known = false;
        for (const char* start : Starts)
            known = known || error.startsWith(QLatin1StringView(start));
        Require(known, "a failure gives one of the grammar's messages");
    }

    // Blanks around the text change nothing: the grammar trims them first.
    TBarcodeConfig padded;
    QString paddedError = error;
    const bool paddedOk
        = ParseBarcodeString(QStringLiteral(" \t") + model + QStringLiteral("\r\n"), padded, paddedError);
    Require(paddedOk == ok, "blanks around the text keep the outcome");
    Require(paddedError == error, "blanks around the text keep the message");
    Require(!ok || SameConfig(padded, config), "blanks around the text keep the options");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    // As the 8-bit field holds it (every byte one character), and as UTF-16 units, which
    // brings in lone surrogates and characters far from ASCII.
    Check(QString::fromLatin1(bytes, static_cast<qsizetype>(size)));
    Check(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, units.size() * sizeof(QChar)); // the input need not be aligned
    Check(units);
    return 0;
}
