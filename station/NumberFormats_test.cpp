#include "station/NumberFormats.h"

#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Every number format is checked with both separators the station meets in the field.
class WithSeparator : public testing::TestWithParam<QChar> {
protected:
    void SetUp() override
    {
        FSaved = DecimalSeparator;
        DecimalSeparator = GetParam();
    }
    void TearDown() override { DecimalSeparator = FSaved; }

    // The expected text written with "." becomes the text with the separator under test.
    static QString Localised(const char* withPoint)
    {
        return QString::fromUtf8(withPoint).replace(QLatin1Char('.'), GetParam());
    }

private:
    QChar FSaved;
};

std::string SeparatorName(const testing::TestParamInfo<QChar>& info)
{
    return info.param == QLatin1Char('.') ? "Point" : "Comma";
}

// --- FormatFixedAligned --------------------------------------------------------------------

struct TFixedCase {
    int32_t Decimals;
    float Value;
    const char* Expected;
};

const TFixedCase FixedCases[] = {
    // Alignment: the separators of one- and two-digit values of either sign share a column.
    {3, 1.5f, "  1.500"},
    {3, 12.25f, " 12.250"},
    {3, -1.5f, " -1.500"},
    {3, -12.25f, "-12.250"},
    {3, 123.5f, " 123.500"},
    {3, -123.5f, "-123.500"},
    // A tie at the cut rounds away from zero.
    {2, 0.125f, "  0.13"},
    {2, -0.125f, " -0.13"},
    // A negative value that rounds to zero has no sign, and its width is judged by the value.
    {3, -0.0001f, "0.000"},
    {2, -0.004f, "0.00"},
    // Negative zero is not negative.
    {2, -0.0f, "  0.00"},
    {2, 0.0f, "  0.00"},
    // Single precision: only the digits the float holds.
    {6, 0.0114f, "  0.011400"},
    // A carry into a new integer digit widens the text; the padding follows the new width.
    {2, 9.996f, " 10.00"},
    {2, -9.996f, "-10.00"},
    // 64.00000762939453125 is exact; its 19th digit is a tie at the 18th, which goes to the
    // even neighbour (…312), where rounding only once, half up, would give …313.
    {16, 8388609.0f / 131072.0f, " 64.0000076293945312"},
    // The same tie with an odd 18th digit goes up.
    {16, 8388611.0f / 131072.0f, " 64.0000228881835938"},
    // Beyond 18 significant digits only zeros: the largest float is …859811704… exactly.
    {2, std::numeric_limits<float>::max(), " 340282346638528860000000000000000000000.00"},
    {3, 1e10f, " 10000000000.000"},
    {6, std::numeric_limits<float>::denorm_min(), "  0.000000"},
};

using FormatFixedAlignedTest = WithSeparator;

TEST_P(FormatFixedAlignedTest, MatchesTable)
{
    for (const TFixedCase& c : FixedCases) {
        EXPECT_EQ(FormatFixedAligned(c.Decimals, c.Value), Localised(c.Expected))
            << "decimals " << c.Decimals << ", value " << c.Value;
    }
}

TEST_P(FormatFixedAlignedTest, NonFiniteValuesGiveAClearTextInTheColumn)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(FormatFixedAligned(3, std::numeric_limits<float>::quiet_NaN()), QStringLiteral("    NAN"));
    EXPECT_EQ(FormatFixedAligned(3, inf), QStringLiteral("    INF"));
    EXPECT_EQ(FormatFixedAligned(3, -inf), QStringLiteral("   -INF"));
}

INSTANTIATE_TEST_SUITE_P(Separators, FormatFixedAlignedTest,
                         testing::Values(QChar(QLatin1Char('.')), QChar(QLatin1Char(','))), SeparatorName);

// --- FormatGeneral --------------------------------------------------------------------------

struct TGeneralCase {
    double Value;
    const char* Expected;
};

