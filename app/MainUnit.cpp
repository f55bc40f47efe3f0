#include "MainUnit.h"

#include "AnchorPanel.h"
#include "BlurbUnit.h"
#include "Memo.h"
#include "Tags.h"
#include "TheseUtils.h"
#include "discovery/DetectUnit.h"
#include "tests/adc/CalibrationVoltages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>

QString PanelName(int index)
{
    return QStringLiteral("TagTest") + QString::number(index, 16).toUpper() + QStringLiteral("Panel");
}

namespace {

// A test procedure's view of its panel in this window.
class TPanelContext : public TTestContext {
public:
    TPanelContext(TMainForm& form, int entry) : FForm(form), FEntry(entry) {}

    void Add(const QString& line) override { Memo()->Add(line); }
    void ReplaceLast(const QString& line) override { Memo()->ReplaceLast(line); }
    void DeleteLast() override { Memo()->DeleteLast(); }
    void Clear() override { Memo()->ClearLines(); }
    void ShowState(TTestState state) override
    {
        FForm.TestTable[FEntry].TestState = state;
        FForm.ShowTestState(FEntry);
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    bool Closing() const override { return FForm.Closing(); }
    void Inform(const QString& text, const QString& caption) override
    {
        if (FForm.Closing())
            return;
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, &FForm);
        box.setObjectName(QStringLiteral("InformBox"));
        box.exec();
    }
    bool HalvecorChecked() const override { return FForm.HalvecorCheck->isChecked(); }

private:
    TMemo* Memo() const { return FForm.TestTable[FEntry].ResultMemo; }

    TMainForm& FForm;
    int FEntry;
};

} // namespace

TMainForm::TMainForm(const TKorvexDrv& drv, QWidget* parent) : QWidget(parent), Board(drv)
{
    BuildLayout();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    QFont font = this->font();
    UseSystemFont(font);
    setFont(font);

    TestTable.clear();
    for (int i = 0;; ++i) {
        QWidget* panel = nullptr;
        const QString name = PanelName(i);
        for (QObject* child : ClientArea->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && widget->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                panel = widget;
                break;
            }
        }
        if (!panel)
            break;
        TTestData entry;
        entry.TestPanel = qobject_cast<QFrame*>(panel);
        entry.TitleLabel = qobject_cast<QLabel*>(FindChildByNameSuffix(panel, QStringLiteral("TitleLabel")));
        entry.TestButton = qobject_cast<QPushButton*>(FindChildOfClass(panel, QPushButton::staticMetaObject));
        entry.DetailButton = qobject_cast<QToolButton*>(FindChildOfClass(panel, QToolButton::staticMetaObject));
        entry.ResultLabel = qobject_cast<QLabel*>(FindChildByNameSuffix(panel, QStringLiteral("ResultLabel")));
        entry.ResultMemo = qobject_cast<TMemo*>(FindChildOfClass(panel, TMemo::staticMetaObject));
        SetTag(panel, panel->height());
        if (entry.DetailButton) {
            SetTag(entry.DetailButton, i);
            entry.DetailButton->setChecked(false);
        }
        if (entry.ResultMemo)
            entry.ResultMemo->setReadOnly(true);
        panel->setFixedHeight(CollapsedHeight);
        entry.TestState = tsUntested;
        TestTable.push_back(entry);
        ShowTestState(i);
        if (entry.TestButton)
            entry.TestButton->setEnabled(false);
    }

    SetTag(CyclicPanel, CyclicPanel->height());
    CyclicPanel->setFixedHeight(CollapsedHeight);
    CyclicDetailButton->setChecked(false);

    const double panels = static_cast<double>(TestTable.size());
    resize(width(), static_cast<int>(std::nearbyint((panels + 1.5) * CollapsedHeight)));
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    // Lay the strips out now, so the master panel has the width the operator will see.
    ClientArea->layout()->activate();
    FScroll->widget()->resize(FScroll->viewport()->width(), ClientArea->height());
    const int d = MasterResultLabel->x() + MasterResultLabel->width() + 8 - MasterPanel->width();
    if (d != 0)
        resize(width() + d, height());
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, also when a test is still running beneath us
    // or the notes window is open: the running test sees Closing() and winds down.
    FClosing = true;
    event->accept();
    if (BlurbForm)
        BlurbForm->hide();
    QCoreApplication::quit();
}

void TMainForm::ShowTestState(int index)
{
    if (index == -1) {
        for (const TTestData& entry : TestTable)
            PaintStateLabel(entry.ResultLabel, entry.TestState);
    } else if (index >= 0 && static_cast<size_t>(index) < TestTable.size()) {
        PaintStateLabel(TestTable[index].ResultLabel, TestTable[index].TestState);
    }
    bool anyTested = false;
    for (const TTestData& entry : TestTable)
        anyTested = anyTested || entry.TestState != tsUntested;
    PaintStateLabel(MasterResultLabel, anyTested ? tsTesting : tsUntested);
}

