#include "RangeText.h"

QString RangeText(uint8_t rangeIndex)
{
    // Bit 0: bipolar; bit 1 clear: full scale x2; bit 2 clear: x5.
    QString text = (rangeIndex & 1) != 0 ? QStringLiteral(" \u00B1") : QStringLiteral("0-");
    int fullScale = 1;
    if ((rangeIndex & 2) == 0)
        fullScale *= 2;
    if ((rangeIndex & 4) == 0)
        fullScale *= 5;
    text += QString::number(fullScale);
    if (fullScale < 10)
        text.prepend(QLatin1Char(' '));
    return text;
}