const TGeneralCase GeneralCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {1.0, "1"},
    {-2.0, "-2"},
    {100.0, "100"},
    {1234.5, "1234.5"},
    {0.1, "0.1"},
    {0.1 + 0.2, "0.3"}, // binary noise is below 15 digits
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {-0.000012345, "-0.000012345"},
    // Fixed down to 1e-5, scientific below; the exponent has a sign only when negative.
    {1e-5, "0.00001"},
    {9.99e-6, "9.99E-6"},
    {1e-6, "1E-6"},
    {-1.25e-7, "-1.25E-7"},
    {9.999999999999999e-6, "0.00001"}, // rounds up to the boundary at 15 digits
    // Fixed up to 15 integer digits, scientific from 1e15.
    {1e14, "100000000000000"},
    {999999999999999.0, "999999999999999"},
    {123456789012345.6, "123456789012346"},
    {999999999999999.9, "1E15"},
    {1e15, "1E15"},
    {1.5e20, "1.5E20"},
    {-2.5e300, "-2.5E300"},
    {5e-324, "4.94065645841247E-324"},
};

using FormatGeneralTest = WithSeparator;

TEST_P(FormatGeneralTest, MatchesTable)
{
    for (const TGeneralCase& c : GeneralCases)
        EXPECT_EQ(FormatGeneral(c.Value), Localised(c.Expected)) << "value " << c.Value;
}

TEST_P(FormatGeneralTest, NonFiniteValuesGiveAClearText)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatGeneral(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(FormatGeneral(inf), QStringLiteral("INF"));
    EXPECT_EQ(FormatGeneral(-inf), QStringLiteral("-INF"));
}

INSTANTIATE_TEST_SUITE_P(Separators, FormatGeneralTest,
                         testing::Values(QChar(QLatin1Char('.')), QChar(QLatin1Char(','))), SeparatorName);

// --- FormatSignedOffset ---------------------------------------------------------------------

const TGeneralCase OffsetCases[] = {
    {0.0, "\u00B10"},
    {-0.0, "\u00B10"},
    // Nonzero values that round to zero read +0, whichever their sign.
    {0.0004, "+0"},
    {-0.0004, "+0"},
    // Halves go to the even thousandth.
    {0.0625, "+0.062"},
    {-0.0625, "-0.062"},
    {0.1875, "+0.188"},
    {1.5, "+1.5"},
    {-2.0, "-2"},
    {12.3456, "+12.346"},
    {-12.3456, "-12.346"},
    {1e20, "+1E20"},
    // Too large to scale by 1000: still the value, not an overflow.
    {1e306, "+1E306"},
};

using FormatSignedOffsetTest = WithSeparator;

TEST_P(FormatSignedOffsetTest, MatchesTable)
{
    for (const TGeneralCase& c : OffsetCases)
        EXPECT_EQ(FormatSignedOffset(c.Value), Localised(c.Expected)) << "value " << c.Value;
}

TEST_P(FormatSignedOffsetTest, NonFiniteValuesGiveAClearText)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatSignedOffset(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(FormatSignedOffset(inf), QStringLiteral("+INF"));
    EXPECT_EQ(FormatSignedOffset(-inf), QStringLiteral("-INF"));
}

INSTANTIATE_TEST_SUITE_P(Separators, FormatSignedOffsetTest,
                         testing::Values(QChar(QLatin1Char('.')), QChar(QLatin1Char(','))), SeparatorName);

// --- SortCounts -----------------------------------------------------------------------------

TEST(SortCountsTest, SortsTheWholeSequenceAscendingAsUnsigned)
{
    struct TCase {
        std::vector<uint16_t> Input;
        std::vector<uint16_t> Expected;
    };
    const TCase cases[] = {
        {{5, 3, 65535, 0, 3}, {0, 3, 3, 5, 65535}},
        {{}, {}},
        {{42}, {42}},
        {{2, 1}, {1, 2}},
        // Counts from 32768 up are negative as signed 16-bit numbers; they must sort last.
        {{65535, 32768, 1, 32767, 0}, {0, 1, 32767, 32768, 65535}},
        // Reversed: the smallest has to travel from the last place to the first.
        {{6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}},
        {{1, 1, 2, 2}, {1, 1, 2, 2}},
    };
    for (const TCase& c : cases) {
        std::vector<uint16_t> counts = c.Input;
        SortCounts(counts);
        EXPECT_EQ(counts, c.Expected) << "input of " << c.Input.size() << " counts";
    }
}

} // namespace
