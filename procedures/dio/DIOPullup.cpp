#include "DIOPullup.h"

#include "DebugChannel.h"
#include "DioLines.h"

#include "devicelib/KorvexCodes.h"
#include "station/CallStatus.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint32_t PullUpWord = 0xFFFF;
constexpr uint32_t PullDownWord = 0x0000;

// The readings, or false once a call failed (its line written).
bool ReadUndrivenLines(TTestRun& run, const TBoard& board, uint32_t& word, uint8_t& user)
{
    if (!ConfigureDioInputs(run, board))
        return false;
    if (!CallOk(run, DIO3_Configure(board, 0xFF, 0xFF), "DIO3_Configure", QStringLiteral("\t")))
        return false;
    int32_t size = DioWordSize;
    word = 0xAAAAA;
    return CallOk(run, board.Drv.DIO_ReadAll(board.DeviceHandle, &size, &word), "DIO_ReadAll", QStringLiteral("\t"))
        && CallOk(run, DIO3_Read(board, user), "DIO3_Read", QStringLiteral("\t"));
}

// pullDowns: the board has the customer's pull-downs in place of pull-ups.
void CheckPulls(TTestRun& run, bool pullDowns, uint32_t word, uint8_t user)
{
    user &= UserDioTestedBits;
    const uint32_t expected = pullDowns ? PullDownWord : PullUpWord;
    const uint8_t expectedUser = expected & UserDioTestedBits;
    const bool wordWrong = word != expected;
    const bool userWrong = user != expectedUser;
    // The whole word is compared: a line above bit 15 that reads high shows in the data too.
    const int wordBits = std::max(16, static_cast<int>(std::bit_width(word)));
    const uint32_t wordMask = wordBits >= 32 ? ~0u : (1u << wordBits) - 1;
    run.CheckBits(TBitCheck{QStringLiteral("DIO lines"), wordBits, wordMask, expected, word});
    run.CheckBits(TBitCheck{QStringLiteral("user DIO"), 8, UserDioTestedBits, expectedUser, user});
    if (wordWrong)
        run.Fail(QStringLiteral("\tExpected %1, got %2").arg(HexText(expected, 4), HexText(word, 4)));
    if (userWrong)
        run.Fail(QStringLiteral("\tExpected %1, got %2").arg(HexText(expectedUser, 2), HexText(user, 2)));
    if (!wordWrong && !userWrong)
        return;
    // Readings that are exactly the other variant's point at the wrong Halvecor setting.
    if (pullDowns && word == PullUpWord && user == UserDioTestedBits)
        run.Add(QStringLiteral("This would be correct if pullups installed instead."));
    else if (!pullDowns && word == PullDownWord && user == 0)
        run.Add(QStringLiteral("This would be correct if pulldowns installed instead."));
}

} // namespace

void DIOPullupTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    ctx.Operator().Inform(QStringLiteral("Make sure the test jig is NOT connected."), QStringLiteral("No Test Jig"));
    uint32_t word = 0;
    uint8_t user = 0;
    if (ReadUndrivenLines(ctx, board, word, user))
        CheckPulls(ctx, ctx.Operator().HalvecorChecked(), word, user);
    ctx.Add(QString());
    ctx.Add(ctx.Failed ? QStringLiteral("\tDIO Pullup: Failed") : QStringLiteral("\tDIO Pullup: Passed"));
    EndTest(ctx);
}
