/*
 * Checks CallOk through a scripted context by its return value, the failed flag and the exact log
 * lines. The tests cover plain statuses, prefixed lines and a success that follows a failure.
 */
#include "CallStatus.h"

#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

namespace {

// Statuses are shown unsigned: the high ones must not read as negative numbers.
TEST(CallOk, ZeroPassesAnyOtherStatusFailsWithItsLine)
{
    struct TCase {
        uint32_t Status;
        bool Ok;
        QStringList Lines;
    };
    const TCase cases[] = {
        {0, true, {}},
        {7, false, {"Error 7 from ADC_SetRange."}},
        {0x80000000u, false, {"Error 2147483648 from ADC_SetRange."}},
        {0xFFFFFFFFu, false, {"Error 4294967295 from ADC_SetRange."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Status);
        // Made anew for each row, because a context keeps its lines and its failed flag.
        TScriptedContext ctx;
        EXPECT_EQ(CallOk(ctx, c.Status, "ADC_SetRange"), c.Ok);
        EXPECT_EQ(ctx.Failed, !c.Ok);
        EXPECT_EQ(ctx.Lines(), c.Lines);
    }
}

TEST(CallOk, ThePrefixLeadsTheLine)
{
    TScriptedContext ctx;
    EXPECT_FALSE(CallOk(ctx, 3, "DIO3_Read", QStringLiteral("\t")));
    EXPECT_FALSE(CallOk(ctx, 12, "DAC_RecordRange", QStringLiteral("D/A Ranges: ")));
    // Both failures went to one context, so this also checks that the second line is added after
    // the first.
    EXPECT_EQ(ctx.Lines(), (QStringList{"\tError 3 from DIO3_Read.", "D/A Ranges: Error 12 from DAC_RecordRange."}));
}

// A call that works says nothing and leaves an earlier failure standing.
TEST(CallOk, SuccessKeepsAnEarlierFailure)
{
    TScriptedContext ctx;
    ctx.Fail(QStringLiteral("earlier"));
    EXPECT_TRUE(CallOk(ctx, 0, "ADC_Reset", QStringLiteral("\t")));
    EXPECT_TRUE(ctx.Failed);
    EXPECT_EQ(ctx.Lines(), QStringList{"earlier"});
}

} // namespace
