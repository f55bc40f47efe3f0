/*
 * Runs the loopback procedure against a scripted board behind a fake driver and checks both sides
 * of it: the lines, prompts and bit checks left in the context, and the exact configurations,
 * writes, reads and debug requests that reached the board. Faults are set before the run, either
 * as functions that alter a good reading or as a status returned by the nth call of a named driver
 * function. Tests on the fixture share one board and context across repeated runs, so they also
 * depend on each run starting its log afresh. The table of failing calls builds new objects for
 * each row, so that its call numbers start from one.
 */
#include "procedures/dio/DIOLoopback.h"

#include "devicelib/KorvexCodes.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/ScriptedDioBoard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString Solder = QStringLiteral("This may indicate solder bridges on the DIO pins or DIO dir pins.");

// A jig fault that acts on one line whichever port drives it: the line reads `level`.
std::function<uint32_t(uint32_t, uint32_t)> LineStuck(int line, bool level)
{
    // Both arguments are captured by value because the returned function is called after LineStuck
    // has ended. The word written is ignored: the fault depends only on the line.
    return [line, level](uint32_t, uint32_t good) {
        const uint32_t pair = 1u << (line % 8) | 1u << (line % 8 + 8);
        return level ? good | pair : good & ~pair;
    };
}

// Googletest builds a new fixture for each test, so faults and logs never leak between tests.
// Within one test, a second Run() uses the same board and context, and a fault stays in force
// until it is replaced.
class DIOLoopback : public testing::Test {
protected:
    void SetUp() override { Board.DeviceHandle = TFakeKorvexDrv::Handle; }

    QStringList Run()
    {
        DIOLoopbackTest(Ctx, Board);
        return Ctx.Lines();
    }
    // Looks at the log as it stands now, so call it after Run().
    int LinesStartingWith(const QString& start) const
    {
        int n = 0;
        for (const QString& line : Ctx.Lines())
            n += line.startsWith(start);
        return n;
    }

    // Declaration order matters: the scripted board and the TBoard are both built from the fake
    // driver, so it must be constructed before them and destroyed after them.
    TFakeKorvexDrv Fake;
    TScriptedDioBoard Dio{Fake};
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
};

TEST_F(DIOLoopback, GoodBoardOnAGoodJigPassesWithEveryValueBothWays)
{
    // Filled in from inside the prompt callback, because after the run the list of configurations
    // would no longer show how many came before the prompt.
    size_t configuresAtPrompt = 0;
    Ctx.OnInform = [&](const TScriptedContext::TPrompt&) { configuresAtPrompt = Dio.Configures.size(); };
    EXPECT_EQ(Run(),
              (QStringList{"\tA to B: Passed", "", "\tB to A: Passed", "", "\tUser DIO: Passed", "",
                           "\tDIO Loopback: Passed"}));
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    ASSERT_EQ(Ctx.Prompts.size(), 1u);
    EXPECT_EQ(Ctx.Prompts[0].Text, QStringLiteral("Connect the test jig."));
    EXPECT_EQ(Ctx.Prompts[0].Caption, QStringLiteral("Test Jig Needed"));
    EXPECT_EQ(configuresAtPrompt, 1u) << "the prompt follows the first configuration";

    // The third value masks the lines left undriven. The first and last entries release all of
    // bits 0-18 (0x7FFFF); between them port B (0xFF00) is undriven while A drives, then port A
    // (0x00FF) while B drives.
    EXPECT_EQ(Dio.Configures,
              (std::vector<TScriptedDioBoard::TConfigure>{
                  {4, 0, 0x7FFFF}, {4, 0xFFFFF, 0xFF00}, {4, 0xFFFFF, 0x00FF}, {4, 0, 0x7FFFF}}));
    std::vector<uint32_t> written;
    for (uint32_t v = 0; v < 256; ++v)
        written.push_back(v);
    // Port B sits eight bits higher in the word, so in the second pass value 0x04 is written as
    // 0x0400.
    for (uint32_t v = 0; v < 256; ++v)
        written.push_back(v << 8);
    EXPECT_EQ(Dio.Writes, written);
    EXPECT_EQ(Dio.WriteSizes, std::vector<int32_t>(512, 4));
    // The read buffer is filled with 0xFFFF before each of the 512 reads, and no reading is left
    // over from the value before.
    EXPECT_EQ(Dio.ReadPresets, std::vector<uint32_t>(512, 0xFFFF));
    EXPECT_EQ(Dio.ReadSizes, std::vector<int32_t>(512, 4));
    EXPECT_EQ(Ctx.MessagePumps, 1 + 512) << "the window is served once per value";

    // Each user bit: set (drive it 1, the others inputs), read, clear, read, release.
    std::vector<std::pair<uint16_t, QByteArray>> expected;
    // Each bit takes eight requests: an H and L pair to set it, a read, a pair to clear it, a
    // read, and a pair to release it. That makes 24 for the three bits.
    for (const uint8_t mask : {0x01, 0x02, 0x80}) {
        // The cast is needed because ~ works on an int: for mask 0x02 it brings the result back to
        // the byte 0xFD.
        const auto others = static_cast<uint8_t>(~mask);
        // H carries the bits that are inputs and L the levels, in that order. To clear the bit,
        // the same H is sent again with L at 0.
        for (const QByteArray& request : {UserDioMessage('H', others), UserDioMessage('L', mask)})
            expected.emplace_back(DebugCmdUserDioConfigure, request);
        expected.emplace_back(DebugCmdUserDioRead, UserDioReadMessage());
        for (const QByteArray& request : {UserDioMessage('H', others), UserDioMessage('L', 0)})
            expected.emplace_back(DebugCmdUserDioConfigure, request);
        expected.emplace_back(DebugCmdUserDioRead, UserDioReadMessage());
        for (const QByteArray& request : {UserDioMessage('H', 0xFF), UserDioMessage('L', 0xFF)})
            expected.emplace_back(DebugCmdUserDioConfigure, request);
    }
    // Reduced to command and bytes, the two parts that the expected list describes.
    std::vector<std::pair<uint16_t, QByteArray>> sent;
    for (const auto& request : Dio.DebugRequests)
        sent.emplace_back(request.Command, request.Bytes);
    EXPECT_EQ(sent, expected);
}

