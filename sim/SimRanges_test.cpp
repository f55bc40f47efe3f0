// The simulator's reading of the ranges: the full scale of every known code, the calibration slot
// a code shares with the range index of the same range, and what is refused.
#include "SimRanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace KorvexSim;

namespace {

TEST(Ranges, EveryKnownCodeReadsItsTagAsFullScale)
{
    std::vector<double> unipolar;
    std::vector<double> bipolar;
    for (const TRangeCode& known : KnownRangeCodes) {
        // Shown in hex, the code's separate bytes can be read in a failure message.
        SCOPED_TRACE(testing::Message() << std::hex << known.Code);
        const auto range = RangeFromCode(known.Code);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->Bipolar, known.Bipolar);
        (range->Bipolar ? bipolar : unipolar).push_back(range->FullScale);
    }
    // Sorting frees the test from the order of KnownRangeCodes.
    std::sort(unipolar.begin(), unipolar.end());
    std::sort(bipolar.begin(), bipolar.end());
    // Exact equality works because each of these values is exact in binary. Comparing whole lists
    // also catches a code that was added, dropped or doubled.
    EXPECT_EQ(unipolar, (std::vector<double>{1.0, 2.0, 5.0, 10.0}));
    EXPECT_EQ(bipolar, (std::vector<double>{1.0, 1.25, 2.0, 2.5, 5.0, 10.0, 12.0, 13.0, 20.0, 24.0, 58.0}));
}

TEST(Ranges, EachIndexSharesItsSlotWithTheOneCodeOfTheSameRange)
{
    for (uint32_t index = 0; index < RangeIndexCount; ++index) {
        SCOPED_TRACE(index);
        const auto byIndex = RangeFromIndex(index);
        ASSERT_TRUE(byIndex.has_value());
        EXPECT_EQ(byIndex->Slot, static_cast<int>(index));
        // Counts the codes that land in this index's slot; codes with slot -1 never match.
        int sharing = 0;
        for (const TRangeCode& known : KnownRangeCodes) {
            const TSimRange byCode = *RangeFromCode(known.Code);
            if (byCode.Slot != byIndex->Slot)
                continue;
            ++sharing;
            EXPECT_EQ(byCode.Low(), byIndex->Low());
            EXPECT_EQ(byCode.Span(), byIndex->Span());
        }
        // Zero would mean that no code reaches this calibration slot, two that a pair of codes
        // share one polarity and full scale.
        EXPECT_EQ(sharing, 1);
    }
    EXPECT_EQ(RangeFromCode(RangeBip1V)->Slot, 7);
    EXPECT_EQ(RangeFromCode(RangeUni10V)->Slot, 0);
}

TEST(Ranges, UnknownArgumentsAreRefused)
{
    EXPECT_FALSE(RangeFromIndex(RangeIndexCount).has_value());
    EXPECT_FALSE(RangeFromCode(0).has_value());
    // A number next to a known code must not be taken for that code.
    EXPECT_FALSE(RangeFromCode(RangeUni1V + 1).has_value());
    EXPECT_FALSE(AdcRangeFromArgument(RangeIndexCount).has_value()) << "past the indexes, and not a code";
    EXPECT_EQ(AdcRangeFromArgument(3)->Slot, 3);
    // A code is far above the indexes, so this argument goes through the code lookup, while 3
    // above goes through the index lookup.
    EXPECT_EQ(AdcRangeFromArgument(RangeBip5V)->FullScale, 5.0);
}

} // namespace
