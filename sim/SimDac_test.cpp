// The DAC outputs: ranges recorded and read back, counts to volts by range, the calibration
// form, and the dead-output fault.
#include "SimDac.h"

#include "SimRanges.h"
#include "SimStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace KorvexSim;

namespace {

// With unit gain and no offset error, the expected volts follow from the range and the calibration
// alone.
TSimAnalogTraits ExactDacs()
{
    TSimAnalogTraits traits;
    traits.DacGain.fill(1.0);
    traits.DacOffsetCounts.fill(0.0);
    return traits;
}

TEST(Dac, CountsMapToVoltsOverTheRecordedRange)
{
    struct TCase {
        uint32_t Range;
        uint16_t Count;
        double Volts;
    };
    // The span is divided by 65536, so the top count ends one step short of full scale: 65535 on 0
    // to 5 V gives about 4.99992 V. Count 32768 is half the span, which is 2.5 V there and 0 V on
    // ±5 V.
    const std::vector<TCase> cases{
        {RangeUni5V, 0, 0.0},
        {RangeUni5V, 32768, 2.5},
        {RangeUni5V, 65535, 5.0 * 65535 / 65536},
        {RangeBip5V, 0, -5.0},
        {RangeBip5V, 32768, 0.0},
        {RangeUni10V, 6554, 6554 * 10.0 / 65536},
        {RangeBip10V, 3276, -10.0 + 3276 * 20.0 / 65536},
        {RangeBip10V, 62259, -10.0 + 62259 * 20.0 / 65536},
    };
    const TSimAnalogTraits traits = ExactDacs();
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << test.Range << std::dec << " count " << test.Count);
        // Each case starts afresh in ±10 V, so the cases in other ranges pass only if RecordRange
        // took effect.
        TSimDac dac(traits, RangeBip10V);
        ASSERT_EQ(dac.RecordRange(2, test.Range), StatusOk);
        ASSERT_EQ(dac.OutputCounts(2, test.Count), StatusOk);
        EXPECT_NEAR(dac.OutputVolts()[2], test.Volts, 1e-9);
    }
}

TEST(Dac, RecordedRangesReadBack)
{
    const TSimAnalogTraits traits = ExactDacs();
    TSimDac dac(traits, RangeUni5V);
    uint32_t code = 0;
    ASSERT_EQ(dac.GetRange(3, code), StatusOk);
    EXPECT_EQ(code, RangeUni5V) << "the range the board starts with";
    EXPECT_EQ(dac.OutputVolts()[3], 0.0) << "outputs start at 0 V";

    ASSERT_EQ(dac.RecordRange(-1, RangeBip10V), StatusOk);
    // This follows the write to all outputs, so the read-back shows that a single write changes
    // DAC 1 alone.
    ASSERT_EQ(dac.RecordRange(1, RangeBip5V), StatusOk);
    EXPECT_EQ(dac.RecordRange(0, RangeUni1V), StatusBadArgument) << "not an output range";
    EXPECT_EQ(dac.RecordRange(4, RangeBip5V), StatusBadArgument);
    // DAC 0 still has ±10 V here, which also shows that the refused RecordRange above stored
    // nothing.
    const std::vector<uint32_t> expected{RangeBip10V, RangeBip5V, RangeBip10V, RangeBip10V};
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(dac.GetRange(i, code), StatusOk);
        EXPECT_EQ(code, expected[static_cast<size_t>(i)]) << "DAC " << i;
    }
    // -1 is accepted for writing, but there is no single range to read back for it.
    EXPECT_EQ(dac.GetRange(-1, code), StatusBadArgument);
}

TEST(Dac, CalibrationScalesTheCountPlusOffset)
{
    const TSimAnalogTraits traits = ExactDacs();
    TSimDac dac(traits, RangeUni10V);
    ASSERT_EQ(dac.SetChCal(1, 0.5, 100.0), StatusOk);
    ASSERT_EQ(dac.OutputCounts(-1, 1000), StatusOk);
    const std::array<double, 4> volts = dac.OutputVolts();
    // 0.5 x (1000 + 100) = 550. Adding the offset after scaling would give 600, so this pins the
    // order.
    EXPECT_NEAR(volts[1], 550 * 10.0 / 65536, 1e-12);
    EXPECT_NEAR(volts[0], 1000 * 10.0 / 65536, 1e-12) << "the other DACs keep identity";

    const double scales[4] = {2.0, 2.0, 2.0, 2.0};
    const double offsets[4] = {0.0, 0.0, 0.0, 0.0};
    ASSERT_EQ(dac.SetAllCal(scales, offsets), StatusOk);
    ASSERT_EQ(dac.OutputCounts(0, 60000), StatusOk);
    // 2 x 60000 = 120000 is clamped to 65535.
    EXPECT_NEAR(dac.OutputVolts()[0], 65535 * 10.0 / 65536, 1e-12) << "a calibrated count stays a 16-bit code";

    const double bad[4] = {1.0, 1.0, std::numeric_limits<double>::infinity(), 1.0};
    EXPECT_EQ(dac.SetAllCal(bad, offsets), StatusBadArgument);
    EXPECT_EQ(dac.SetChCal(0, std::nan(""), 0.0), StatusBadArgument);
}

TEST(Dac, NCountsSetsTheFirstDacsAndDeadOutputsStayAtZero)
{
    TSimAnalogTraits traits = ExactDacs();
    // Bit 2 set: DAC 2 is the dead one.
    traits.DacDeadMask = 0x04;
    TSimDac dac(traits, RangeUni10V);
    const uint16_t counts[4] = {6554, 13107, 19661, 26214};
    ASSERT_EQ(dac.OutputNCounts(2, counts), StatusOk);
    // 13107 counts are 1.99998 V, hence the wider tolerance.
    EXPECT_NEAR(dac.OutputVolts()[1], 2.0, 1e-3);
    // DAC 2 has not been written yet, so this zero could also be its starting level. The check
    // after the next call, which gives it 19661 counts or about 3 V, is the one that proves it
    // dead.
    EXPECT_EQ(dac.OutputVolts()[2], 0.0);
    ASSERT_EQ(dac.OutputNCounts(4, counts), StatusOk);
    EXPECT_NEAR(dac.OutputVolts()[3], 4.0, 1e-3);
    EXPECT_EQ(dac.OutputVolts()[2], 0.0) << "dead";
    // The number is checked before the array is read, so four elements are enough here.
    EXPECT_EQ(dac.OutputNCounts(5, counts), StatusBadArgument);
    EXPECT_EQ(dac.OutputNCounts(0, counts), StatusBadArgument);
}

} // namespace