TEST_F(DIOLoopback, OneWrongReadIsLoggedCountedAndTabulated)
{
    // Hits exactly one read of the 512. In the B to A pass value 4 is written as 0x0400, so the
    // comparison with 0x04 holds only from A to B. Setting bit 8 raises bit 0 of port B, and 04 is
    // read back as 05.
    Dio.ReadFault = [](uint32_t written, uint32_t good) { return written == 0x04 ? good | 0x0100 : good; };
    EXPECT_EQ(Run(),
              (QStringList{"\tA to B: expected 04, got 05", "\tA to B: 1 Failures", "", "\tB to A: Passed", "",
                           "\tUser DIO: Passed", "", "\tErrors By Read Bit", "Dir    01234567", "A to B 1_______",
                           "B to A ________", "", "\tOverall: 1 Failures", Solder, "\tDIO Loopback: Failed"}));
    EXPECT_EQ(Ctx.State(), tsFail);
    // The mismatch as data: the byte written and the byte read, bit by bit.
    ASSERT_EQ(Ctx.BitChecks.size(), 1u);
    // One entry for the whole run: a value that reads back correctly leaves no bit check, unlike
    // the pull-up procedure, which records its readings either way.
    const TBitCheck& check = Ctx.BitChecks[0];
    EXPECT_EQ(check.Name, QStringLiteral("A to B"));
    EXPECT_EQ(check.Bits, 8);
    EXPECT_EQ(check.Examined, 0xFFu);
    EXPECT_EQ(check.Expected, 0x04u);
    EXPECT_EQ(check.Read, 0x05u);
    EXPECT_FALSE(check.Pass());
}

