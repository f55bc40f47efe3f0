#include "MainUnit.h"

#include "AnchorPanel.h"
#include "BarcodeUnit.h"
#include "BlurbUnit.h"
#include "CyclicMonitor.h"
#include "Memo.h"
#include "PanelContext.h"
#include "PanelTable.h"
#include "RunBinding.h"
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

TMainForm::TMainForm(const TKorvexDrv& drv, QWidget* parent) : QWidget(parent), Board(drv)
{
    FCaption = QString::fromLatin1(StationCaption);
    BuildLayout();
    QStringList titles;
    for (const TPanelDesign& design : PanelDesigns)
        titles << QString::fromUtf8(design.Title);
    Run = new TRunModel(titles, this);
    connect(Run, &TRunModel::LogChanged, this, &TMainForm::PaintLog);
    connect(Run, &TRunModel::StateChanged, this, &TMainForm::ShowTestState);
    CyclicMonitor = new TCyclicMonitor(
        Board, {CyclicList, CyclicGoButton, CyclicStopButton}, [this] { return TestRunning(); },
        [this] { return Closing(); }, this);
    connect(CyclicMonitor, &TCyclicMonitor::RunningChanged, this, &TMainForm::UpdateRunControls);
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

TMainForm::~TMainForm() = default;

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
    FClosing = true;
    event->accept();
    // The board's record ends here; a test still running ends as interrupted.
    Run->EndSession();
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
        PaintStateLabel(TestTable[index].ResultLabel, Run->State(static_cast<size_t>(index)));
    bool anyTested = false;
    for (size_t i = 0; i < TestTable.size(); ++i)
        anyTested = anyTested || Run->State(i) != tsUntested;
    PaintStateLabel(MasterResultLabel, anyTested ? tsTesting : tsUntested);
}

