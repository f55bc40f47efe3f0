/*
 * Checks the pull-up procedure against a scripted board whose undriven lines read whatever level
 * the test gives them. The tests follow the procedure's own path: the prompt, the fixed sequence
 * of five driver calls, then the comparison of the DIO word and the user-DIO byte with the pull
 * level chosen by the Halvecor option. They look at the results twice, as log lines with their
 * hints and as bit checks kept whether or not the reading passed. Failed calls and a rejected
 * reply must end the run before anything is compared.
 */
#include "procedures/dio/DIOPullup.h"

#include "devicelib/KorvexCodes.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/ScriptedDioBoard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Built anew for each test, but tests that loop over rows keep the same context and board, so each
// row has to set every input it depends on.
class DIOPullup : public testing::Test {
protected:
    void SetUp() override { Board.DeviceHandle = TFakeKorvexDrv::Handle; }

    QStringList Run()
    {
        DIOPullupTest(Ctx, Board);
        return Ctx.Lines();
    }

    // Must stay first: the scripted board and the TBoard are constructed from it.
    TFakeKorvexDrv Fake;
    TScriptedDioBoard Dio{Fake};
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
};

TEST_F(DIOPullup, GoodBoardPassesAfterThePromptWithTheWholeCallSequence)
{
    // Starts at a number the check does not accept, so that reading 0 later also shows that the
    // prompt callback ran.
    size_t callsAtPrompt = 99;
    Ctx.OnInform = [&](const TScriptedContext::TPrompt&) { callsAtPrompt = Fake.Calls().size(); };
    EXPECT_EQ(Run(), (QStringList{"", "\tDIO Pullup: Passed"}));
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    ASSERT_EQ(Ctx.Prompts.size(), 1u);
    EXPECT_EQ(Ctx.Prompts[0].Text, QStringLiteral("Make sure the test jig is NOT connected."));
    EXPECT_EQ(Ctx.Prompts[0].Caption, QStringLiteral("No Test Jig"));
    EXPECT_EQ(callsAtPrompt, 0u) << "the prompt comes before the board is touched";

    // The full list fixes both order and number. The two debug calls with command 261 are the H
    // and L halves of one DIO3_Configure; the one with 257 is the DIO3_Read.
    EXPECT_EQ(Fake.Calls(),
              (std::vector<std::string>{
                  "DIO_Configure(h, ptr, ptr, ptr)",
                  "Deb_SendReceiveDI(h, 261, 5, ptr, ptr, ptr, ptr)",
                  "Deb_SendReceiveDI(h, 261, 5, ptr, ptr, ptr, ptr)",
                  "DIO_ReadAll(h, ptr, ptr)",
                  "Deb_SendReceiveDI(h, 257, 1, ptr, ptr, ptr, ptr)",
              }));
    EXPECT_EQ(Dio.Configures, (std::vector<TScriptedDioBoard::TConfigure>{{4, 0, 0x7FFFF}}));
    // The word is preset to a pattern that equals neither FFFF nor 0000, so a read that succeeded
    // without storing anything would fail with either kind of pull.
    EXPECT_EQ(Dio.ReadPresets, std::vector<uint32_t>{0xAAAAA});
    EXPECT_EQ(Dio.ReadSizes, std::vector<int32_t>{4});
    // All user bits end as inputs with their levels at 1, so nothing drives them while the pulls
    // are read.
    EXPECT_EQ(Dio.UserDirection, 0xFF);
    EXPECT_EQ(Dio.UserLevels, 0xFF);
}

