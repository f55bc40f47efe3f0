/*
 * Passes a test's output to its panel in the run model and its questions to the station's
 * operator. Each write looks at the binding first, because the board can leave in the middle of a
 * test, while events are processed, and the panel is then no longer this test's to write. Inform,
 * AskDacRanges and ScanBarcode check Closing() as well as the operator, so a stopping test gets an
 * empty answer at once.
 */
#include "StationContext.h"

#include "Operator.h"
#include "RunBinding.h"
#include "RunModel.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

// The question of a station nobody answers for: answered at once, with nothing shown.
class TUnshownQuestion : public TPendingQuestion {
public:
    // Already answered at the first try, so a test that polls for the answer does not wait for an
    // operator who is not there.
    bool TryWait() override { return true; }
    int32_t AskResult() const override { return 0; }
    void Withdraw() override { }
};

} // namespace

// Without a binding, as for a step outside a test, the board never counts as gone and writes go
// through.
bool TStationContext::BoardGone() const
{
    return FBinding && FBinding->Gone();
}

void TStationContext::Add(const QString& line)
{
    if (!BoardGone())
        FStation.Run.Add(FEntry, line);
}

void TStationContext::ReplaceLast(const QString& line)
{
    if (!BoardGone())
        FStation.Run.ReplaceLast(FEntry, line);
}

void TStationContext::DeleteLast()
{
    if (!BoardGone())
        FStation.Run.DeleteLast(FEntry);
}

void TStationContext::Clear()
{
    if (!BoardGone())
        FStation.Run.Clear(FEntry);
}

void TStationContext::ShowState(TTestState state)
{
    if (!BoardGone())
        FStation.Run.SetState(FEntry, state);
}

void TStationContext::Measure(const TMeasurement& measurement)
{
    if (!BoardGone())
        FStation.Run.Measure(FEntry, measurement);
}

void TStationContext::CheckBits(const TBitCheck& check)
{
    if (!BoardGone())
        FStation.Run.CheckBits(FEntry, check);
}

void TStationContext::Answered(const TOperatorAnswer& answer)
{
    if (!BoardGone())
        FStation.Run.Answered(FEntry, answer);
}

void TStationContext::MarkNotApplicable(const QString& reason)
{
    if (!BoardGone())
        FStation.Run.MarkNotApplicable(FEntry, reason);
}

void TStationContext::ProcessMessages()
{
    // Handlers of queued events run inside this call, so the board may have left by the time it
    // returns; Closing() has to be asked again afterwards.
    QCoreApplication::processEvents();
}

bool TStationContext::Closing() const
{
    return FStation.Closing() || BoardGone();
}

bool TStationContext::HalvecorChecked() const
{
    return FStation.Operator && FStation.Operator->HalvecorChecked();
}

void TStationContext::Inform(const QString& text, const QString& caption)
{
    if (Closing() || !FStation.Operator)
        return;
    FStation.Operator->Inform(text, caption);
}

std::unique_ptr<TPendingQuestion> TStationContext::AskYesNoLater(const QString& prompt, const QString& title)
{
    // Gives a question object rather than null, so the caller can poll it in the same way with or
    // without an operator.
    if (!FStation.Operator)
        return std::make_unique<TUnshownQuestion>();
    return FStation.Operator->AskYesNoLater(prompt, title);
}

bool TStationContext::AskDacRanges(std::array<int, DacCount>& rangeIndexes)
{
    // On this return rangeIndexes keeps the values the caller put in.
    if (Closing() || !FStation.Operator)
        return false;
    return FStation.Operator->AskDacRanges(rangeIndexes);
}

TBarcodeScan TStationContext::ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv)
{
    // Once the station closes, or with nobody to scan, the scan is cancelled.
    if (!FStation.Operator || Closing())
        return {};
    // The board may leave while the operator scans: the write goes through the test's binding,
    // which its board (drv) is reached by.
    TBarcodeScan scan = FStation.Operator->ScanBarcode(handle, drv);
    // The session's board now carries this identity.
    if (scan.Written)
        FStation.Run.SetIdentity(QString::fromLocal8Bit(scan.ModelStr), QString::fromLocal8Bit(scan.SerialNumberStr));
    return scan;
}

void TStationContext::SetCaption(const QString& caption)
{
    if (!BoardGone() && FStation.Operator)
        FStation.Operator->SetCaption(caption);
}

uint32_t TStationContext::TickCount()
{
    // The steady clock is not moved when the system time is set, so differences between ticks stay
    // true.
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    // Unsigned subtraction survives the wrap: from 4294967290 to 4 is 10 ms.
    return static_cast<uint32_t>(ms.count()); // the low 32 bits: the counter wraps
}

void TStationContext::Sleep(uint32_t ms)
{
    // Blocks the calling thread, which handles no events until the time is up.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
