// DIO Pullup end to end on the simulated board, with the jig removed as the test asks.
#include "procedures/dio/DIOPullup.h"

#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimProfiles.h"

#include <gtest/gtest.h>

namespace {

QStringList RunOn(const QString& host, bool halvecor)
{
    TSimBoardFixture sim(host);
    EXPECT_TRUE(sim.Connected()) << host.toStdString();
    TScriptedContext ctx;
    ctx.Halvecor = halvecor;
    DIOPullupTest(ctx, sim.Board);
    EXPECT_EQ(ctx.State(), ctx.Lines().endsWith(QStringLiteral("\tDIO Pullup: Passed")) ? tsPass : tsFail);
    return ctx.Lines();
}

class DIOPullupOnSim : public testing::TestWithParam<const char*> { };

TEST_P(DIOPullupOnSim, GoodBoardPassesWithPullUpsAndWithPullDownsAndTheHalvecorBox)
{
    const QStringList passed{"", "\tDIO Pullup: Passed"};
    const QString host = QString::fromLatin1(GetParam());
    EXPECT_EQ(RunOn(host, false), passed);
    EXPECT_EQ(RunOn(host + QStringLiteral("/pulldown"), true), passed);
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, DIOPullupOnSim, testing::ValuesIn(SimHosts));

TEST(DIOPullupOnSimFaults, EachDioFaultGivesTheLinesATechnicianReads)
{
    struct TCase {
        const char* Host;
        bool Halvecor;
        QStringList Lines; // before the empty line and the closing line; none: it passes
    };
    const TCase cases[] = {
        {"sim-64/pulldown",
         false,
         {"\tExpected FFFF, got 0000", "\tExpected 83, got 00",
          "This would be correct if pulldowns installed instead."}},
        {"sim-16",
         true,
         {"\tExpected 0000, got FFFF", "\tExpected 00, got 83", "This would be correct if pullups installed instead."}},
        // Stuck lines fail only against the pulls; without the jig the partner line reads its own pull.
        {"sim-64/dio-stuck0:11", false, {"\tExpected FFFF, got F7FF"}},
        {"sim-64/dio-stuck1:11", false, {}},
        {"sim-128/pulldown/dio-stuck1:3", true, {"\tExpected 0000, got 0008"}},
        {"sim-128/pulldown/dio-stuck0:3", true, {}},
        {"sim-64/no-pull:5", false, {"\tExpected FFFF, got FFDF"}},
        {"sim-16/pulldown/no-pull:15", true, {"\tExpected 0000, got 8000"}},
        // User-DIO bits: only 0, 1 and 7 are examined.
        {"sim-64/udio-stuck0:1", false, {"\tExpected 83, got 81"}},
        {"sim-64/udio-stuck0:2", false, {}},
        {"sim-64/udio-stuck1:7", false, {}},
        {"sim-64nd/pulldown/udio-stuck1:0", true, {"\tExpected 00, got 01"}},
        {"sim-64/udio-no-pull:7", false, {"\tExpected 83, got 03"}},
        {"sim-64/pulldown/udio-no-pull:1", true, {"\tExpected 00, got 02"}},
        {"sim-64/udio-no-pull:4", false, {}},
        // A driven loop needs no pulls, but this test drives nothing.
        {"sim-64/no-pull:5/udio-no-pull:1", false, {"\tExpected FFFF, got FFDF", "\tExpected 83, got 81"}},
        // The calls it makes, failing.
        {"sim-64/fail:DIO_Configure=7", false, {"\tError 7 from DIO_Configure."}},
        {"sim-64/fail:Deb_SendReceiveDI=2147483648", false, {"\tError 2147483648 from DIO3_Configure."}},
        {"sim-16/fail:DIO_ReadAll=0xFFFFFFFF", false, {"\tError 4294967295 from DIO_ReadAll."}},
        {"sim-64/fail:DIO_WriteAll=9", false, {}},
        // A board that stops answering: after the profile read, DIO_Configure, H, L, DIO_ReadAll, read.
        {"sim-64/dead-after:1", false, {"\tError 5 from DIO_Configure."}},
        {"sim-64/dead-after:3", false, {"\tError 5 from DIO3_Configure."}},
        {"sim-64/dead-after:4", false, {"\tError 5 from DIO_ReadAll."}},
        {"sim-64/dead-after:5", false, {"\tError 5 from DIO3_Read."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Host);
        QStringList expected = c.Lines;
        expected << QString() << (c.Lines.isEmpty() ? "\tDIO Pullup: Passed" : "\tDIO Pullup: Failed");
        EXPECT_EQ(RunOn(QString::fromLatin1(c.Host), c.Halvecor), expected);
    }
}

} // namespace