void TMainForm::PaintLog(int panel, TRunModel::TLogEdit edit, const QString& line)
{
    if (panel < 0 || static_cast<size_t>(panel) >= TestTable.size())
        return;
    TMemo* memo = TestTable[static_cast<size_t>(panel)].ResultMemo;
    if (!memo)
        return;
    switch (edit) {
    case TRunModel::LogAdd:
        memo->Add(line);
        break;
    case TRunModel::LogReplaceLast:
        memo->ReplaceLast(line);
        break;
    case TRunModel::LogDeleteLast:
        memo->DeleteLast();
        break;
    case TRunModel::LogClear:
        memo->ClearLines();
        break;
    }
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
        if (FClosing)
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

QString TMainForm::StopLine(size_t entry)
{
    QString line = QString::fromLatin1(BoardGoneLine);
    if (entry < PanelDesigns.size() && PanelDesigns[entry].PartlyWritten)
        line += QStringLiteral(" The board may hold %1.").arg(QLatin1String(PanelDesigns[entry].PartlyWritten));
    return line;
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
    const bool idle = !FTestRunning && !monitoring;
    for (const TTestData& entry : TestTable)
        if (entry.TestButton)
            entry.TestButton->setEnabled(idle && Board.DeviceHandle != nullptr);
    TestAllButton->setEnabled(idle);
    CyclicGoButton->setEnabled(idle);
}

void TMainForm::ConnectButtonClick()
{
    ConnectButton->hide();
    Run->ResetStates();
    QCoreApplication::processEvents();

    const QByteArray host = DetectFrame->Host();
    Board.DeviceHandle = Board.Drv.ConnectA(host.isEmpty() ? nullptr : host.constData(), 0);
    FBoardProblem.clear();
    if (!Board.DeviceHandle) {
        ConnectButton->show();
        SetConnectRefused(true, QString::fromLocal8Bit(host));
        return;
    }
    // Rescans while connected keep showing the connected host, so a later Connect reaches it.
    DetectFrame->HoldHost(QString::fromLocal8Bit(host));
    DisconnectButton->show();
    ReadBoardProfile(Board);
    // A count left from the board before is no count of this one: the caption says so while it
    // is connected (the input tests and the monitor refuse to judge by it).
    if (Board.ChannelCountUnreported)
        FBoardProblem = Board.FeaturesUnread ? QStringLiteral("features not read")
                                             : QStringLiteral("no channel count from the board");
    SetConnectRefused(false);
    // Every panel's log belongs to the board session it was written in: what the panels showed
    // (a stopped test's line, a run without a board) is not about this board.
    Run->ClearAll();
    Run->BeginSession(QString::fromLocal8Bit(host), static_cast<const TBoardProfile&>(Board));
    UpdateRunControls();
    if (BlurbForm && !BlurbForm->isVisible())
        BlurbForm->show();
}

void TMainForm::DisconnectButtonClick()
{
    DisconnectButton->hide();
    // The running test's or the monitor's next call must not reach the library with the closed
    // handle.
    if (FRun)
        FRun->BoardGone();
    CyclicMonitor->BoardGone();
    Board.Drv.Disconnect(Board.DeviceHandle);
    Board.DeviceHandle = nullptr;
    DetectFrame->ReleaseHost();
    UpdateRunControls();
    // The board's record ends with what the panels showed; a running test ends as interrupted.
    Run->EndSession();
    Run->ClearAll();
    // The identified board has left the bench.
    FBoardProblem.clear();
    FConnectRefused = false;
    SetCaption(QString::fromLatin1(StationCaption));
    ConnectButton->show();
}

void TMainForm::TestAllButtonClick()
{
    if (FTestRunning || CyclicMonitor->Running())
        return;
    FTestRunning = true;
    UpdateRunControls();
    Run->ResetStates();
    PaintStateLabel(MasterResultLabel, tsTesting);
    Run->BeginTestAll();

    // Every entry's test, whether its button is enabled or not; each runs to its end. A board
    // disconnected under a test ends the run after that test.
    for (size_t i = 0; i < TestTable.size() && !FClosing; ++i)
        if (!RunEntry(i, true))
            break;
    FTestRunning = false;
    // Closing ended the session, and the run with it, as interrupted.
    if (FClosing)
        return;
    UpdateRunControls();

    size_t passed = 0;
    size_t failed = 0;
    for (size_t i = 0; i < TestTable.size(); ++i) {
        passed += Run->State(i) == tsPass;
        failed += Run->State(i) == tsFail;
    }
    // The run's result is what the master label shows; left "testing", it has none.
    TOutcome overall = TOutcome::Interrupted;
    if (failed > 0) {
        PaintStateLabel(MasterResultLabel, tsFail);
        overall = TOutcome::Fail;
    } else if (passed == TestTable.size()) {
        PaintStateLabel(MasterResultLabel, tsPass);
        overall = TOutcome::Pass;
    }
    Run->EndTestAll(overall);
}

void TMainForm::GoButtonClick(QObject* sender)
{
    const int i = Tag(sender);
    if (i >= 0)
        RunTest(static_cast<size_t>(i));
}

bool TMainForm::RunTest(size_t entry)
{
    if (FTestRunning || FClosing || CyclicMonitor->Running())
        return false;
    FTestRunning = true;
    UpdateRunControls();
    RunEntry(entry, false);
    FTestRunning = false;
    if (!FClosing)
        UpdateRunControls();
    return true;
}

bool TMainForm::RunEntry(size_t entry, bool byTestAll)
{
    if (entry >= TestTable.size() || !TestTable[entry].ResultMemo || !TestTable[entry].Procedure)
        return true;
    // A copy: the procedure stays alive even if the table changes under a running test.
    const TTestProcedure procedure = TestTable[entry].Procedure;
    // The test talks to the board it was started on, through a binding that Disconnect can cut.
    TRunBinding binding(Board.Drv);
    const TBoard board(binding.Drv(), Board);
    FRun = &binding;
    ScrollIntoView(TestTable[entry].TestPanel);
    // The options that set what the test expects belong with its attempt.
    TAttemptOptions options;
    options.Halvecor = HalvecorCheck->isChecked();
    Run->BeginAttempt(entry, byTestAll ? TStartedBy::TestAll : TStartedBy::Single, options);
    const uint64_t session = Run->Session().Number;
    TOutcome ending = TOutcome::NotRun;
    {
        TPanelContext ctx(*this, entry, &binding);
        procedure(ctx, board);
        ending = ctx.Outcome;
    }
    // After a Disconnect or a close the session has ended already, and this does nothing.
    Run->EndAttempt(entry, ending);
    FRun = nullptr;
    if (!binding.Gone())
        return true;
    if (!FClosing && Run->Session().Number == session) {
        // What the test did after the board went is not the board's fault: one line says why it
        // ended. The session ended at the Disconnect: this is for the screen alone. Once another
        // board is connected the panel is that board's, and the line would be a lie about it.
        Run->Add(entry, StopLine(entry));
        Run->SetState(entry, tsFail);
    }
    return false;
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
    TPanelContext ctx(*this, Barcode);
    IdentityReadBack(ctx, Board);
}
