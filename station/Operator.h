// The operator at the station, as a test and the run ask them: information boxes, questions, the
// DAC range and barcode dialogs, the caption, the customer option. The window answers with its
// dialogs; a run without a window (the station's own tests) answers from a script. A test reaches
// the operator through its context (ctx.Operator()), which holds back what a stopped test must not
// ask. QtCore only: the run never sees a widget.
#pragma once

#include "devicelib/KorvexBinding.h"
#include "devicelib/KorvexCodes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// A yes/no question left open while the test goes on (the D/A ramp keeps stepping while the
// operator watches); the test polls for the answer.
class TPendingQuestion {
public:
    enum : int32_t { IdYes = 6, IdNo = 7 };

    virtual ~TPendingQuestion() = default;
    // Returns at once: true once the operator has answered.
    virtual bool TryWait() = 0;
    // Valid once TryWait returned true: IdYes, IdNo, or 0 when no question could be shown.
    virtual int32_t AskResult() const = 0;
    // The test stopped before the answer (the station closing, the board gone): the question,
    // about a run that is over, goes away unanswered at once.
    virtual void Withdraw() = 0;
};

// What the barcode dialog collected, and how its writing into the board ended.
struct TBarcodeScan {
    bool Accepted = false; // the dialog closed with OK
    QByteArray ModelStr;   // 8-bit texts, as collected
    QByteArray SerialNumberStr;
    QString ErrorStr;     // the message of the last failure, if any
    bool Written = false; // this scan wrote the submux count, the model and the serial number
};

class TOperator {
public:
    virtual ~TOperator() = default;

    // The customer option box of the master panel.
    virtual bool HalvecorChecked() const = 0;
    // A modal information box with an OK button; returns when it is closed.
    virtual void Inform(const QString& text, const QString& caption) = 0;
    // A yes/no question (question icon, Yes and No only) that stays open while the caller goes
    // on; never null.
    virtual std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) = 0;
    // The DAC range dialog, every row preset to the last range: the range index the operator
    // chose for each DAC (0-3), or false when it was closed without OK (or there is none).
    virtual bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) = 0;
    // The barcode dialog: the operator scans; the identity is written through drv (a test's board
    // binding, which the board's leaving cuts) to handle.
    virtual TBarcodeScan ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv) = 0;
    // The station's caption (which board is on the bench).
    virtual void SetCaption(const QString& caption) = 0;
};
