// The operator at a station run without its window (TStationRun): each question answered from a
// script, at once. The chaos run, the Test All benchmark and the run's own tests use it.
#pragma once

#include "station/Operator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TRunModel;

class TScriptedOperator : public TOperator {
public:
    bool Halvecor = false;
    // The scope question's answer: Yes, No, or 0 as a box that goes without an answer gives.
    int32_t ScopeAnswer = TPendingQuestion::IdYes;
    // The scope question stays open until the test withdraws it (the operator walked away).
    bool LeaveQuestionsOpen = false;
    std::array<int, DacCount> DacRanges{3, 3, 3, 3};
    // The barcode on the board: the identity the scan writes.
    QByteArray Model;
    QByteArray Serial = "A1045720815C";
    // Called as each yes/no question is asked.
    std::function<void()> OnAsked;
    // The run whose testing panel each prompt is noted with; none: the panel is noted as -1.
    const TRunModel* Run = nullptr;

    // What the operator was asked, and the caption last given.
    int Questions = 0;
    int Informs = 0;
    int Scans = 0;
    QString Caption;
    // Every prompt in order, as the operator notes it: "panel: what it was[: its caption]".
    QStringList Prompts;

    bool HalvecorChecked() const override { return Halvecor; }
    void Inform(const QString& text, const QString& caption) override;
    std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString& prompt, const QString& title) override;
    bool AskDacRanges(std::array<int, DacCount>& rangeIndexes) override;
    TBarcodeScan ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv) override;
    void SetCaption(const QString& caption) override { Caption = caption; }

private:
    void Note(const QString& prompt);
};