TEST_F(DIOLoopback, StuckLineFailsHalfTheValuesEachWayInItsColumn)
{
    struct TCase {
        int Line;
        bool Level;
        const char* FirstAToB;
        const char* FirstBToA;
        const char* Column;
    };
    const TCase cases[] = {
        {11, true, "\tA to B: expected 00, got 08", "\tB to A: expected 00, got 08", "___1____"},
        {2, false, "\tA to B: expected 04, got 00", "\tB to A: expected 04, got 00", "__0_____"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        Dio.ReadFault = LineStuck(c.Line, c.Level);
        // Each row runs on the same context, and the counts of 128 below hold only because a new
        // run starts with an empty log.
        const QStringList lines = Run();
        EXPECT_EQ(LinesStartingWith("\tA to B: expected"), 128);
        EXPECT_EQ(LinesStartingWith("\tB to A: expected"), 128);
        // In order: 128 mismatches, total and blank line for each pass, two lines for user DIO,
        // five for the table with its blank line, two for the overall count and the solder hint,
        // and one for the result. It is fatal because the indexing below relies on it.
        ASSERT_EQ(lines.size(), 128 + 2 + 128 + 2 + 2 + 5 + 2 + 1);
        EXPECT_EQ(lines[0], QString::fromLatin1(c.FirstAToB));
        EXPECT_EQ(lines.mid(128, 2), (QStringList{"\tA to B: 128 Failures", ""}));
        EXPECT_EQ(lines[130], QString::fromLatin1(c.FirstBToA));
        // The B to A total comes right after 128 + 2 + 128 = 258 lines.
        EXPECT_EQ(
            lines.mid(258),
            (QStringList{"\tB to A: 128 Failures", "", "\tUser DIO: Passed", "", "\tErrors By Read Bit",
                         "Dir    01234567", QStringLiteral("A to B ") + c.Column, QStringLiteral("B to A ") + c.Column,
                         "", "\tOverall: 256 Failures", Solder, "\tDIO Loopback: Failed"}));
    }
}

// A bit that failed in both senses is marked X, one that only read high wrongly 1, and one that
// only read low wrongly 0.
TEST_F(DIOLoopback, TableMarksEachReadBitByHowItFailed)
{
    // A to B: bit 0 reads inverted (both ways wrong), bit 1 high, bit 2 low. B to A: bit 7 inverted.
    Dio.ReadFault = [this](uint32_t, uint32_t good) {
        // The fault function is not told which pass is running, so it looks at the latest
        // configuration: with port B undriven, A is driving and B is read.
        if (Dio.Configures.back().Undriven == DioPortB)
            return ((good ^ 0x0100) | 0x0200) & ~0x0400u;
        // Port A is read in bits 0-7, so 0x0080 is its bit 7.
        return good ^ 0x0080;
    };
    const QStringList lines = Run();
    ASSERT_GE(lines.size(), 8);
    // The last eight lines are the table with its blank line, five in all, then the overall count,
    // the solder hint and the result.
    EXPECT_EQ(lines.mid(lines.size() - 8, 5),
              (QStringList{"\tErrors By Read Bit", "Dir    01234567", "A to B X10_____", "B to A _______X", ""}));
    // Mismatches are counted per value, not per bit. The inverted bit makes each of the 256 values
    // wrong in each pass, and the two further bad bits from A to B add nothing.
    EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("\tOverall: 512 Failures"));
}

