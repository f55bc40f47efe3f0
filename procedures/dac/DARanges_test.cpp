/*
 * Checks the range table and then the D/A ranges procedure against a fake driver that logs its
 * calls. The procedure's cases sit in one table: each gives the operator's answer and the driver's
 * statuses, and lists the expected lines, calls, states and recorded answer. A last test covers
 * boards without DACs. Lines and calls are compared whole and in order, so an added, dropped or
 * moved one fails the case.
 */
#include "procedures/dac/DARanges.h"

#include "procedures/dac/DacRanges.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

// The codes as the board's documentation spells them, byte by byte.
constexpr uint32_t Code0To5 = 0x35303055;
constexpr uint32_t CodePm5 = 0x3530E142;
constexpr uint32_t Code0To10 = 0x30313055;
constexpr uint32_t CodePm10 = 0x3031E142;

// Builds the text the fake logs for one call, with the code in decimal: Record(0, Code0To5) is
// "DAC_RecordRange(h, 0, 892350549)".
std::string Record(int dac, uint32_t code)
{
    return "DAC_RecordRange(h, " + std::to_string(dac) + ", " + std::to_string(code) + ")";
}

// Holds the table to codes written out in this file, so a changed constant or a reordered row
// shows up here. Order counts because the index is what the dialog and the procedure pass around.
TEST(DacRanges, TextsCodesAndPolarityAgree)
{
    const struct {
        const char* Text;
        uint32_t Code;
    } expected[] = {{"0-5 V", Code0To5}, {"±5 V", CodePm5}, {"0-10 V", Code0To10}, {"±10 V", CodePm10}};
    // Stops before the loop, whose fixed count of four indexes both tables.
    ASSERT_EQ(DacRanges.size(), std::size(expected));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(DacRangeText(i), QString::fromUtf8(expected[i].Text));
        EXPECT_EQ(DacRanges[static_cast<size_t>(i)].Code, expected[i].Code);
        const TRangeCode* known = FindRangeCode(expected[i].Code);
        ASSERT_NE(known, nullptr);
        // 0x00B1 is the plus-minus sign: "±5 V" must be known as bipolar and "0-10 V" must not.
        EXPECT_EQ(known->Bipolar, DacRangeText(i).startsWith(QChar(0x00B1))) << i;
    }
    // The two constants are bare indexes, so moving table rows without changing them would fail
    // here.
    EXPECT_EQ(DacRangeText(DacRangePreset), QStringLiteral("±10 V"));
    EXPECT_EQ(DacRangeText(DacRangeHalvecor), QStringLiteral("0-5 V"));
}

struct TRangesCase {
    const char* Name;
    bool Halvecor;
    std::optional<std::array<int, DacCount>> Answer; // none: the operator closed the dialog
    std::map<int, uint32_t> Status;                  // DAC_RecordRange's result by DAC (-1 for all)
    int Dialogs;
    QStringList Lines;
    std::vector<std::string> Calls;
    TTestState State;
    const char* Recorded = nullptr; // the dialog's answer the attempt keeps; none without a dialog
    // Stays empty for a closed dialog too, since that answer is recorded before any choice is
    // added to it.
    QStringList Choices = {};
};

