#include "PanelContext.h"

#include "AskThreads.h"
#include "BarcodeUnit.h"
#include "MainUnit.h"
#include "RangeUnit.h"
#include "RunBinding.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>

#include <chrono>
#include <thread>

namespace {

// The scope question of a running test: a yes/no box that stays open while the test goes on.
class TAskThreadQuestion : public TPendingQuestion {
public:
    TAskThreadQuestion(const QString& prompt, const QString& title)
    {
        FAsk.Prompt = prompt;
        FAsk.Title = title;
        // Topmost: a click on the main window while the test goes on must not bury the question
        // (the operator would see only the box's edges and the test would wait for ever).
        FAsk.OtherFlags |= TAskThread::Topmost;
        FAsk.Start();
    }
    bool TryWait() override { return FAsk.TryWait(); }
    int32_t AskResult() const override { return FAsk.AskResult; }
    void Withdraw() override { FAsk.Close(); }

private:
    TAskThread FAsk;
};

} // namespace

bool TPanelContext::BoardGone() const
{
    return FRun && FRun->Gone();
}

void TPanelContext::Add(const QString& line)
{
    if (!BoardGone())
        FForm.Run->Add(FEntry, line);
}

void TPanelContext::ReplaceLast(const QString& line)
{
    if (!BoardGone())
        FForm.Run->ReplaceLast(FEntry, line);
}

void TPanelContext::DeleteLast()
{
    if (!BoardGone())
        FForm.Run->DeleteLast(FEntry);
}

void TPanelContext::Clear()
{
    if (!BoardGone())
        FForm.Run->Clear(FEntry);
}

void TPanelContext::ShowState(TTestState state)
{
    if (!BoardGone())
        FForm.Run->SetState(FEntry, state);
}

void TPanelContext::Measure(const TMeasurement& measurement)
{
    if (!BoardGone())
        FForm.Run->Measure(FEntry, measurement);
}

void TPanelContext::CheckBits(const TBitCheck& check)
{
    if (!BoardGone())
        FForm.Run->CheckBits(FEntry, check);
}

void TPanelContext::Answered(const TOperatorAnswer& answer)
{
    if (!BoardGone())
        FForm.Run->Answered(FEntry, answer);
}

void TPanelContext::MarkNotApplicable(const QString& reason)
{
    if (!BoardGone())
        FForm.Run->MarkNotApplicable(FEntry, reason);
}

void TPanelContext::ProcessMessages()
{
    QCoreApplication::processEvents();
}

bool TPanelContext::Closing() const
{
    return FForm.Closing() || BoardGone();
}

bool TPanelContext::HalvecorChecked() const
{
    return FForm.HalvecorCheck->isChecked();
}

void TPanelContext::Inform(const QString& text, const QString& caption)
{
    if (Closing())
        return;
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, &FForm);
    box.setObjectName(QStringLiteral("InformBox"));
    box.exec();
}

std::unique_ptr<TPendingQuestion> TPanelContext::AskYesNoLater(const QString& prompt, const QString& title)
{
    return std::make_unique<TAskThreadQuestion>(prompt, title);
}

bool TPanelContext::AskDacRanges(std::array<int, DacCount>& rangeIndexes)
{
    if (Closing() || FForm.RangeForm == nullptr || !FForm.RangeForm->AskModal())
        return false;
    rangeIndexes = FForm.RangeForm->RangeIndexes();
    return true;
}

TBarcodeScan TPanelContext::ScanBarcode(KorvexHandle handle)
{
    // Without the dialog (a window built alone) or once the station closes, the scan is cancelled.
    if (!FForm.BarcodeForm || Closing())
        return {};
    // The board may leave while the operator scans: the write goes through the test's binding.
    TBarcodeScan scan = FForm.BarcodeForm->Scan(handle, FRun ? FRun->Drv() : FForm.Board.Drv);
    // The session's board now carries this identity.
    if (scan.Written)
        FForm.Run->SetIdentity(QString::fromLocal8Bit(scan.ModelStr), QString::fromLocal8Bit(scan.SerialNumberStr));
    return scan;
}

void TPanelContext::SetCaption(const QString& caption)
{
    if (!BoardGone())
        FForm.SetCaption(caption);
}

uint32_t TPanelContext::TickCount()
{
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count()); // the low 32 bits: the counter wraps
}

void TPanelContext::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
