// The barcode dialog: the operator scans the board's square 2D barcode with a scanner that
// types like a keyboard (item code, Tab, serial number, Tab, model string, Enter); Enter (or OK)
// decodes the model string and writes the board's identity when the scan holds all of it.
#pragma once

#include "station/TestContext.h"

#include <QByteArray>
#include <QDialog>
#include <QMargins>
#include <QSize>
#include <QString>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TBarcodeForm : public QDialog {
    Q_OBJECT
public:
    explicit TBarcodeForm(const TKorvexDrv& drv, QWidget* parent = nullptr);

    // The handle the dialog writes through; set for every scan.
    KorvexHandle CR = nullptr;
    // The fields of one scan, 8-bit as the board takes them; emptied, with the memo, whenever
    // the dialog opens, so that nothing collected for one board reaches another.
    QByteArray ModelStr;
    QByteArray SerialNumberStr;
    QByteArray ItemCodeStr;
    // The message of this scan's failure; cleared with the fields when the dialog opens, so that
    // a scan closed on one board never reports another board's failure.
    QString ErrorStr;
    // This scan wrote the whole identity into the board.
    bool Written = false;

    QLabel* PromptLabel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // Module settings that nothing shows.
    QGroupBox* QUORB64M = nullptr;
    QCheckBox* CH15_CJC = nullptr;
    QCheckBox* CH31_CJC = nullptr;
    QGroupBox* QUORB32_0 = nullptr;
    QGroupBox* Gain0_7 = nullptr;
    QGroupBox* Gain8_15 = nullptr;
    QGroupBox* Gain16_23 = nullptr;
    QGroupBox* Gain24_31 = nullptr;
    QGroupBox* SigCond0 = nullptr;
    QComboBox* InputType0 = nullptr;
    QCheckBox* Excitation0 = nullptr;
    QLabel* NumeratorLabel = nullptr;
    QLineEdit* Numerator = nullptr;
    QLabel* DenominatorLabel = nullptr;
    QLineEdit* Denominator = nullptr;
    QTabWidget* pcQUORB32 = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* TabButton = nullptr;
    QPushButton* OKButton = nullptr;

    // The scanner protocol, for a key-down anywhere in the dialog (Qt key code); true when the
    // key is consumed.
    bool FormKeyDown(int key);
    // The ratio edits apply to the voltage divider only.
    void InputTypeChange(QComboBox* sender);

    // The Barcode test's scan: shown modally with handle as CR, the identity written through
    // drv (the test's binding, which refuses every call once the board has gone); what the fields
    // hold when it closes, and whether it closed with OK.
    TBarcodeScan Scan(KorvexHandle handle, const TKorvexDrv& drv);
    // A scan outside a test run, written through the table the dialog was made with.
    TBarcodeScan Scan(KorvexHandle handle) { return Scan(handle, *FDrv); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void FormCreate();
    void TabKey();
    // Enter and OK alike: takes the memo's text as the model when there is one, then writes the
    // identity this scan collected, or refuses it, and closes the dialog (OK only when written).
    void EnterKey();
    // A new scan: no field, no memo text and nothing written yet.
    void BeginScan();
    // The size the dialog opens at: its design, within the available area of the screen it
    // opens on (its parent's), so that the OK button is on screen.
    void FitToScreen();

    // The table the identity is written through: the test's binding during a scan.
    const TKorvexDrv* FDrv;
};

// The window size of a dialog designed at `design` on a screen whose available area is
// `available`, with `frame` around the window: as designed, or smaller to fit, but never below
// `minimum` (what its controls need).
QSize FittedDialogSize(QSize design, QSize minimum, QSize available, QMargins frame);
