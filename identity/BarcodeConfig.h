// The model-string grammar: what a board's model string, as its square 2D barcode carries it
// («Korvex-O16-128A»), says about the board.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The options decoded from a model string.
struct TBarcodeConfig {
    bool HasDacs = false;      // the first component starts with O (either case)
    int32_t AdcResolution = 0; // never 0 after a successful parse
    uint8_t SubmuxCount = 0;   // 0 for 16 channels, 1 for an "m" board, else channels / 32
    QString DacRangeCode;      // the third component as it stands, on boards with DACs only
};

// The scanner's prefix that the grammar skips; the board still receives it.
inline constexpr char ScannerPrefix[] = "\\000027";

// Decodes modelStr. True with config filled when it satisfies the grammar (errorStr untouched);
// false with errorStr replaced by the reason (config then means nothing).
bool ParseBarcodeString(const QString& modelStr, TBarcodeConfig& config, QString& errorStr);

// The text without the leading and trailing characters of code 32 or less (blanks and control
// characters); other whitespace, such as a no-break space, stays.
QStringView TrimBlanks(QStringView text);
// The same at the end only.
QStringView TrimTrailingBlanks(QStringView text);
