/*
 * Checks RangeText over all 256 values of its argument: the first eight against a table, the
 * others against the entry of their low three bits.
 */
#include "station/RangeText.h"

#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

const char* const RangeTexts[8] = {
    "0-10", " \u00B110", " 0-5", "  \u00B15", " 0-2", "  \u00B12", " 0-1", "  \u00B11",
};

TEST(RangeTextTest, EveryIndexGivesItsFourCharacterText)
{
    for (int index = 0; index < 8; ++index) {
        const QString text = RangeText(static_cast<uint8_t>(index));
        EXPECT_EQ(text, QString::fromUtf8(RangeTexts[index])) << "index " << index;
        // Counts UTF-16 units, so ± is one here although it takes two bytes in UTF-8.
        EXPECT_EQ(text.size(), 4) << "index " << index;
    }
}

TEST(RangeTextTest, BitsAboveBitTwoAreIgnored)
{
    for (int index = 8; index < 256; ++index)
        EXPECT_EQ(RangeText(static_cast<uint8_t>(index)), QString::fromUtf8(RangeTexts[index & 7]))
            << "index " << index;
}

} // namespace
