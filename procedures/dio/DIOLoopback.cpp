/*
 * Drives patterns on one DIO port and reads them on the other, in both directions, then drives the
 * user DIO bits one at a time. The entry function makes the lines inputs, asks for the jig, runs
 * these steps on one TLoopbackRun and makes the lines inputs again before any summary. That object
 * carries the failure count, the error bits and the stop flag from step to step, which is why the
 * summaries must come last.
 */
#include "DIOLoopback.h"

#include "DebugChannel.h"
#include "DioLines.h"

#include "devicelib/KorvexCodes.h"
#include "station/CallStatus.h"

namespace {

// Picks the byte of the 16-bit word that is written, with A low and B high, the byte that is read,
// and the half of the error masks that is filled.
enum class TDirection { AToB, BToA };

// One run's state, shared by its steps and fresh for every run.
class TLoopbackRun {
public:
    TLoopbackRun(TTestRun& run, const TBoard& board) : FRun(run), FBoard(board) { }

    void LoopbackPass(const QString& name, uint32_t readMask, TDirection direction);
    void TestUserDio();
    void ShowErrorsByReadBit();
    void ShowOverall();
    // The station is closing: the run stopped short and writes no summary.
    bool Stopped() const { return FStopped; }

private:
    void TestUserDioBit(int bit);
    bool UserDioCall(uint32_t status, const char* what);

