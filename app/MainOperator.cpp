// The main window as the run's operator: a test's questions answered with this window's dialogs.
#include "MainUnit.h"

#include "AskThreads.h"
#include "BarcodeUnit.h"
#include "RangeUnit.h"

#include <QCheckBox>
#include <QMessageBox>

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

bool TMainForm::HalvecorChecked() const
{
    return HalvecorCheck->isChecked();
}

void TMainForm::Inform(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("InformBox"));
    box.exec();
}

std::unique_ptr<TPendingQuestion> TMainForm::AskYesNoLater(const QString& prompt, const QString& title)
{
    return std::make_unique<TAskThreadQuestion>(prompt, title);
}

bool TMainForm::AskDacRanges(std::array<int, DacCount>& rangeIndexes)
{
    if (RangeForm == nullptr || !RangeForm->AskModal())
        return false;
    rangeIndexes = RangeForm->RangeIndexes();
    return true;
}

TBarcodeScan TMainForm::ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv)
{
    // Without the dialog (a window built alone) the scan is cancelled.
    if (!BarcodeForm)
        return {};
    return BarcodeForm->Scan(handle, drv);
}