TEST_F(DIOPullup, ReadingsAgainstTheExpectedPullsGiveMismatchLinesAndHints)
{
    const QString pullupHint = QStringLiteral("This would be correct if pullups installed instead.");
    const QString pulldownHint = QStringLiteral("This would be correct if pulldowns installed instead.");
    struct TCase {
        const char* Name;
        bool Halvecor; // pull-downs expected
        uint32_t Word;
        uint8_t User; // raw, before masking
        QStringList Lines;
    };
    // The user byte is masked with 83 first, so 7C counts as 00. The DIO word is not masked: 10000
    // fails against 0000 although its lower 16 bits are right, and it is printed with all five
    // digits. A hint needs both readings to match the other variant exactly, so the last two rows
    // get none.
    const TCase cases[] = {
        {"pull-ups", false, 0xFFFF, 0x83, {}},
        {"pull-downs", true, 0x0000, 0x00, {}},
        {"bits 2-6 of the user byte are not examined", false, 0xFFFF, 0xFF, {}},
        {"pull-downs where pull-ups belong",
         false,
         0x0000,
         0x00,
         {"\tExpected FFFF, got 0000", "\tExpected 83, got 00", pulldownHint}},
        {"pull-ups where pull-downs belong",
         true,
         0xFFFF,
         0x83,
         {"\tExpected 0000, got FFFF", "\tExpected 00, got 83", pullupHint}},
        {"user bit 7 missing", false, 0xFFFF, 0x03, {"\tExpected 83, got 03"}},
        {"one line low", false, 0xF7FF, 0x83, {"\tExpected FFFF, got F7FF"}},
        {"one line high on pull-downs", true, 0x0800, 0x7C, {"\tExpected 0000, got 0800"}},
        {"lines above 15 set", false, 0xAFFFF, 0x83, {"\tExpected FFFF, got AFFFF"}},
        {"lines above 15 set on pull-downs", true, 0x10000, 0x00, {"\tExpected 0000, got 10000"}},
        {"every bit set", false, 0xFFFFFFFF, 0x83, {"\tExpected FFFF, got FFFFFFFF"}},
        {"pull-down lines, pull-up user bits: no hint", false, 0x0000, 0x83, {"\tExpected FFFF, got 0000"}},
        {"pull-up lines, pull-down user bits: no hint", true, 0xFFFF, 0x00, {"\tExpected 0000, got FFFF"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ctx.Halvecor = c.Halvecor;
        Dio.Undriven = c.Word;
        Dio.UserUndriven = c.User;
        QStringList expected = c.Lines;
        // The blank line is written on both outcomes, and the result line follows from whether the
        // row expects any failure lines.
        expected << QString() << (c.Lines.isEmpty() ? "\tDIO Pullup: Passed" : "\tDIO Pullup: Failed");
        EXPECT_EQ(Run(), expected);
        EXPECT_EQ(Ctx.State(), c.Lines.isEmpty() ? tsPass : tsFail);
    }
}

// The two readings as data, bit by bit, passing or not: what the record keeps beside the lines.
TEST_F(DIOPullup, BothReadingsAreKeptBitByBit)
{
    struct TCase {
        const char* Name;
        bool Halvecor;
        uint32_t Word;
        uint8_t User;
        // At least 16, and more when a higher bit reads one: AFFFF has its top bit at 19 and gives
        // 20, while 0000 still gives 16.
        int WordBits;
        uint32_t ExpectedWord;
        uint8_t ExpectedUser;
        bool WordPass;
        bool UserPass;
    };
    const TCase cases[] = {
        {"pull-ups", false, 0xFFFF, 0x83, 16, 0xFFFF, 0x83, true, true},
        {"pull-downs", true, 0x0000, 0x00, 16, 0x0000, 0x00, true, true},
        {"one line low", false, 0xF7FF, 0x83, 16, 0xFFFF, 0x83, false, true},
        {"user bit 7 missing, bits 2-6 not judged", false, 0xFFFF, 0x7F, 16, 0xFFFF, 0x83, true, false},
        {"lines above 15 set: the whole word", false, 0xAFFFF, 0x83, 20, 0xFFFF, 0x83, false, true},
        {"every bit set", true, 0xFFFFFFFF, 0x00, 32, 0x0000, 0x00, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every run records two checks, so the list is emptied to keep indexes 0 and 1 pointing at
        // this row's.
        Ctx.BitChecks.clear();
        Ctx.Halvecor = c.Halvecor;
        Dio.Undriven = c.Word;
        Dio.UserUndriven = c.User;
        Run();
        ASSERT_EQ(Ctx.BitChecks.size(), 2u);
        const TBitCheck& word = Ctx.BitChecks[0];
        EXPECT_EQ(word.Name, QStringLiteral("DIO lines"));
        EXPECT_EQ(word.Bits, c.WordBits);
        // All 32 bits need their own case, because shifting a 32-bit value by 32 is undefined. For
        // 20 bits the mask is FFFFF.
        EXPECT_EQ(word.Examined, c.WordBits == 32 ? 0xFFFFFFFFu : (1u << c.WordBits) - 1);
        EXPECT_EQ(word.Expected, c.ExpectedWord);
        EXPECT_EQ(word.Read, c.Word);
        EXPECT_EQ(word.Pass(), c.WordPass);
        const TBitCheck& user = Ctx.BitChecks[1];
        EXPECT_EQ(user.Name, QStringLiteral("user DIO"));
        EXPECT_EQ(user.Bits, 8);
        EXPECT_EQ(user.Examined, 0x83u);
        EXPECT_EQ(user.Expected, c.ExpectedUser);
        // Both sides are masked, since bits 2-6 are not judged: 7F becomes 03, which lacks bit 7
        // and fails against 83.
        EXPECT_EQ(user.Read & user.Examined, c.User & 0x83u);
        EXPECT_EQ(user.Pass(), c.UserPass);
        EXPECT_EQ(Ctx.State(), c.WordPass && c.UserPass ? tsPass : tsFail);
    }
}

TEST(DIOPullupErrors, FailedCallEndsTheTestWithItsLineAndNoLaterCall)
{
    struct TCase {
        const char* Function;
        // Counted per function. The debug call serves the H message, the L message and the read in
        // turn, so the same function fails as DIO3_Configure at 1 and 2 and as DIO3_Read at 3.
        int Call;
        uint32_t Status;
        const char* Line;
        // Includes the call that failed, so each number is that call's place in the sequence of
        // five.
        size_t CallsMade;
    };
    const TCase cases[] = {
        {"DIO_Configure", 1, 7, "\tError 7 from DIO_Configure.", 1},
        {"Deb_SendReceiveDI", 1, 0x80000000u, "\tError 2147483648 from DIO3_Configure.", 2},
        {"Deb_SendReceiveDI", 2, 5, "\tError 5 from DIO3_Configure.", 3},
        {"DIO_ReadAll", 1, 0xFFFFFFFFu, "\tError 4294967295 from DIO_ReadAll.", 4},
        {"Deb_SendReceiveDI", 3, 1, "\tError 1 from DIO3_Read.", 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TFakeKorvexDrv fake;
        TScriptedDioBoard dio(fake);
        TBoard board(fake.Drv());
        dio.FailCall(c.Function, c.Call, c.Status);
        dio.Undriven = 0; // would also fail the comparison, were it reached
        TScriptedContext ctx;
        DIOPullupTest(ctx, board);
        // Only the error line appears, with no mismatch and no hint: the readings are not compared
        // unless every call succeeded.
        EXPECT_EQ(ctx.Lines(), (QStringList{c.Line, "", "\tDIO Pullup: Failed"}));
        EXPECT_EQ(ctx.State(), tsFail);
        EXPECT_EQ(fake.Calls().size(), c.CallsMade);
    }
}

TEST_F(DIOPullup, RejectedReplyIsReportedLikeALibraryError)
{
    // The driver call itself succeeds here. Only the reply to the read command is spoiled in its
    // first byte, so both configure messages pass and DIO3_Read turns the bad reply into status
    // 58.
    Dio.ReplyFault = [](TScriptedDioBoard::TDebugReply& r) {
        if (r.Command == DebugCmdUserDioRead)
            r.Bytes[0] = 0;
    };
    EXPECT_EQ(Run(), (QStringList{"\tError 58 from DIO3_Read.", "", "\tDIO Pullup: Failed"}));
}

// The first run fails on purpose. Two lines and a pass afterwards show that both the log and the
// failed flag are reset at the start of a run.
TEST_F(DIOPullup, RerunStartsFromAClearLog)
{
    Dio.Undriven = 0;
    Run();
    Dio.Undriven = 0xFFFF;
    EXPECT_EQ(Run(), (QStringList{"", "\tDIO Pullup: Passed"}));
    EXPECT_EQ(Ctx.State(), tsPass);
}

} // namespace
