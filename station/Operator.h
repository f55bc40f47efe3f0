// The operator at the station, as the run asks them: questions, the DAC range and barcode dialogs,
// the caption, the customer option. The window answers with its dialogs; a run without a window
// (the station's own tests) answers from a script. QtCore only: the run never sees a widget.
#pragma once

#include "TestContext.h"

class TOperator {
public:
    virtual ~TOperator() = default;

    // The customer option box of the master panel.
    virtual bool HalvecorChecked() const = 0;
    // A modal information box with an OK button; returns when it is closed.
    virtual void Inform(const QString& text, const QString& caption) = 0;
    // A yes/no question that stays open while the test goes on; never null.
    virtual std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) = 0;
    // The DAC range dialog: false when it was closed without OK (or there is none).
    virtual bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) = 0;
    // The barcode dialog: the operator scans; the identity is written through drv (the running
    // test's binding, which the board's leaving cuts) to handle.
    virtual TBarcodeScan ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv) = 0;
    // The station's caption (which board is on the bench).
    virtual void SetCaption(const QString& caption) = 0;
};