TEST(DARanges, TranscriptsOfTheOperatorsAnswers)
{
    const TRangesCase cases[] = {
        {"customer option: all 0-5 V without asking",
         true,
         std::nullopt,
         {},
         0,
         {"Writing All DACs: 0-5 V", "D/A Ranges: Passed"},
         {Record(-1, Code0To5)},
         tsPass},
        {"rows left at the preset",
         false,
         std::array{3, 3, 3, 3},
         {},
         1,
         {"Writing All DACs: ±10 V", "D/A Ranges: Passed"},
         {Record(-1, CodePm10)},
         tsPass,
         "OK",
         {"±10 V", "±10 V", "±10 V", "±10 V"}},
        {"all rows changed alike",
         false,
         std::array{1, 1, 1, 1},
         {},
         1,
         {"Writing All DACs: ±5 V", "D/A Ranges: Passed"},
         {Record(-1, CodePm5)},
         tsPass,
         "OK",
         {"±5 V", "±5 V", "±5 V", "±5 V"}},
        {"rows differing",
         false,
         std::array{2, 1, 2, 2},
         {},
         1,
         {"Writing DAC 0: 0-10 V", "Writing DAC 1: ±5 V", "Writing DAC 2: 0-10 V", "Writing DAC 3: 0-10 V",
          "D/A Ranges: Passed"},
         {Record(0, Code0To10), Record(1, CodePm5), Record(2, Code0To10), Record(3, Code0To10)},
         tsPass,
         "OK",
         {"0-10 V", "±5 V", "0-10 V", "0-10 V"}},
        {"two DACs failing: all written, the first error reported",
         false,
         std::array{0, 1, 2, 3},
         {{1, 7}, {2, 9}},
         1,
         {"Writing DAC 0: 0-5 V", "Writing DAC 1: ±5 V", "Writing DAC 2: 0-10 V", "Writing DAC 3: ±10 V",
          "D/A Ranges: Error 7 from DAC_RecordRange."},
         {Record(0, Code0To5), Record(1, CodePm5), Record(2, Code0To10), Record(3, CodePm10)},
         tsFail,
         "OK",
         {"0-5 V", "±5 V", "0-10 V", "±10 V"}},
        {"only the last DAC failing",
         false,
         std::array{0, 0, 0, 1},
         {{3, 2}},
         1,
         {"Writing DAC 0: 0-5 V", "Writing DAC 1: 0-5 V", "Writing DAC 2: 0-5 V", "Writing DAC 3: ±5 V",
          "D/A Ranges: Error 2 from DAC_RecordRange."},
         {Record(0, Code0To5), Record(1, Code0To5), Record(2, Code0To5), Record(3, CodePm5)},
         tsFail,
         "OK",
         {"0-5 V", "0-5 V", "0-5 V", "±5 V"}},
        {"error with the top bit set reads unsigned",
         true,
         std::nullopt,
         {{-1, 0x80000005u}},
         0,
         {"Writing All DACs: 0-5 V", "D/A Ranges: Error 2147483653 from DAC_RecordRange."},
         {Record(-1, Code0To5)},
         tsFail},
        {"dialog closed without OK",
         false,
         std::nullopt,
         {},
         1,
         {"D/A Ranges: Cancelled by user."},
         {},
         tsFail,
         "Closed"},
        {"a row without a range never reaches the board",
         false,
         std::array{0, -1, 0, 0},
         {},
         1,
         {"D/A Ranges: No range chosen for DAC 1."},
         {},
         tsFail,
         "OK",
         {"0-5 V", "index -1", "0-5 V", "0-5 V"}},
    };
    for (const TRangesCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKorvexDrv fake;
        // A DAC missing from the map succeeds with 0; the key -1 matches the single call for all
        // DACs. With {{1, 7}, {2, 9}} the four calls return 0, 7, 9 and 0, and 7 must be the one
        // reported.
        fake.On.DAC_RecordRange = [&c](KorvexHandle, int32_t dac, uint32_t) {
            const auto status = c.Status.find(dac);
            return status == c.Status.end() ? 0u : status->second;
        };
        TBoard board(fake.Drv());
        board.DeviceHandle = TFakeKorvexDrv::Handle;
        // Without this the presence check would end the run before any range is handled.
        board.BoardHasDacs = true;
        TScriptedContext ctx;
        // A leftover line: it is in none of the expected transcripts, so the run has to clear it.
        ctx.Add(QStringLiteral("from the last run"));
        ctx.Halvecor = c.Halvecor;
        ctx.DacRangeAnswer = c.Answer;

        DARangesTest(ctx, board);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        // The case with the row -1 expects an empty list, which shows that the check comes before
        // every write and not just before the bad DAC's.
        EXPECT_EQ(fake.Calls(), c.Calls);
        EXPECT_EQ(ctx.RangeDialogs, c.Dialogs);
        // One testing state and one verdict, so a path that ended the test twice or not at all
        // would fail.
        EXPECT_EQ(ctx.States, (std::vector<TTestState>{tsTesting, c.State}));
        EXPECT_EQ(ctx.MessagePumps, 1);
        // Without a dialog nothing may be recorded, and there is no first answer to look at below.
        if (!c.Recorded) {
            EXPECT_TRUE(ctx.Answers.empty());
            continue;
        }
        ASSERT_EQ(ctx.Answers.size(), 1u);
        EXPECT_EQ(ctx.Answers[0].Question, QStringLiteral("DAC Range(s)"));
        EXPECT_EQ(ctx.Answers[0].Answer, QLatin1String(c.Recorded));
        EXPECT_EQ(ctx.Answers[0].Choices, c.Choices);
    }
}

// Runs with the customer option off and on, because the presence check has to come before the
// option is looked at.
TEST(DARanges, BoardWithoutDacsPassesUntouched)
{
    for (const bool halvecor : {false, true}) {
        TFakeKorvexDrv fake;
        TBoard board(fake.Drv());
        board.DeviceHandle = TFakeKorvexDrv::Handle;
        TScriptedContext ctx;
        ctx.Halvecor = halvecor;
        // This line must disappear as well, although the run never enters the testing state.
        ctx.Add(QStringLiteral("from the last run"));
        DARangesTest(ctx, board);
        EXPECT_EQ(ctx.Lines(), QStringList{QStringLiteral("This test does not apply.")});
        EXPECT_EQ(ctx.States, std::vector<TTestState>{tsPass}); // no testing state on this path
        EXPECT_EQ(ctx.RangeDialogs, 0);
        EXPECT_TRUE(fake.Calls().empty());
    }
}

} // namespace
