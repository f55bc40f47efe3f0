#include "MainUnit.h"

#include "AnchorPanel.h"
#include "BarcodeUnit.h"
#include "BlurbUnit.h"
#include "CyclicMonitor.h"
#include "Memo.h"
#include "PanelContext.h"
#include "Tags.h"
#include "TheseUtils.h"
#include "discovery/DetectUnit.h"
#include "identity/IdentityReadBack.h"
#include "station/StationCaption.h"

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

TMainForm::TMainForm(const TKorvexDrv& drv, QWidget* parent) : QWidget(parent), Board(drv)
{
    BuildLayout();
    CyclicMonitor = new TCyclicMonitor(*this);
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
        entry.Procedure = static_cast<size_t>(i) < FPanelProcedures.size() ? FPanelProcedures[i] : nullptr;
        SetTag(panel, panel->height());
        if (entry.TestButton)
            SetTag(entry.TestButton, i);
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
    // An open scan ends as if the operator had closed it.
    if (BarcodeForm && BarcodeForm->isVisible())
        BarcodeForm->reject();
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
    // The identified board has left the bench.
    setWindowTitle(QString::fromLatin1(StationCaption));
    ConnectButton->show();
}

void TMainForm::TestAllButtonClick()
{
    if (FTestRunning)
        return;
    FTestRunning = true;
    for (TTestData& entry : TestTable)
        entry.TestState = tsUntested;
    ShowTestState(-1);
    PaintStateLabel(MasterResultLabel, tsTesting);

    // Every entry's test, whether its button is enabled or not; each runs to its end.
    for (size_t i = 0; i < TestTable.size() && !FClosing; ++i)
        RunEntry(i);
    FTestRunning = false;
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

void TMainForm::GoButtonClick(QObject* sender)
{
    const int i = Tag(sender);
    if (i >= 0)
        RunTest(static_cast<size_t>(i));
}

bool TMainForm::RunTest(size_t entry)
{
    if (FTestRunning || FClosing)
        return false;
    FTestRunning = true;
    RunEntry(entry);
    FTestRunning = false;
    return true;
}

void TMainForm::RunEntry(size_t entry)
{
    if (entry >= TestTable.size() || !TestTable[entry].ResultMemo || !TestTable[entry].Procedure)
        return;
    // A copy: the procedure stays alive even if the table changes under a running test.
    const TTestProcedure procedure = TestTable[entry].Procedure;
    TPanelContext ctx(*this, entry);
    procedure(ctx, Board);
}

void TMainForm::CyclicGoButtonClick()
{
    CyclicMonitor->Go();
}

void TMainForm::CyclicStopButtonClick()
{
    CyclicMonitor->Stop();
}

void TMainForm::Button1Click()
{
    // It writes into the board: never between a running test's calls.
    if (FTestRunning || FClosing)
        return;
    TPanelContext ctx(*this, BarcodeEntry);
    IdentityReadBack(ctx, Board);
}
