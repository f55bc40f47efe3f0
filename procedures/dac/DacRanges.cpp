/*
 * Decodes a table entry's UTF-8 text, relying on the caller's valid index.
 */
#include "DacRanges.h"

QString DacRangeText(int index)
{
    return QString::fromUtf8(DacRanges[static_cast<size_t>(index)].Text);
}
