// A test procedure's view of its panel in the main window: the panel's log and state in the run
// model (which the window paints), and the operator answered with real dialogs.
#pragma once

#include "station/TestContext.h"

#include <cstddef>

class TMainForm;
class TRunBinding;

class TPanelContext : public TTestContext {
public:
    // run: the running test's binding; once its board has gone, the test's further lines and
    // state are dropped (the window says why it ended) and Closing() tells it to stop.
    TPanelContext(TMainForm& form, size_t entry, const TRunBinding* run = nullptr)
        : FForm(form), FEntry(entry), FRun(run)
    {
    }

    void Add(const QString& line) override;
    void ReplaceLast(const QString& line) override;
    void DeleteLast() override;
    void Clear() override;
    void ShowState(TTestState state) override;
    void ProcessMessages() override;
    bool Closing() const override;
    bool HalvecorChecked() const override;
    void Inform(const QString& text, const QString& caption) override;
    std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) override;
    bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) override;
    TBarcodeScan ScanBarcode(KorvexHandle handle) override;
    void SetCaption(const QString& caption) override;
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    void Measure(const TMeasurement& measurement) override;
    void CheckBits(const TBitCheck& check) override;
    void Answered(const TOperatorAnswer& answer) override;
    void MarkNotApplicable(const QString& reason) override;

private:
    bool BoardGone() const;

    TMainForm& FForm;
    size_t FEntry;
    const TRunBinding* FRun;
};
