/*
 * Drives the ground test against a fake library whose readings and statuses each test chooses, and
 * compares the log line by line. The cases cover the edges of the 10 mV window, the clipping note,
 * and runs that stop early because a call fails or there are no channels. Several tests reuse the
 * fixture's state in a loop, so they reset what the previous round left behind before the next
 * run.
 */
#include "procedures/adc/ADSEGround.h"

#include "testsupport/InputTestFixture.h"

#include <cmath>
#include <limits>

namespace {

using ADSEGround = TInputTestFixture;

TEST_F(ADSEGround, PassingBoardLeavesAnEmptyLogAfterThePromptAndTheSetUp)
{
    // Odd channels read 4 mV and even ones -6 mV, so both signs are tried inside the 10 mV window.
    Reading = [](int32_t ch) { return ch % 2 ? 0.004 : -0.006; };
    ADSEGroundTest(Ctx, Board);
    EXPECT_TRUE(Ctx.Lines().isEmpty()) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    ASSERT_EQ(Ctx.Prompts.size(), 1u);
    EXPECT_EQ(Ctx.Prompts[0].Caption, QStringLiteral("A/D Jig Needed"));
    EXPECT_EQ(Ctx.Prompts[0].Text, QStringLiteral("Connect the test jig with ground across the analog input leads."));
    EXPECT_EQ(
        Fake.Calls(),
        (std::vector<std::string>{"ADC_Reset(h)", "ADC_SetDifferential(h, -1, 0)", "ADC_SetRange(h, -1, 825286978)",
                                  "ADC_SetCalMode(h, 0)", "ADC_SetChScan(h, 0, 63)", "ADC_SetOversample(h, 23)",
                                  "ADC_ImmediateGetScanV(h, ptr, null, null)"}));
}

TEST_F(ADSEGround, FailingChannelsWriteTheirLinesAndTheClippingNoteOnce)
{
    struct TCase {
        const char* Name;
        std::map<int32_t, double> Readings; // the others read 0 V
        QStringList Lines;
    };
    // The limit is a float, and 0.01 narrowed to float equals it, so the edge itself passes. The
    // next float above it fails although three decimals still show 0.010, just as -0.0101 shows as
    // -0.010. In the same way 0.9996 is above the 0.999 threshold of the note and is shown as
    // 1.000.
    const TCase cases[] = {
        {"window edges pass", {{0, 0.01}, {1, -0.01}, {63, 0.01}}, {}},
        {"just past the edge",
         {{9, std::nextafter(0.01f, 1.0f)}, {10, -0.0101}},
         {"Channel  9: expected 0V±  0.010V, got   0.010V", "Channel 10: expected 0V±  0.010V, got  -0.010V"}},
        {"clipped reading",
         {{3, 1.0}},
         {"Channel  3: expected 0V±  0.010V, got   1.000V", "(Results may be clipped by ±1V range.)"}},
        {"half a volt is no clipping", {{12, 0.5}}, {"Channel 12: expected 0V±  0.010V, got   0.500V"}},
        {"the note comes once, after every channel line",
         {{3, -1.0}, {40, 0.9996}, {41, 0.02}},
         {"Channel  3: expected 0V±  0.010V, got  -1.000V", "Channel 40: expected 0V±  0.010V, got   1.000V",
          "Channel 41: expected 0V±  0.010V, got   0.020V", "(Results may be clipped by ±1V range.)"}},
        {"not a number fails",
         {{7, std::numeric_limits<double>::quiet_NaN()}},
         {"Channel  7: expected 0V±  0.010V, got     NANV"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The lambda below captures this copy by value, so Reading does not depend on the loop's
        // case.
        const std::map<int32_t, double> readings = c.Readings;
        Reading = [readings](int32_t ch) {
            const auto it = readings.find(ch);
            return it == readings.end() ? 0.0 : it->second;
        };
        ADSEGroundTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), c.Lines) << Transcript(Ctx.Lines());
        // A case without lines is one that must pass, so the table needs no column for the state.
        EXPECT_EQ(Ctx.State(), c.Lines.isEmpty() ? tsPass : tsFail);
    }
}

TEST_F(ADSEGround, LibraryErrorsEndTheTestWithTheirLine)
{
    struct TCase {
        const char* Name;
        uint32_t ResetStatus;
        uint32_t ScanStatus;
        QStringList Lines;
        size_t Prompts;
        size_t Calls;
    };
    // A failed reset leaves one call on record. The failed scan leaves seven: the reset, five
    // set-up calls and the scan itself.
    const TCase cases[] = {
        {"reset fails: nothing more is sent", 7, 0, {"Error 7 from ADC_Reset."}, 0, 1},
        {"scan fails", 0, 4294967295u, {"Error 4294967295 from ADC_ImmediateGetScanV."}, 1, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Calls and prompts are counted per case, so those of the previous run must go first.
        Fake.ClearCalls();
        Ctx.Prompts.clear();
        Scans = 0;
        Fake.FailWith("ADC_Reset", c.ResetStatus);
        ScanStatuses = {c.ScanStatus};
        ADSEGroundTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), c.Lines);
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_EQ(Ctx.Prompts.size(), c.Prompts);
        EXPECT_EQ(Fake.Calls().size(), c.Calls);
    }
}

// Readings that would pass, taken in a state the board refused to enter, must not pass.
TEST_F(ADSEGround, RefusedSetUpCallFailsWithItsLineAndScansNothing)
{
    // The functions stand in the order in which the set-up calls them.
    for (const char* function :
         {"ADC_SetDifferential", "ADC_SetRange", "ADC_SetCalMode", "ADC_SetChScan", "ADC_SetOversample"}) {
        SCOPED_TRACE(function);
        Ctx = TScriptedContext();
        Fake.ClearCalls();
        Scans = 0;
        // The refusal of the previous round must be lifted first. Otherwise the round for
        // ADC_SetRange would still stop at ADC_SetDifferential, which is called earlier, and log
        // the wrong name.
        Refused.clear();
        for (const char* other : {"ADC_SetDifferential", "ADC_SetCalMode", "ADC_SetOversample"})
            Fake.FailWith(other, 0);
        Refuse(function, 9);
        ADSEGroundTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), QStringList{QStringLiteral("Error 9 from %1.").arg(QLatin1String(function))});
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_EQ(Scans, 0u);
        // rfind with position 0 matches only at the start of the text, so this asks whether the
        // last recorded call is the refused one, with nothing sent after it.
        EXPECT_EQ(Fake.Calls().back().rfind(function, 0), 0u) << Fake.Calls().back();
    }
}

TEST_F(ADSEGround, UnreadProfileFailsInsteadOfPassingWithNothingChecked)
{
    // The reset comes before the channel check, so it is still sent, but the operator is not asked
    // to connect anything.
    Board.ChannelCount = 0;
    ADSEGroundTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"No input channels to test: the board's channel count is 0."});
    EXPECT_EQ(Ctx.State(), tsFail);
    EXPECT_TRUE(Ctx.Prompts.empty());
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"ADC_Reset(h)"});
}

TEST_F(ADSEGround, LibraryThatReportsSuccessButWritesNothingFailsEveryChannel)
{
    Board.ChannelCount = 16;
    // The buffer keeps its starting values here. They must not be able to pass: a buffer filled
    // with zeros would read as a perfect ground on all 16 channels.
    Fake.On.ADC_ImmediateGetScanV = [](KorvexHandle, double*, void*, void*) { return 0u; };
    ADSEGroundTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines().size(), 16) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.State(), tsFail);
}

} // namespace
