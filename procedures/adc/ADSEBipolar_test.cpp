/*
 * Runs the negative ladder test against a fake library and a scripted operator, and compares log,
 * state, prompt and library calls exactly. Reading supplies the voltage of each channel, and
 * ScanStatuses and FailWith supply the library's answers. Ctx serves several runs in a row, so the
 * exact comparisons rely on each run starting its own log.
 */
#include "procedures/adc/ADSEBipolar.h"

#include "procedures/adc/LadderFraction.h"
#include "testsupport/InputTestFixture.h"

#include <cmath>
#include <map>

namespace {

using ADSEBipolar = TInputTestFixture;

TEST_F(ADSEBipolar, GoodBoardPassesWithAnEmptyLog)
{
    // The 0.29 V error stays just inside the 0.3 V limit: channel 0 reads -9.71 V where -10 V is
    // expected.
    Reading = [this](int32_t ch) { return -10.0 * LadderFraction(ch, Board.Mux32Board) + 0.29; };
    ADSEBipolarTest(Ctx, Board);
    EXPECT_TRUE(Ctx.Lines().isEmpty()) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    ASSERT_EQ(Ctx.Prompts.size(), 1u);
    EXPECT_EQ(Ctx.Prompts[0].Caption, QStringLiteral("10V Switch"));
    EXPECT_EQ(Ctx.Prompts[0].Text,
              QStringLiteral("Turn off the 10V source, switch the jig to -, and turn the 10V source back on."));
    EXPECT_EQ(
        Fake.Calls(),
        (std::vector<std::string>{"ADC_Reset(h)", "ADC_SetDifferential(h, -1, 0)", "ADC_SetRange(h, -1, 808575298)",
                                  "ADC_SetCalMode(h, 0)", "ADC_SetChScan(h, 0, 63)", "ADC_SetOversample(h, 23)",
                                  "ADC_ImmediateGetScanV(h, ptr, null, null)"}));
}

TEST_F(ADSEBipolar, FailingChannelsShowTheNegativeLadder)
{
    struct TCase {
        int32_t Channels;
        bool Mux32;
        std::map<int32_t, double> Readings; // the others read the jig's value
        QStringList Lines;
    };
    // The same channel number has another share on each board kind: channel 16 is expected at 0 V
    // without Mux32 and at -10 V with it. Channel 17 shows the smallest step, -10 * 1/15 = -0.67
    // V.
    const TCase cases[] = {
        {64,
         false,
         {{0, 0.0}, {16, 1.0}, {17, -0.3}},
         {"\tChannel  0: expected -10.00V±  0.300V, got   0.000V",
          "\tChannel 16: expected   0.00V±  0.300V, got   1.000V",
          "\tChannel 17: expected  -0.67V±  0.300V, got  -0.300V"}},
        {128,
         true,
         {{16, 0.0}, {126, -9.0}},
         {"\tChannel 16: expected -10.00V±  0.300V, got   0.000V",
          "\tChannel 126: expected  -9.33V±  0.300V, got  -9.000V"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Channels);
        Board.ChannelCount = c.Channels;
        Board.Mux32Board = c.Mux32;
        // Holding c by reference is enough because the run ends within this iteration.
        Reading = [&c](int32_t ch) {
            const auto it = c.Readings.find(ch);
            return it != c.Readings.end() ? it->second : -10.0 * LadderFraction(ch, c.Mux32);
        };
        ADSEBipolarTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), c.Lines) << Transcript(Ctx.Lines());
        EXPECT_EQ(Ctx.State(), tsFail);
    }
}

TEST_F(ADSEBipolar, LibraryErrorsWriteTheirLineOnly)
{
    struct TCase {
        uint32_t ResetStatus;
        uint32_t ScanStatus;
        QStringList Lines;
        size_t Prompts;
    };
    // A failed reset stops the run before the prompt, while a failed scan comes after it and has a
    // tab before its line. The status 2147483648 is 2^31, so it would print as negative if treated
    // as a signed 32-bit number.
    const TCase cases[] = {
        {3, 0, {"Error 3 from ADC_Reset."}, 0},
        {0, 2147483648u, {"\tError 2147483648 from ADC_ImmediateGetScanV."}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ResetStatus);
        Ctx.Prompts.clear();
        Scans = 0;
        Fake.FailWith("ADC_Reset", c.ResetStatus);
        ScanStatuses = {c.ScanStatus};
        ADSEBipolarTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), c.Lines);
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_EQ(Ctx.Prompts.size(), c.Prompts);
    }
}

} // namespace
