#include "MainUnit.h"

#include "AnchorPanel.h"
#include "BarcodeUnit.h"
#include "BlurbUnit.h"
#include "CyclicMonitor.h"
#include "Memo.h"
#include "PanelTable.h"
#include "Tags.h"
#include "TheseUtils.h"
#include "discovery/DetectUnit.h"
#include "identity/IdentityReadBack.h"
#include "records/ResultsRecord.h"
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
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

QString PanelName(int index)
{
    return QStringLiteral("TagTest") + QString::number(index, 16).toUpper() + QStringLiteral("Panel");
}

TMainForm::TMainForm(const TKorvexDrv& drv, QWidget* parent)
    : QWidget(parent), FStation(new TStationRun(drv, PanelPlan(), this))
{
    FCaption = QString::fromLatin1(StationCaption);
    BuildLayout();
    FStation->SetOperator(this);
    connect(Run(), &TRunModel::StateChanged, this, &TMainForm::ShowTestState);
    connect(FStation, &TStationRun::RunningChanged, this, &TMainForm::UpdateRunControls);
    connect(FStation, &TStationRun::TestStarting, this,
            [this](int entry) { ScrollIntoView(TestTable[static_cast<size_t>(entry)].TestPanel); });
    connect(FStation, &TStationRun::OverallShown, this,
            [this](TTestState state) { PaintStateLabel(MasterResultLabel, state); });
    CyclicMonitor = new TCyclicMonitor(
        Board(), {CyclicList, CyclicGoButton, CyclicStopButton}, [this] { return TestRunning(); },
        [this] { return Closing(); }, this);
    connect(CyclicMonitor, &TCyclicMonitor::RunningChanged, this, [this](bool running) {
        FStation->SetMonitorRunning(running);
        UpdateRunControls();
    });
    // The monitor stops before the board's handle closes; the window lets go of the host once it has.
    connect(FStation, &TStationRun::BoardLeaving, CyclicMonitor, &TCyclicMonitor::BoardGone);
    connect(FStation, &TStationRun::BoardLeft, this, [this] {
        DetectFrame->ReleaseHost();
        UpdateRunControls();
    });
    // The scroll bar below the list's lines is the way to the readings further right: in view.
    connect(CyclicMonitor, &TCyclicMonitor::PanelGrown, this, [this] { ScrollIntoView(CyclicPanel); });
    FormCreate();
    // A failed scan is said in the caption (the list alone would just stay empty); a good one
    // takes that back.
    DetectFrame->OnDetectFailed = [this](TDetectFrame* frame) {
        FScanProblem = frame->FailureText();
        ShowCaption();
    };
    DetectFrame->OnDetectComplete = [this](TDetectFrame*) {
        FScanProblem.clear();
        ShowCaption();
    };
}

TMainForm::~TMainForm()
{
    // The station outlives the window's children only as long as they are: nobody is left to ask.
    FStation->SetOperator(nullptr);
}

void TMainForm::FormCreate()
{
    QFont font = this->font();
    UseSystemFont(font);
    setFont(font);

    // The entries as the layout made them: panels, controls and procedures from the panel table.
    for (size_t n = 0; n < TestTable.size(); ++n) {
        const int i = static_cast<int>(n);
        TTestData& entry = TestTable[n];
        QWidget* panel = entry.TestPanel;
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
        ShowTestState(i);
    }
    UpdateRunControls();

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
    // Narrower than designed, the right-anchored result labels would slide over the Test and
    // Details buttons: the designed width is the least the window takes.
    setMinimumWidth(width());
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
    FStation->Close();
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
    if (index >= 0 && static_cast<size_t>(index) < TestTable.size())
        PaintStateLabel(TestTable[index].ResultLabel, Run()->State(static_cast<size_t>(index)));
    bool anyTested = false;
    for (size_t i = 0; i < TestTable.size(); ++i)
        anyTested = anyTested || Run()->State(i) != tsUntested;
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
    if (entry.DetailButton->isChecked())
        ScrollIntoView(entry.TestPanel);
}

void TMainForm::CyclicDetailButtonClick()
{
    CyclicPanel->setFixedHeight(CyclicDetailButton->isChecked() ? Tag(CyclicPanel) : CollapsedHeight);
    if (CyclicDetailButton->isChecked())
        ScrollIntoView(CyclicPanel);
}

