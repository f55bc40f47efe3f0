// The main window: discovery strip, master panel, the stack of test panels, the cyclic panel.
#pragma once

#include "Board.h"
#include "TestContext.h"
#include "TestState.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;
class TBlurbForm;
class TDetectFrame;
class TMemo;
class TAnchorPanel;

// "TagTest" + the entry number in upper-case hexadecimal + "Panel".
QString PanelName(int index);

// One test panel's controls (owned by the window) and its state.
struct TTestData {
    QFrame* TestPanel = nullptr;
    QLabel* TitleLabel = nullptr;
    QPushButton* TestButton = nullptr;
    QToolButton* DetailButton = nullptr; // may be missing
    QLabel* ResultLabel = nullptr;
    TMemo* ResultMemo = nullptr;
    TTestState TestState = tsUntested;
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int CollapsedHeight = 41;

    explicit TMainForm(const TKorvexDrv& drv, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The connected board: handle and profile, shared by every test.
    TBoard Board;
    // One entry per test panel, in panel-number order.
    std::vector<TTestData> TestTable;
    // Shown beside this window on every successful Connect.
    TBlurbForm* BlurbForm = nullptr;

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
    QPushButton* Button1 = nullptr;

    // Repaints one entry's result label (or all, for -1) and the overall label.
    void ShowTestState(int index);
    void DetailButtonClick(QObject* sender);
    void CyclicDetailButtonClick();

    void ConnectButtonClick();
    void DisconnectButtonClick();
    void TestAllButtonClick();
    void DetectFrameRedetectButtonClick(QObject* sender);

    // The twelve tests, in panel order.
    void BarcodeGoButtonClick();
    void DIOPullupGoButtonClick();
    void DIOLoopbackGoButtonClick();
    void CalibrationVoltagesGoButtonClick();
    void ADSEGroundGoButtonClick();
    void ADSEUnipolarGoButtonClick();
    void ADSEBipolarGoButtonClick();
    void ADDifferentialGoButtonClick();
    void ADCalibrateGoButtonClick();
    void DARangesGoButtonClick();
    void DARampGoButtonClick();
    void DACalibrateGoButtonClick();

    void CyclicGoButtonClick();
    void CyclicStopButtonClick();
    void Button1Click();

    // True once the window has been closed; running tests wind down.
    bool Closing() const { return FClosing; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void FormCreate();
    void FormShow();
    void RunTest(int entry, void (*test)(TTestContext&, const TBoard&));

    QScrollArea* FScroll = nullptr;
    bool FShown = false;
    bool FClosing = false;
};