TEST_F(DIOLoopback, UserDioMismatchAloneCountsButDrawsNoTable)
{
    struct TCase {
        const char* Name;
        // Takes the byte a good board would return and gives the byte that is read instead.
        std::function<uint8_t(uint8_t)> Fault;
        QStringList Lines;
        struct TCheck {
            const char* Name;
            uint32_t Expected;
            uint32_t Read; // the judged bits
        };
        std::vector<TCheck> Checks;
    };
    // The jig ties bits 0, 1 and 7, so setting any one of them should read as 83 and clearing it
    // as 00. In the second row, OR with 7E leaves the set reading right in the examined bits, but
    // turns a cleared 00 into 7E, of which only bit 1 is examined: 7E & 83 = 02.
    const TCase cases[] = {
        {"tied bits stuck low",
         [](uint8_t) { return uint8_t{0x00}; },
         {"\tData mismatch setting user DIO bit 0: expected 83, got 00.",
          "\tData mismatch setting user DIO bit 1: expected 83, got 00.",
          "\tData mismatch setting user DIO bit 7: expected 83, got 00.", "\tUser DIO: Failed", "",
          "\tOverall: 3 Failures", Solder},
         {{"user DIO bit 0 set", 0x83, 0x00}, {"user DIO bit 1 set", 0x83, 0x00}, {"user DIO bit 7 set", 0x83, 0x00}}},
        {"bits 1-6 read high, only bit 1 of them examined",
         [](uint8_t good) { return static_cast<uint8_t>(good | 0x7E); },
         {"\tData mismatch clearing user DIO bit 0: expected 00, got 02.",
          "\tData mismatch clearing user DIO bit 1: expected 00, got 02.",
          "\tData mismatch clearing user DIO bit 7: expected 00, got 02.", "\tUser DIO: Failed", "",
          "\tOverall: 3 Failures", Solder},
         {{"user DIO bit 0 cleared", 0x00, 0x02},
          {"user DIO bit 1 cleared", 0x00, 0x02},
          {"user DIO bit 7 cleared", 0x00, 0x02}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dio.UserFault = c.Fault;
        QStringList expected{"\tA to B: Passed", "", "\tB to A: Passed", ""};
        expected << c.Lines << "\tDIO Loopback: Failed";
        // Emptied before each row so that the size check below counts this row's entries alone.
        Ctx.BitChecks.clear();
        EXPECT_EQ(Run(), expected);
        // Each mismatch line as data: bits 0, 1 and 7 judged, the byte as read.
        ASSERT_EQ(Ctx.BitChecks.size(), c.Checks.size());
        for (size_t i = 0; i < c.Checks.size(); ++i) {
            SCOPED_TRACE(i);
            const TBitCheck& check = Ctx.BitChecks[i];
            EXPECT_EQ(check.Name, QLatin1String(c.Checks[i].Name));
            EXPECT_EQ(check.Bits, 8);
            EXPECT_EQ(check.Examined, 0x83u);
            EXPECT_EQ(check.Expected, c.Checks[i].Expected);
            // Masked because the stored byte may also hold bits that are not judged, such as the
            // rest of 7E in the second row.
            EXPECT_EQ(check.Read & 0x83u, c.Checks[i].Read);
            EXPECT_FALSE(check.Pass());
        }
    }
}

// An error ends the pass or the user bit it happens in, and later steps still run, except after a
// failed first configuration, which ends the test. An error fails the test without adding to the
// mismatch count, so no row has an "Overall" line.
TEST(DIOLoopbackErrors, ErrorsCutShortOnlyTheirPassOrBit)
{
    struct TCase {
        const char* Name;
        const char* Function;
        // Counted from one, per function. DIO_Configure is called for the start, A to B, B to A
        // and the end, so 3 is the B to A pass. DIO_ReadAll 512 is the last of 2 x 256 reads. For
        // user bit 1, the 8 requests of bit 0 come first, and the sixth of its own is the read
        // after clearing.
        int Call;
        uint32_t Status;
        QStringList Lines;
    };
    const TCase cases[] = {
        {"first configuration: no prompt, nothing else",
         "DIO_Configure",
         1,
         7,
         {"\tError 7 from DIO_Configure.", "\tDIO Loopback: Failed"}},
        {"write of the first value",
         "DIO_WriteAll",
         1,
         9,
         {"\tA to B: Error 9 from DIO_WriteAll.", "\tB to A: Passed", "", "\tUser DIO: Passed", "",
          "\tDIO Loopback: Failed"}},
        {"B to A configuration, top bit set",
         "DIO_Configure",
         3,
         0x80000000u,
         {"\tA to B: Passed", "", "\tB to A: Error 2147483648 from DIO_Configure.", "\tUser DIO: Passed", "",
          "\tDIO Loopback: Failed"}},
        {"last read of B to A",
         "DIO_ReadAll",
         512,
         0xFFFFFFFFu,
         {"\tA to B: Passed", "", "\tB to A: Error 4294967295 from DIO_ReadAll.", "\tUser DIO: Passed", "",
          "\tDIO Loopback: Failed"}},
        {"setting bit 0",
         "Deb_SendReceiveDI",
         1,
         58,
         {"\tA to B: Passed", "", "\tB to A: Passed", "", "\tError 58 from DIO3_Configure.", "\tUser DIO: Failed", "",
          "\tDIO Loopback: Failed"}},
        {"reading bit 1 cleared",
         "Deb_SendReceiveDI",
         6 + 8,
         5,
         {"\tA to B: Passed", "", "\tB to A: Passed", "", "\tError 5 from DIO3_Read.", "\tUser DIO: Failed", "",
          "\tDIO Loopback: Failed"}},
        {"final configuration",
         "DIO_Configure",
         4,
         3,
         {"\tA to B: Passed", "", "\tB to A: Passed", "", "\tUser DIO: Passed", "", "\tError 3 from DIO_Configure.",
          "\tDIO Loopback: Failed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // New objects for every row, so that call numbers begin at one and an earlier row's
        // failure cannot strike again.
        TFakeKorvexDrv fake;
        TScriptedDioBoard dio(fake);
        TBoard board(fake.Drv());
        dio.FailCall(c.Function, c.Call, c.Status);
        TScriptedContext ctx;
        DIOLoopbackTest(ctx, board);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.State(), tsFail);
        // The prompt follows the first configuration, so only the row that fails there goes
        // without it. QByteArray makes this a comparison of text and not of pointers.
        EXPECT_EQ(ctx.Prompts.size(), c.Call == 1 && QByteArray(c.Function) == "DIO_Configure" ? 0u : 1u);
    }
}

TEST_F(DIOLoopback, WriteFailingAtTheFirstValueLeavesTheOtherPassWhole)
{
    Dio.FailCall("DIO_WriteAll", 1, 9);
    Run();
    // The failed write is recorded as well, and no further value is tried in that pass. Then come
    // the full 256 writes from B to A, starting at 0 and ending with 0xFF shifted up to 0xFF00.
    EXPECT_EQ(Dio.Writes.size(), 1u + 256u);
    EXPECT_EQ(Dio.Writes[1], 0u);
    EXPECT_EQ(Dio.Writes.back(), 0xFF00u);
}

TEST_F(DIOLoopback, FailedBitSkipsItsReleaseAndTheOthersStillRun)
{
    Dio.FailCall("Deb_SendReceiveDI", 1, 58); // bit 0's H message
    Run();
    int releases = 0;
    int reads = 0;
    for (const auto& request : Dio.DebugRequests) {
        // L with 0xFF identifies a release: setting a bit sends L with its own mask, and clearing
        // it sends L with 0.
        releases += request.Bytes == UserDioMessage('L', 0xFF);
        reads += request.Command == DebugCmdUserDioRead;
    }
    EXPECT_EQ(releases, 2) << "bits 1 and 7 only";
    // Two reads each for bits 1 and 7, and none for bit 0.
    EXPECT_EQ(reads, 4);
    // Bit 0 stops at its first request, without an L, a read or a release; the other two bits send
    // their full eight, 17 in all.
    EXPECT_EQ(Dio.DebugRequests.size(), 1u + 2 * 8);
}

TEST_F(DIOLoopback, PassCutShortCollectsNoErrorBitsButCountsItsMismatches)
{
    Dio.ReadFault = [](uint32_t written, uint32_t good) { return written == 0x04 ? good | 0x0100 : good; };
    Dio.FailCall("DIO_ReadAll", 0x81, 5); // the read of value 0x80
    // The mismatch at value 4 came before the error, so it stays in the overall count. The pass
    // gets no total of its own, and no table is drawn, as its bits were not collected.
    EXPECT_EQ(Run(),
              (QStringList{"\tA to B: expected 04, got 05", "\tA to B: Error 5 from DIO_ReadAll.", "\tB to A: Passed",
                           "", "\tUser DIO: Passed", "", "\tOverall: 1 Failures", Solder, "\tDIO Loopback: Failed"}));
}

// Only the byte of the port being read is compared, so ones in bits 16-31 change nothing. The
// pull-up procedure differs here: it compares the whole word.
TEST_F(DIOLoopback, LinesAboveTheTwoPortsAreIgnored)
{
    Dio.ReadFault = [](uint32_t, uint32_t good) { return good | 0xFFFF0000u; };
    EXPECT_EQ(Run().last(), QStringLiteral("\tDIO Loopback: Passed"));
}

TEST_F(DIOLoopback, ClosingStationStopsAtTheNextValueAndReleasesTheLines)
{
    class TClosingContext : public TScriptedContext {
    public:
        void ProcessMessages() override
        {
            // The count of pumps is kept by the base class, so without this call the station would
            // never close.
            TScriptedContext::ProcessMessages();
            // One pump comes before the first value, so pump 11 belongs to the tenth. That value
            // is still written, and the procedure stops before the eleventh.
            IsClosing = MessagePumps > 10; // the window closes during the tenth value
        }
    } ctx;
    DIOLoopbackTest(ctx, Board);
    EXPECT_EQ(Dio.Writes.size(), 10u);
    EXPECT_TRUE(Dio.DebugRequests.empty()) << "no user-DIO step";
    // Even when the run is abandoned, the last configuration leaves every line undriven.
    EXPECT_EQ(Dio.Configures.back(), (TScriptedDioBoard::TConfigure{4, 0, 0x7FFFF}));
    EXPECT_EQ(ctx.Lines(), (QStringList{"\tA to B: Stopped, the station is closing.", "\tDIO Loopback: Failed"}));
    EXPECT_EQ(ctx.State(), tsFail);
}

// Nothing from the failed first run may show in the second: no mismatch count, no marked column
// and no failed state, though the context and board are the same.
TEST_F(DIOLoopback, EveryRunStartsFromZero)
{
    Dio.ReadFault = LineStuck(3, true);
    Run();
    // An empty function means that readings come back unaltered.
    Dio.ReadFault = nullptr;
    EXPECT_EQ(Run(),
              (QStringList{"\tA to B: Passed", "", "\tB to A: Passed", "", "\tUser DIO: Passed", "",
                           "\tDIO Loopback: Passed"}));
    EXPECT_EQ(Ctx.State(), tsPass);
}

} // namespace
