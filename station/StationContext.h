// A test's run context on the station: its log and state land on its panel in the run model, its
// operator part goes to the station's operator. Once the test's board has gone, its further lines
// and state are dropped (the station says why it ended) and Closing() tells it to stop; once the
// test is to stop, no dialog opens for it.
#pragma once

#include "TestContext.h"

#include <cstddef>
#include <functional>

class TRunBinding;
class TRunModel;

// The operator's part is private: a procedure reaches it through Operator() alone.
class TStationContext : public TTestContext, private TOperator {
public:
    // What the context reaches of the station (which makes it: TStationRun::Context).
    struct TStation {
        TRunModel& Run;
        TOperator* Operator; // none: every question is cancelled
        std::function<bool()> Closing;
    };

    // binding: the running test's; none for a step outside a test (the read-back diagnostic).
    TStationContext(TStation station, size_t entry, const TRunBinding* binding = nullptr)
        : FStation(std::move(station)), FEntry(entry), FBinding(binding)
    {
    }

    void Add(const QString& line) override;
    void ReplaceLast(const QString& line) override;
    void DeleteLast() override;
    void Clear() override;
    void ShowState(TTestState state) override;
    void ProcessMessages() override;
    bool Closing() const override;
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    void Measure(const TMeasurement& measurement) override;
    void CheckBits(const TBitCheck& check) override;
    void Answered(const TOperatorAnswer& answer) override;
    void MarkNotApplicable(const QString& reason) override;
    TOperator& Operator() override { return *this; }

private:
    bool HalvecorChecked() const override;
    void Inform(const QString& text, const QString& caption) override;
    std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) override;
    bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) override;
    TBarcodeScan ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv) override;
    void SetCaption(const QString& caption) override;

    bool BoardGone() const;

    TStation FStation;
    size_t FEntry;
    const TRunBinding* FBinding;
};
