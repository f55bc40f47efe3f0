/*
 * Runs ADDifferentialTest against a scripted driver and checks the log lines, the test states and
 * the driver calls it leaves behind. A test sets Reading, which supplies the voltage of each
 * channel, and may make a driver call fail; Jig gives the voltages of a good board, so a case
 * needs to state only its deviations. Several tests look at the end of the call list, because the
 * inputs must be single-ended again even when the scan has failed.
 */
#include "procedures/adc/ADDifferential.h"

#include "procedures/adc/LadderFraction.h"
#include "testsupport/InputTestFixture.h"

#include <cmath>
#include <map>

namespace {

class ADDifferential : public TInputTestFixture {
protected:
    // Differential channel ch reads input ch minus input ch + half, the source at -10 V.
    double Jig(int32_t ch) const
    {
        const int32_t half = Board.ChannelCount / 2;
        return -10.0 * (LadderFraction(ch, false) - LadderFraction(ch + half, false));
    }
};

TEST_F(ADDifferential, GoodBoardPassesWithoutAPromptAndReturnsToSingleEnded)
{
    Reading = [this](int32_t ch) { return Jig(ch); };
    ADDifferentialTest(Ctx, Board);
    EXPECT_TRUE(Ctx.Lines().isEmpty()) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    EXPECT_TRUE(Ctx.Prompts.empty());
    // The whole sequence is compared, so an added, missing or reordered call fails here. The scan
    // ends at 31 because 64 inputs make 32 pairs.
    EXPECT_EQ(
        Fake.Calls(),
        (std::vector<std::string>{"ADC_Reset(h)", "ADC_SetDifferential(h, -1, -1)", "ADC_SetRange(h, -1, 808575298)",
                                  "ADC_SetCalMode(h, 0)", "ADC_SetChScan(h, 0, 31)", "ADC_SetOversample(h, 23)",
                                  "ADC_ImmediateGetScanV(h, ptr, null, null)", "ADC_SetDifferential(h, -1, 0)"}));
}

// The tests after this one read single-ended: a board left differential would fail them, or pass
// them on the wrong inputs.
TEST_F(ADDifferential, ReturnToSingleEndedThatTheBoardRefusesFails)
{
    Reading = [this](int32_t ch) { return Jig(ch); };
    // Refuses just the switch back: the call that opens the scan passes -1 and is accepted. With
    // good readings nothing has failed before, so the refusal is reported and fails the run.
    Fake.On.ADC_SetDifferential
        = [](KorvexHandle, int32_t, int32_t differential) { return differential == 0 ? 4u : 0u; };
    ADDifferentialTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"\tError 4 from ADC_SetDifferential."});
    EXPECT_EQ(Ctx.State(), tsFail);
}

TEST_F(ADDifferential, ExpectationsOfEachPairOnSixteenAndSixtyFourChannels)
{
    struct TCase {
        int32_t Channels;
        QStringList Lines; // every pair reads 1 V, so every pair shows what it expected
    };
    QStringList sixteen = {"\tChannel 0: expected  -4.667V±  0.300V, got   1.000V"};
    for (int ch = 1; ch < 8; ++ch)
        sixteen << QStringLiteral("\tChannel %1: expected   5.333V±  0.300V, got   1.000V").arg(ch);
    QStringList sixtyFour = {"\tChannel 0: expected -10.000V±  0.300V, got   1.000V"};
    for (int ch = 1; ch < 32; ++ch)
        sixtyFour << QStringLiteral("\tChannel %1: expected   0.000V±  0.300V, got   1.000V").arg(ch);
    const TCase cases[] = {{16, sixteen}, {64, sixtyFour}};
    // 1 V lies more than 0.3 V from each expected value, the nearest being 0 V, so no pair passes
    // and drops out of the list.
    Reading = [](int32_t) { return 1.0; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Channels);
        Board.ChannelCount = c.Channels;
        ADDifferentialTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), c.Lines) << Transcript(Ctx.Lines());
        EXPECT_EQ(Ctx.State(), tsFail);
    }
}

TEST_F(ADDifferential, WindowEdgeAndScanErrorStillReturnToSingleEnded)
{
    struct TCase {
        const char* Name;
        // Kept as float so that the edge is the same number as the float limit in the code; the
        // double 0.3 is a different value. Pairs 5 and 6 are expected at 0 V, so the reading is
        // also the error.
        std::map<int32_t, float> Readings;
        uint32_t ScanStatus;
        QStringList Lines;
    };
    const TCase cases[] = {
        {"exactly 0.3 V off passes", {{5, 0.3f}, {6, -0.3f}}, 0, {}},
        {"just past", {{5, std::nextafter(0.3f, 1.0f)}}, 0, {"\tChannel 5: expected   0.000V±  0.300V, got   0.300V"}},
        {"scan fails", {}, 6, {"\tError 6 from ADC_ImmediateGetScanV."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops the calls of the previous case, so the last call checked below belongs to this
        // run.
        Fake.ClearCalls();
        Scans = 0;
        ScanStatuses = {c.ScanStatus};
        // Holds c by reference, so it is set anew for each case. Channels without an entry read
        // the good board's value.
        Reading = [this, &c](int32_t ch) {
            const auto it = c.Readings.find(ch);
            return it != c.Readings.end() ? static_cast<double>(it->second) : Jig(ch);
        };
        ADDifferentialTest(Ctx, Board);
        EXPECT_EQ(Ctx.Lines(), c.Lines) << Transcript(Ctx.Lines());
        EXPECT_EQ(Ctx.State(), c.Lines.isEmpty() ? tsPass : tsFail);
        EXPECT_EQ(Fake.Calls().back(), "ADC_SetDifferential(h, -1, 0)");
    }
}

TEST_F(ADDifferential, NotApplicableSendsNothingAndPasses)
{
    Board.DifferentialApplies = false;
    // This line must be gone afterwards: the early exit clears the log although it returns before
    // BeginTest, which is also why tsTesting is missing from the states.
    Ctx.Log.Add(QStringLiteral("from an earlier run"));
    ADDifferentialTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"This test does not apply."});
    EXPECT_EQ(Ctx.States, std::vector<TTestState>{tsPass});
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_TRUE(Ctx.NotApplicable);
    EXPECT_TRUE(Ctx.Measurements.empty());
}

TEST_F(ADDifferential, UnreadProfileFailsInsteadOfPassingWithNothingChecked)
{
    Board.ChannelCount = 0;
    ADDifferentialTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"No input channels to test: the board's channel count is 0."});
    EXPECT_EQ(Ctx.State(), tsFail);
    // The reset comes before the check for channels, so it is sent even with a count of 0. The
    // switch back sits behind that check and is not.
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"ADC_Reset(h)"});
}

TEST_F(ADDifferential, ResetFailureSendsNothingElse)
{
    Fake.FailWith("ADC_Reset", 7);
    ADDifferentialTest(Ctx, Board);
    EXPECT_EQ(Ctx.Lines(), QStringList{"Error 7 from ADC_Reset."});
    EXPECT_EQ(Ctx.State(), tsFail);
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"ADC_Reset(h)"});
}

} // namespace