void TMainForm::ScrollIntoView(QWidget* panel)
{
    // Once the stack and the scroll range have taken the panel's new height.
    QTimer::singleShot(0, panel, [this, panel] {
        if (Closing())
            return;
        ClientArea->layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        FScroll->ensureWidgetVisible(panel, 0, 0);
    });
}

void TMainForm::SetCaption(const QString& caption)
{
    FCaption = caption;
    ShowCaption();
}

void TMainForm::SetConnectRefused(bool refused, const QString& host)
{
    FConnectRefused = refused;
    FRefusedHost = host;
    ShowCaption();
}

void TMainForm::SetRecordNotSaved(bool notSaved)
{
    FRecordNotSaved = notSaved;
    ShowCaption();
}

void TMainForm::SetStoreBacklog(const QString& line)
{
    FStoreBacklog = line;
    ShowCaption();
}

void TMainForm::ShowCaption()
{
    // Warnings lead, where no title bar cuts them off; what they are about (a host) comes last,
    // where a bar that cuts the middle still shows it.
    QString title = FCaption;
    if (!FBoardProblem.isEmpty())
        title = FBoardProblem + QStringLiteral(" - ") + title;
    if (FConnectRefused) {
        title = QStringLiteral("not connected - ") + title + QStringLiteral(" - ")
            + (FRefusedHost.isEmpty() ? QStringLiteral("no host given") : QStringLiteral("host ") + FRefusedHost);
    }
    if (!FScanProblem.isEmpty())
        title += QStringLiteral(" - ") + FScanProblem;
    if (!FStoreBacklog.isEmpty())
        title = FStoreBacklog + QStringLiteral(" - ") + title;
    if (FRecordNotSaved)
        title = QLatin1String(RecordNotSaved) + QStringLiteral(" - ") + title;
    setWindowTitle(title);
}

void TMainForm::UpdateRunControls()
{
    // A click that the one-test-at-a-time rule would drop is not offered.
    // A test would change the converter under the running monitor: the monitor is stopped first.
    const bool monitoring = CyclicMonitor && CyclicMonitor->Running();
    const bool idle = !TestRunning() && !monitoring;
    for (const TTestData& entry : TestTable)
        if (entry.TestButton)
            entry.TestButton->setEnabled(idle && Board().DeviceHandle != nullptr);
    TestAllButton->setEnabled(idle);
    CyclicGoButton->setEnabled(idle);
}

void TMainForm::ConnectButtonClick()
{
    ConnectButton->hide();
    const QByteArray host = DetectFrame->Host();
    const bool connected = FStation->Connect(host);
    FBoardProblem.clear();
    if (!connected) {
        ConnectButton->show();
        SetConnectRefused(true, QString::fromLocal8Bit(host));
        return;
    }
    // Rescans while connected keep showing the connected host, so a later Connect reaches it.
    DetectFrame->HoldHost(QString::fromLocal8Bit(host));
    DisconnectButton->show();
    // A count left from the board before is no count of this one: the caption says so while it
    // is connected (the input tests and the monitor refuse to judge by it).
    if (Board().ChannelCountUnreported)
        FBoardProblem = Board().FeaturesUnread ? QStringLiteral("features not read")
                                               : QStringLiteral("no channel count from the board");
    SetConnectRefused(false);
    UpdateRunControls();
    if (BlurbForm && !BlurbForm->isVisible())
        BlurbForm->show();
}

void TMainForm::DisconnectButtonClick()
{
    DisconnectButton->hide();
    FStation->Disconnect();
    // The identified board has left the bench.
    FBoardProblem.clear();
    FConnectRefused = false;
    SetCaption(QString::fromLatin1(StationCaption));
    ConnectButton->show();
}

void TMainForm::TestAllButtonClick()
{
    FStation->TestAll();
}

void TMainForm::GoButtonClick(QObject* sender)
{
    const int i = Tag(sender);
    if (i >= 0)
        RunTest(static_cast<size_t>(i));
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
    if (TestRunning() || Closing())
        return;
    IdentityReadBack(*FStation->Context(Barcode), Board());
}
