// DIO Loopback end to end on the simulated board and its jig.
#include "procedures/dio/DIOLoopback.h"

#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimProfiles.h"

#include <gtest/gtest.h>

namespace {

const QString Solder = QStringLiteral("This may indicate solder bridges on the DIO pins or DIO dir pins.");

// Runs the procedure once on a freshly simulated board and a new context, so nothing carries over
// from one host to the next. The context is returned by value because the board fixture ends with
// this function, while the caller still needs the lines and the state.
TScriptedContext RunOn(const QString& host)
{
    TSimBoardFixture sim(host);
    // A non-fatal check, because googletest's ASSERT macros can only be used in functions that
    // return void. The procedure therefore still runs after a failed connection, and the host name
    // in the message tells which one it was.
    EXPECT_TRUE(sim.Connected()) << host.toStdString();
    TScriptedContext ctx;
    DIOLoopbackTest(ctx, sim.Board);
    return ctx;
}

// The lines that stand for a whole pass of mismatches: its count of mismatch lines.
int Mismatches(const QStringList& lines, const QString& pass)
{
    int n = 0;
    // The leading tab, the pass name and ": expected " must all match at the start, so the "128
    // Failures" totals and the "Error" lines of the same pass are not counted.
    for (const QString& line : lines)
        n += line.startsWith(QStringLiteral("\t") + pass + QStringLiteral(": expected "));
    return n;
}

// Works on its own copy, so the caller's log stays whole. The text it looks for also occurs in
// user-DIO mismatch lines, which would be dropped too; the "User DIO: Failed" line would still
// remain to give them away.
QStringList WithoutMismatches(QStringList lines)
{
    lines.removeIf([](const QString& line) { return line.contains(QStringLiteral(": expected ")); });
    return lines;
}

class DIOLoopbackOnSim : public testing::TestWithParam<const char*> { };

// The expected log is the same for both pull variants, because in each pass one port drives every
// line that the other port reads.
TEST_P(DIOLoopbackOnSim, GoodBoardPassesWithPullUpsAndWithPullDowns)
{
    const QStringList passed{"\tA to B: Passed",   "", "\tB to A: Passed",      "",
                             "\tUser DIO: Passed", "", "\tDIO Loopback: Passed"};
    for (const QString& options : {QString(), QStringLiteral("/pulldown")}) {
        const TScriptedContext ctx = RunOn(QString::fromLatin1(GetParam()) + options);
        EXPECT_EQ(ctx.Lines(), passed) << options.toStdString();
        EXPECT_EQ(ctx.State(), tsPass);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, DIOLoopbackOnSim, testing::ValuesIn(SimHosts));

TEST(DIOLoopbackOnSimFaults, StuckLineFailsHalfTheValuesEachWayInItsColumn)
{
    struct TCase {
        const char* Host;
        const char* FirstMismatch; // of A to B
        const char* Column;
    };
    const TCase cases[] = {
        {"sim-64/dio-stuck1:11", "\tA to B: expected 00, got 08", "___1____"},
        {"sim-16/dio-stuck0:2", "\tA to B: expected 04, got 00", "__0_____"},
        {"sim-128/pulldown/dio-stuck1:0", "\tA to B: expected 00, got 01", "1_______"},
        {"sim-64nd/dio-stuck0:15", "\tA to B: expected 80, got 00", "_______0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOn(QString::fromLatin1(c.Host));
        EXPECT_EQ(Mismatches(ctx.Lines(), QStringLiteral("A to B")), 128);
        EXPECT_EQ(Mismatches(ctx.Lines(), QStringLiteral("B to A")), 128);
        // Must be fatal, since first() may not be called on an empty list.
        ASSERT_FALSE(ctx.Lines().isEmpty());
        EXPECT_EQ(ctx.Lines().first(), QString::fromLatin1(c.FirstMismatch));
        // With the 256 mismatch lines taken out, the rest of the log can be compared in full and
        // in order. The overall count is the sum of the two passes, 128 + 128.
        EXPECT_EQ(WithoutMismatches(ctx.Lines()),
                  (QStringList{"\tA to B: 128 Failures", "", "\tB to A: 128 Failures", "", "\tUser DIO: Passed", "",
                               "\tErrors By Read Bit", "Dir    01234567", QStringLiteral("A to B ") + c.Column,
                               QStringLiteral("B to A ") + c.Column, "", "\tOverall: 256 Failures", Solder,
                               "\tDIO Loopback: Failed"}));
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

TEST(DIOLoopbackOnSimFaults, OtherFaultsGiveTheLinesATechnicianReads)
{
    const QString aToBPassed = QStringLiteral("\tA to B: Passed");
    const QString bToAPassed = QStringLiteral("\tB to A: Passed");
    const QString userPassed = QStringLiteral("\tUser DIO: Passed");
    struct TCase {
        const char* Host;
        // The complete log, in order. Its last line also decides which state the row expects.
        QStringList Lines;
    };
    // Rows where only calls fail end without the "Overall" and solder lines, which appear only
    // when mismatches were counted. Statuses are printed as unsigned numbers, so 0x80000000 gives
    // 2147483648 and not a negative value.
    const TCase cases[] = {
        // Missing pulls do not matter on a driven loop.
        {"sim-64/no-pull:5/udio-no-pull:1", {aToBPassed, "", bToAPassed, "", userPassed, "", "\tDIO Loopback: Passed"}},
        // The jig ties user-DIO bits 0, 1 and 7: one stuck bit holds all three.
        {"sim-64/udio-stuck0:7",
         {aToBPassed, "", bToAPassed, "", "\tData mismatch setting user DIO bit 0: expected 83, got 00.",
          "\tData mismatch setting user DIO bit 1: expected 83, got 00.",
          "\tData mismatch setting user DIO bit 7: expected 83, got 00.", "\tUser DIO: Failed", "",
          "\tOverall: 3 Failures", Solder, "\tDIO Loopback: Failed"}},
        {"sim-16/pulldown/udio-stuck1:1",
         {aToBPassed, "", bToAPassed, "", "\tData mismatch clearing user DIO bit 0: expected 00, got 83.",
          "\tData mismatch clearing user DIO bit 1: expected 00, got 83.",
          "\tData mismatch clearing user DIO bit 7: expected 00, got 83.", "\tUser DIO: Failed", "",
          "\tOverall: 3 Failures", Solder, "\tDIO Loopback: Failed"}},
        // Bits the jig does not tie are not examined.
        {"sim-64/udio-stuck0:2", {aToBPassed, "", bToAPassed, "", userPassed, "", "\tDIO Loopback: Passed"}},
        // The calls it makes, failing.
        {"sim-64/fail:DIO_Configure=7", {"\tError 7 from DIO_Configure.", "\tDIO Loopback: Failed"}},
        {"sim-64/fail:DIO_WriteAll=0x80000000",
         {"\tA to B: Error 2147483648 from DIO_WriteAll.", "\tB to A: Error 2147483648 from DIO_WriteAll.", userPassed,
          "", "\tDIO Loopback: Failed"}},
        {"sim-128/fail:DIO_ReadAll=4294967295",
         {"\tA to B: Error 4294967295 from DIO_ReadAll.", "\tB to A: Error 4294967295 from DIO_ReadAll.", userPassed,
          "", "\tDIO Loopback: Failed"}},
        {"sim-16/fail:Deb_SendReceiveDI=12",
         {aToBPassed, "", bToAPassed, "", "\tError 12 from DIO3_Configure.", "\tError 12 from DIO3_Configure.",
          "\tError 12 from DIO3_Configure.", "\tUser DIO: Failed", "", "\tDIO Loopback: Failed"}},
        // A board that stops answering in the middle of A to B (profile read, configuration, the pass's
        // configuration, then a write and a read per value: the 101st call reads value 48).
        {"sim-64/dead-after:100",
         {"\tA to B: Error 5 from DIO_ReadAll.", "\tB to A: Error 5 from DIO_Configure.",
          "\tError 5 from DIO3_Configure.", "\tError 5 from DIO3_Configure.", "\tError 5 from DIO3_Configure.",
          "\tUser DIO: Failed", "", "\tError 5 from DIO_Configure.", "\tDIO Loopback: Failed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOn(QString::fromLatin1(c.Host));
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.State(), c.Lines.last().endsWith(QStringLiteral("Passed")) ? tsPass : tsFail);
    }
}

} // namespace