    TTestRun& FRun;
    const TBoard& FBoard;
    // Counts mismatches from both passes and the user DIO check; a failed driver call does not add
    // to it.
    int32_t FOverallFailures = 0;
    uint32_t FHighErrorBits = 0; // read 1 where 0 was written: A to B in bits 0-7, B to A in 8-15
    uint32_t FLowErrorBits = 0;  // read 0 where 1 was written, the same layout
    // Set by a failed call as well as by a mismatch, unlike the count above.
    bool FUserDioFailed = false;
    bool FStopped = false;
};

// Tries all 256 values on the driving port. A mismatch is noted and the pass goes on, but a failed
// call or a closing station ends it without a result line. The bit errors are collected locally
// and merged into the run's masks only after the last value.
void TLoopbackRun::LoopbackPass(const QString& name, uint32_t readMask, TDirection direction)
{
    int32_t size = DioWordSize;
    uint32_t levels = DioAllLevelsHigh;
    // A set bit leaves its line undriven, so the port being read does not work against the one
    // being written.
    uint32_t undriven = readMask;
    const QString lead = QStringLiteral("\t") + name + QStringLiteral(": ");
    if (!CallOk(FRun, FBoard.Drv.DIO_Configure(FBoard.DeviceHandle, &size, &levels, &undriven), "DIO_Configure", lead))
        return;
    int failures = 0;
    uint32_t highErrors = 0;
    uint32_t lowErrors = 0;
    // The counter is wider than a byte on purpose: a uint8_t would wrap from 0xFF to 0 and the
    // loop would never end.
    for (uint32_t v = 0; v <= 0xFF; ++v) {
        if (FRun.Closing()) {
            FStopped = true;
            FRun.Fail(QStringLiteral("\t%1: Stopped, the station is closing.").arg(name));
            return;
        }
        // The size is passed by pointer, so it is set again before each call in case the last one
        // changed it.
        size = DioWordSize;
        // For v = 0x5A this is 0x005A from A to B and 0x5A00 from B to A; the value is then
        // expected back in the other byte.
        uint32_t word = direction == TDirection::AToB ? v : v << 8;
        if (!CallOk(FRun, FBoard.Drv.DIO_WriteAll(FBoard.DeviceHandle, &size, &word), "DIO_WriteAll", lead))
            return;
        size = DioWordSize;
        // The variable still holds the written word. Preset to ones, a read that filled in nothing
        // gives 0xFF, a mismatch for every v but 0xFF.
        word = 0xFFFF;
        if (!CallOk(FRun, FBoard.Drv.DIO_ReadAll(FBoard.DeviceHandle, &size, &word), "DIO_ReadAll", lead))
            return;
        const uint32_t got = (direction == TDirection::AToB ? word >> 8 : word) & 0xFF;
        if (got != v) {
            ++FOverallFailures;
            ++failures;
            // With v = 0x0F and got = 0x1E, bit 4 is a high error (0x10) and bit 0 a low one
            // (0x01).
            highErrors |= got & ~v;
            lowErrors |= v & ~got;
            FRun.CheckBits(TBitCheck{name, 8, 0xFF, v, got});
            FRun.Fail(QStringLiteral("\t%1: expected %2, got %3").arg(name, HexText(v, 2), HexText(got, 2)));
        }
        FRun.ProcessMessages();
    }
    // A high error 0x10 from B to A lands in bit 12 of the shared mask, clear of the A to B
    // results.
    const int shift = direction == TDirection::AToB ? 0 : 8;
    FHighErrorBits |= (highErrors & 0xFF) << shift;
    FLowErrorBits |= (lowErrors & 0xFF) << shift;
    FRun.Add(failures == 0 ? QStringLiteral("\t%1: Passed").arg(name)
                           : QStringLiteral("\t%1: %2 Failures").arg(name).arg(failures));
    FRun.Add(QString());
}

// Records a failed user-DIO call; true when the call worked.
bool TLoopbackRun::UserDioCall(uint32_t status, const char* what)
{
    if (CallOk(FRun, status, what, QStringLiteral("\t")))
        return true;
    FUserDioFailed = true;
    return false;
}

// Drives one bit high and then low while the others stay inputs. A mismatch is recorded and the
// steps go on; a failed call ends this bit's check.
void TLoopbackRun::TestUserDioBit(int bit)
{
    // For bit 7 the mask is 0x80 and the complement 0x7F: a set bit in the complement is an input,
    // so only bit 7 is driven.
    const auto mask = static_cast<uint8_t>(1u << bit);
    const auto complement = static_cast<uint8_t>(~mask);
    uint8_t value = 0;

    // Driving one tied bit must move all three examined bits with it.
    if (!UserDioCall(DIO3_Configure(FBoard, mask, complement), "DIO3_Configure"))
        return;
    if (!UserDioCall(DIO3_Read(FBoard, value), "DIO3_Read"))
        return;
    // Bits outside the tied group may read anything and must not count.
    value &= UserDioTestedBits;
    if (value != UserDioTestedBits) {
        FRun.CheckBits(
            TBitCheck{QStringLiteral("user DIO bit %1 set").arg(bit), 8, UserDioTestedBits, UserDioTestedBits, value});
        ++FOverallFailures;
        FUserDioFailed = true;
        FRun.Fail(QStringLiteral("\tData mismatch setting user DIO bit %1: expected %2, got %3.")
                      .arg(bit)
                      .arg(HexText(UserDioTestedBits, 2), HexText(value, 2)));
    }
    // The same bit stays the output, now at 0, which finds a bit that is stuck high and so passed
    // the first half.
    if (!UserDioCall(DIO3_Configure(FBoard, 0, complement), "DIO3_Configure"))
        return;
    if (!UserDioCall(DIO3_Read(FBoard, value), "DIO3_Read"))
        return;
    value &= UserDioTestedBits;
    if (value != 0) {
        FRun.CheckBits(TBitCheck{QStringLiteral("user DIO bit %1 cleared").arg(bit), 8, UserDioTestedBits, 0, value});
        ++FOverallFailures;
        FUserDioFailed = true;
        FRun.Fail(QStringLiteral("\tData mismatch clearing user DIO bit %1: expected %2, got %3.")
                      .arg(bit)
                      .arg(HexText(0, 2), HexText(value, 2)));
    }
    // Release: every bit an input again. Nothing to judge in the result.
    DIO3_Configure(FBoard, 0xFF, 0xFF);
}

void TLoopbackRun::TestUserDio()
{
    FUserDioFailed = false;
    // A bit's failure does not keep the remaining ones from being tried.
    for (const int bit : {0, 1, 7})
        TestUserDioBit(bit);
    FRun.Add(FUserDioFailed ? QStringLiteral("\tUser DIO: Failed") : QStringLiteral("\tUser DIO: Passed"));
    FRun.Add(QString());
}

void TLoopbackRun::ShowErrorsByReadBit()
{
    if (FHighErrorBits == 0 && FLowErrorBits == 0)
        return;
    // Bit 0 is leftmost, to match the heading. High errors 0x01 with low errors 0x03 give
    // "X0______": bit 0 failed both ways, bit 1 only read 0 for 1.
    const auto row = [this](int firstBit) {
        QString text;
        for (int k = firstBit; k < firstBit + 8; ++k) {
            const bool high = (FHighErrorBits >> k) & 1u;
            const bool low = (FLowErrorBits >> k) & 1u;
            text += high ? (low ? QLatin1Char('X') : QLatin1Char('1')) : (low ? QLatin1Char('0') : QLatin1Char('_'));
        }
        return text;
    };
    FRun.Add(QStringLiteral("\tErrors By Read Bit"));
    FRun.Add(QStringLiteral("Dir    01234567"));
    FRun.Add(QStringLiteral("A to B ") + row(0));
    FRun.Add(QStringLiteral("B to A ") + row(8));
    FRun.Add(QString());
}

void TLoopbackRun::ShowOverall()
{
    if (FOverallFailures == 0)
        return;
    FRun.Add(QStringLiteral("\tOverall: %1 Failures").arg(FOverallFailures));
    FRun.Add(QStringLiteral("This may indicate solder bridges on the DIO pins or DIO dir pins."));
}

} // namespace

void DIOLoopbackTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    TLoopbackRun run(ctx, board);
    // If the lines cannot be made inputs, no jig is asked for and nothing is driven, but the
    // closing line and EndTest still follow.
    if (ConfigureDioInputs(ctx, board)) {
        ctx.Operator().Inform(QStringLiteral("Connect the test jig."), QStringLiteral("Test Jig Needed"));
        run.LoopbackPass(QStringLiteral("A to B"), DioPortB, TDirection::AToB);
        if (!run.Stopped())
            run.LoopbackPass(QStringLiteral("B to A"), DioPortA, TDirection::BToA);
        if (!run.Stopped())
            run.TestUserDio();
        // Whatever happened, no line is left driven.
        ConfigureDioInputs(ctx, board);
        if (!run.Stopped()) {
            run.ShowErrorsByReadBit();
            run.ShowOverall();
        }
    }
    // Goes by the context's flag and not by the mismatch count, which stays 0 when only driver
    // calls failed.
    ctx.Add(ctx.Failed ? QStringLiteral("\tDIO Loopback: Failed") : QStringLiteral("\tDIO Loopback: Passed"));
    EndTest(ctx);
}