void TMainForm::DetailButtonClick(QObject* sender)
{
    const int i = Tag(sender);
    if (i < 0 || static_cast<size_t>(i) >= TestTable.size())
        return;
    const TTestData& entry = TestTable[i];
    if (!entry.DetailButton) {
        QMessageBox::warning(this, QStringLiteral("Null DetailButton"),
                             QStringLiteral("Failed to find detail button %1. Contact Software for details.").arg(i));
        return;
    }
    entry.TestPanel->setFixedHeight(entry.DetailButton->isChecked() ? Tag(entry.TestPanel) : CollapsedHeight);
}

void TMainForm::CyclicDetailButtonClick()
{
    CyclicPanel->setFixedHeight(CyclicDetailButton->isChecked() ? Tag(CyclicPanel) : CollapsedHeight);
}

void TMainForm::ConnectButtonClick()
{
    ConnectButton->hide();
    for (TTestData& entry : TestTable)
        entry.TestState = tsUntested;
    ShowTestState(-1);
    QCoreApplication::processEvents();

    const QByteArray host = DetectFrame->Host();
    Board.DeviceHandle = Board.Drv.ConnectA(host.isEmpty() ? nullptr : host.constData(), 0);
    if (!Board.DeviceHandle) {
        ConnectButton->show();
        return;
    }
    DisconnectButton->show();
    ReadBoardProfile(Board);
    for (const TTestData& entry : TestTable)
        if (entry.TestButton)
            entry.TestButton->setEnabled(true);
    if (BlurbForm && !BlurbForm->isVisible())
        BlurbForm->show();
}

void TMainForm::DisconnectButtonClick()
{
    DisconnectButton->hide();
    for (const TTestData& entry : TestTable)
        if (entry.TestButton)
            entry.TestButton->setEnabled(false);
    Board.Drv.Disconnect(Board.DeviceHandle);
    Board.DeviceHandle = nullptr;
    for (TTestData& entry : TestTable) {
        if (entry.ResultMemo)
            entry.ResultMemo->ClearLines();
        entry.TestState = tsUntested;
    }
    ShowTestState(-1);
    ConnectButton->show();
}

void TMainForm::TestAllButtonClick()
{
    for (TTestData& entry : TestTable)
        entry.TestState = tsUntested;
    ShowTestState(-1);
    PaintStateLabel(MasterResultLabel, tsTesting);

    // The click action of each Test button, enabled or not; each test runs to its end.
    for (size_t i = 0; i < TestTable.size() && !FClosing; ++i)
        if (TestTable[i].TestButton)
            emit TestTable[i].TestButton->clicked(false);
    if (FClosing)
        return;

    size_t passed = 0;
    size_t failed = 0;
    for (const TTestData& entry : TestTable) {
        passed += entry.TestState == tsPass;
        failed += entry.TestState == tsFail;
    }
    if (failed > 0)
        PaintStateLabel(MasterResultLabel, tsFail);
    else if (passed == TestTable.size())
        PaintStateLabel(MasterResultLabel, tsPass);
}

void TMainForm::DetectFrameRedetectButtonClick(QObject* sender)
{
    DetectFrame->RedetectButtonClick(sender);
}

void TMainForm::RunTest(int entry, void (*test)(TTestContext&, const TBoard&))
{
    if (entry < 0 || static_cast<size_t>(entry) >= TestTable.size() || !TestTable[entry].ResultMemo)
        return;
    TPanelContext ctx(*this, entry);
    test(ctx, Board);
}

// Tests that are not built yet stay wired to their buttons and do nothing.
void TMainForm::BarcodeGoButtonClick() {}
void TMainForm::DIOPullupGoButtonClick() {}
void TMainForm::DIOLoopbackGoButtonClick() {}
void TMainForm::CalibrationVoltagesGoButtonClick() { RunTest(3, &CalibrationVoltagesTest); }
void TMainForm::ADSEGroundGoButtonClick() {}
void TMainForm::ADSEUnipolarGoButtonClick() {}
void TMainForm::ADSEBipolarGoButtonClick() {}
void TMainForm::ADDifferentialGoButtonClick() {}
void TMainForm::ADCalibrateGoButtonClick() {}
void TMainForm::DARangesGoButtonClick() {}
void TMainForm::DARampGoButtonClick() {}
void TMainForm::DACalibrateGoButtonClick() {}
void TMainForm::CyclicGoButtonClick() {}
void TMainForm::CyclicStopButtonClick() {}
void TMainForm::Button1Click() {}
