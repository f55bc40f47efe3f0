// The main window: discovery strip, master panel, the stack of test panels, the cyclic panel.
#pragma once

#include "StateLabel.h"
#include "station/Board.h"
#include "station/Operator.h"
#include "station/RunModel.h"
#include "station/StationRun.h"
#include "station/TestContext.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class TBarcodeForm;
class TBlurbForm;
class TCyclicMonitor;
class TRangeForm;
class TDetectFrame;
class TMemo;
class TAnchorPanel;

// "TagTest" + the entry number in upper-case hexadecimal + "Panel".
QString PanelName(int index);

// One test panel's controls (owned by the window). Its state and log live in the run model; the
// controls paint them. The procedure its Test button runs is the station's.
struct TTestData {
    QFrame* TestPanel = nullptr;
    QLabel* TitleLabel = nullptr;
    QPushButton* TestButton = nullptr;
    QPointer<QToolButton> DetailButton; // may be missing (null once deleted)
    QLabel* ResultLabel = nullptr;
    TMemo* ResultMemo = nullptr;
};

// The window is a view of the station's run: it forwards the operator's clicks to it, paints from
// its signals, and answers its questions (the operator's part of a test) with dialogs.
class TMainForm : public QWidget, public TOperator {
    Q_OBJECT
public:
    static constexpr int CollapsedHeight = 41;

    explicit TMainForm(const TKorvexDrv& drv, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The run this window shows (owned by this window): the board, each panel's state and log
    // (one panel for each TestTable entry), the board session and its attempts. The panels paint
    // from its signals.
    TStationRun* Station() const { return FStation; }
    // A test panel's controls (entry: its number in panel order), and every panel's; the rest of
    // the window's controls are found by the names the layout gives them.
    const TTestData& Panel(size_t entry) const { return TestTable.at(entry); }
    const std::vector<TTestData>& Panels() const { return TestTable; }
    // Runs the A/D Cyclic panel's live list (owned by this window).
    TCyclicMonitor* Monitor() const { return CyclicMonitor; }
    // The notes window and the dialogs, made after this window (CreateHiddenWindows).
    void SetBlurbForm(TBlurbForm* form) { BlurbForm = form; }
    void SetRangeForm(TRangeForm* form) { RangeForm = form; }
    void SetBarcodeForm(TBarcodeForm* form) { BarcodeForm = form; }

    // Repaints one entry's result label and the overall label from the run's states.
    void ShowTestState(int index);
    void DetailButtonClick(QObject* sender);
    void CyclicDetailButtonClick();

    void ConnectButtonClick();
    void DisconnectButtonClick();
    void TestAllButtonClick();

    // A Test button's click: runs the test of the entry in the button's Tag.
    void GoButtonClick(QObject* sender);
    // Runs one entry's test on its panel, unless a test is running already: one test at a time,
    // however the window is clicked while a test processes events. False when it did not run.
    bool RunTest(size_t entry) { return FStation->RunTest(entry); }
    // True while a test or Test All runs.
    bool TestRunning() const { return FStation->TestRunning(); }

    void CyclicGoButtonClick();
    void CyclicStopButtonClick();
    // The identity read-back diagnostic, into the Barcode panel's log; not inside a running test.
    void Button1Click();

    // True once the window has been closed; running tests wind down.
    bool Closing() const { return FStation->Closing(); }

    // ---- The operator's part of a test, answered with this window's dialogs ----
    // The caption a test gives the window (which board is on the bench).
    void SetCaption(const QString& caption) override;
    bool HalvecorChecked() const override;
    void Inform(const QString& text, const QString& caption) override;
    std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) override;
    bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) override;
    TBarcodeScan ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv) override;

    // The results record's last write failed. While it stands the caption begins with "record not
    // saved": first, where no title bar cuts it off however narrow the window. The reason itself
    // is longer (a folder's path) than a title bar shows; the program writes it on stderr.
    void SetRecordNotSaved(bool notSaved);
    // Records the line's store does not hold yet ("3 records not yet in the database"), beside the
    // record's warning in the caption; empty: none.
    void SetStoreBacklog(const QString& line);

    // The last line of a test that was running when its board was disconnected.
    static constexpr const char* BoardGoneLine = TStationRun::BoardGoneLine;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void FormCreate();
    void FormShow();
    // Test buttons, Test All and the monitor's Go as the running test and the connection allow.
    void UpdateRunControls();
    void ScrollIntoView(QWidget* panel);
    // A refused Connect (the host, or none given), named in the caption until the next Connect or
    // Disconnect.
    void SetConnectRefused(bool refused, const QString& host = QString());
    void ShowCaption();

    // The connected board and the run: the station's.
    TBoard& Board() const { return FStation->Board(); }
    TRunModel* Run() const { return &FStation->Run(); }

    TStationRun* FStation;
    // One entry per test panel, in panel-number order.
    std::vector<TTestData> TestTable;
    // Shown beside this window on every successful Connect.
    TBlurbForm* BlurbForm = nullptr;
    // The DAC range dialog that D/A Ranges opens.
    TRangeForm* RangeForm = nullptr;
    // The Barcode test's scan dialog (modal).
    TBarcodeForm* BarcodeForm = nullptr;

    // The panel that holds the stacked strips (the window's scrolling client area).
    QWidget* ClientArea = nullptr;
    TDetectFrame* DetectFrame = nullptr;
    TAnchorPanel* MasterPanel = nullptr;
    QPushButton* ConnectButton = nullptr;
    QPushButton* DisconnectButton = nullptr;
    QLabel* Label9 = nullptr;
    QCheckBox* HalvecorCheck = nullptr;
    QPushButton* TestAllButton = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* MasterResultLabel = nullptr;
    TAnchorPanel* CyclicPanel = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* CyclicGoButton = nullptr;
    QPushButton* CyclicStopButton = nullptr;
    QToolButton* CyclicDetailButton = nullptr;
    QListWidget* CyclicList = nullptr;
    // Runs the A/D Cyclic panel's live list (owned by this window).
    TCyclicMonitor* CyclicMonitor = nullptr;
    QPushButton* Button1 = nullptr;

    QScrollArea* FScroll = nullptr;
    bool FShown = false;
    QString FCaption;
    // What the caption says beside the board: why the last Connect was refused (its host, or
    // that none was given), why the connected board's channel count is not its own, why the
    // last scan failed. Each has its own life: a scan's end does not take back a refusal.
    bool FConnectRefused = false;
    QString FRefusedHost;
    QString FBoardProblem;
    QString FScanProblem;
    bool FRecordNotSaved = false;
    QString FStoreBacklog;
};
