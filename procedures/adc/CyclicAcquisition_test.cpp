/*
 * Checks the monitor's number text, its column count and the acquisition itself against a scripted
 * driver instead of a board. The formatting tests compare finished strings, first from a table of
 * chosen edges and then over a dense sweep. The acquisition tests share a fixture whose fake
 * driver fills the buffer it is given with known volts and records the capacity offered on each
 * pass. They go through construction, Begin and NextPass in that order, then compare Lines() with
 * the expected text.
 */
#include "procedures/adc/CyclicAcquisition.h"

#include "testsupport/FakeKorvexDrv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

TEST(FormatSignedHundredths, SignUnitsAndTwoDecimals)
{
    struct TCase {
        double Volts;
        const char* Text;
    };
    // The last rows walk the 32-bit limits, which are not symmetric: -21474836.48 becomes
    // -2147483648 hundredths and is still printed, while +21474836.48 becomes 2147483648, one past
    // the largest value, and reads "+OVER".
    const TCase cases[] = {
        {0.004, "±0.00"},
        {0.0, "±0.00"},
        {-0.0049, "±0.00"},
        {1.5, "+1.50"},
        {-0.07, "-0.07"},
        {9.999, "+10.00"},
        {-10.0, "-10.00"},
        {2.5, "+2.50"},
        {0.125, "+0.12"},
        // The exact product decides, never the double one: 0.015 x 100 is just below 1.5 and
        // 0.005 x 100 just above 0.5, though both products read as halves in doubles.
        {0.015, "+0.01"},
        {-0.015, "-0.01"},
        {0.005, "+0.01"},
        {-0.005, "-0.01"},
        {2.675, "+2.67"},
        {1.115, "+1.11"},
        {0.135, "+0.14"},
        // A product that is a half exactly goes to the even neighbour, either way.
        {0.375, "+0.38"},
        {-0.125, "-0.12"},
        {21474836.47, "+21474836.47"},
        {-21474836.48, "-21474836.48"},
        {21474836.48, "+OVER"},
        {-21474836.49, "-OVER"},
        {std::numeric_limits<double>::infinity(), "+OVER"},
        {-std::numeric_limits<double>::infinity(), "-OVER"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    // The table's ± takes two bytes in UTF-8, so decoding it as Latin-1 would give two characters
    // and no match.
    for (const TCase& c : cases)
        EXPECT_EQ(FormatSignedHundredths(c.Volts), QString::fromUtf8(c.Text)) << c.Volts;
}

// Every reading near a half hundredth, against the product formed in 64-bit extended precision,
// which holds a double times 100 exactly where the platform has it.
TEST(FormatSignedHundredths, HalvesFollowTheExactProduct)
{
    // A double has 53 significant bits and 100 needs 7, so 60 bits hold any such product. With
    // fewer than 64 in long double, the reference value could itself be rounded, and the test is
    // skipped.
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        GTEST_SKIP() << "no long double that holds the exact product here";
    } else {
        // Counts the inputs whose double product lands on a half, the only ones that can reach the
        // fma correction.
        int halvesInDoubles = 0;
        for (int k = -100000; k <= 100000; ++k) {
            const double volts = (k + 0.5) / 100; // the double nearest a half hundredth
            const long double exact = std::nearbyintl(static_cast<long double>(volts) * 100);
            const auto n = static_cast<long long>(exact);
            // The expected text is built separately from integers, with the hundredths padded to
            // two digits: 107 gives 1 and "07", so "+1.07".
            const QString text = (n == 0      ? QStringLiteral("\u00B1")
                                      : n > 0 ? QStringLiteral("+")
                                              : QStringLiteral("-"))
                + QString::number(std::llabs(n) / 100) + QLatin1Char('.')
                + QString::number(std::llabs(n) % 100).rightJustified(2, QLatin1Char('0'));
            ASSERT_EQ(FormatSignedHundredths(volts), text) << volts;
            halvesInDoubles += std::fabs(volts * 100 - std::nearbyint(volts * 100)) == 0.5;
        }
        // Without this floor the sweep could pass while hardly touching the correction it is meant
        // to test.
        EXPECT_GT(halvesInDoubles, 1000) << "the sweep reaches the products that doubles round onto a half";
    }
}

// The extra column is there even when the channels fill whole columns: 128 / 16 is 8, and the
// result is 9.
TEST(CyclicColumnCount, OnePerSixteenChannelsAndOneMore)
{
    EXPECT_EQ(CyclicColumnCount(16), 2);
    EXPECT_EQ(CyclicColumnCount(64), 5);
    EXPECT_EQ(CyclicColumnCount(128), 9);
}

class CyclicAcquisition : public testing::Test {
protected:
    void SetUp() override
    {
        Board.DeviceHandle = TFakeKorvexDrv::Handle;
        Board.ChannelCount = 16;
        // On entry the count is the room the caller offers, so it is recorded before being
        // overwritten. Volts is looked up at each call, so a test can replace it after SetUp.
        Fake.On.ADC_AcquireGetDataV = [this](KorvexHandle, uint32_t* count, double* readings, uint32_t, uint32_t) {
            Capacities.push_back(*count);
            for (uint32_t i = 0; i < *count; ++i)
                readings[i] = Volts(static_cast<int>(i));
            *count = 1; // what the library says it filled plays no part
            return 0u;
        };
    }

    // A quarter volt per channel from -2 V gives each channel its own reading and puts channel 8
    // exactly on zero.
    std::function<double(int channel)> Volts = [](int channel) { return channel * 0.25 - 2.0; };
    TFakeKorvexDrv Fake;
    // Built from Fake, so it must stay declared after it: members are initialised in declaration
    // order.
    TBoard Board{Fake.Drv()};
    std::vector<uint32_t> Capacities;
};

TEST_F(CyclicAcquisition, SetsTheConverterUpAndStartsOnce)
{
    TCyclicAcquisition acquisition(Board);
    ASSERT_TRUE(acquisition.Begin());
    // The whole call list is compared, so an added, missing or reordered call fails. The scan ends
    // at 15, the last of 16 channels counted from 0.
    EXPECT_EQ(
        Fake.Calls(),
        (std::vector<std::string>{"ADC_SetRange(h, -1, 808575298)", "ADC_SetCalMode(h, 0)", "ADC_SetChScan(h, 0, 15)",
                                  "ADC_SetOversample(h, 0)", "ADC_SetRate(h, 10)", "ADC_AcquireBegin(h, 21)"}));
}

TEST_F(CyclicAcquisition, EveryPassShowsEveryChannelInHexadecimal)
{
    struct TCase {
        int32_t Channels;
        const char* First;
        const char* Last;
    };
    const TCase cases[]
        = {{16, "0: -2.00", "F: +1.75"}, {64, "0: -2.00", "3F: +13.75"}, {128, "0: -2.00", "7F: +29.75"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Channels);
        // Set before the acquisition is constructed, because the constructor takes the count and
        // sizes the buffer from it.
        Board.ChannelCount = c.Channels;
        Capacities.clear();
        TCyclicAcquisition acquisition(Board);
        ASSERT_TRUE(acquisition.Begin());
        ASSERT_TRUE(acquisition.NextPass());
        // The second pass shows that lines are replaced, not appended, and that the count of 1
        // left by the first does not shrink the next request.
        ASSERT_TRUE(acquisition.NextPass());
        const QStringList& lines = acquisition.Lines();
        ASSERT_EQ(lines.size(), c.Channels);
        EXPECT_EQ(lines.first(), QString::fromLatin1(c.First));
        EXPECT_EQ(lines[8], QStringLiteral("8: ±0.00"));
        EXPECT_EQ(lines.last(), QString::fromLatin1(c.Last));
        EXPECT_EQ(Capacities,
                  (std::vector<uint32_t>{static_cast<uint32_t>(c.Channels), static_cast<uint32_t>(c.Channels)}));
    }
}

TEST_F(CyclicAcquisition, LibraryErrorsBecomeTheWholeText)
{
    {
        // The largest 32-bit status shows that the number is printed unsigned, not as -1.
        Fake.FailWith("ADC_AcquireBegin", 4294967295u);
        TCyclicAcquisition acquisition(Board);
        EXPECT_FALSE(acquisition.Begin());
        EXPECT_EQ(acquisition.Lines(), QStringList{"ADC_AcquireBegin returned error 4294967295."});
        EXPECT_TRUE(Fake.CallsOf("ADC_AcquireGetDataV").empty());
    }
    {
        Fake.FailWith("ADC_AcquireBegin", 0);
        TCyclicAcquisition acquisition(Board);
        ASSERT_TRUE(acquisition.Begin());
        ASSERT_TRUE(acquisition.NextPass());
        // The fixture's handler returns 0, so it is removed before the failing status is scripted.
        Fake.On.ADC_AcquireGetDataV = nullptr;
        Fake.FailWith("ADC_AcquireGetDataV", 6);
        EXPECT_FALSE(acquisition.NextPass());
        // The 16 lines of the good pass before it must be gone, leaving the error alone.
        EXPECT_EQ(acquisition.Lines(), QStringList{"ADC_AcquireGetDataV returned error 6."});
    }
}

TEST_F(CyclicAcquisition, ChannelCountIsTakenAtTheStart)
{
    // A reconnection to a larger board under a running monitor must not make a pass overrun the
    // run's buffer.
    TCyclicAcquisition acquisition(Board);
    ASSERT_TRUE(acquisition.Begin());
    // The acquisition holds a reference to this board, so it could see the new count. The pass
    // must still offer room for 16.
    Board.ChannelCount = 128;
    ASSERT_TRUE(acquisition.NextPass());
    EXPECT_EQ(acquisition.Lines().size(), 16);
    EXPECT_EQ(Capacities, std::vector<uint32_t>{16});
}

} // namespace
