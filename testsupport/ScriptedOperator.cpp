/*
 * Stands in for the operator of a whole run: each prompt is counted or noted with the panel under
 * test, then answered from the public fields. A yes/no question is either answered at the first
 * poll or stays open until withdrawn.
 */
#include "ScriptedOperator.h"

#include "ScriptedScan.h"

#include "station/RunModel.h"

namespace {

class TScriptedQuestion : public TPendingQuestion {
public:
    TScriptedQuestion(int32_t answer, bool open) : FAnswer(answer), FOpen(open) { }
    bool TryWait() override { return !FOpen; }
    int32_t AskResult() const override { return FAnswer; }
    void Withdraw() override { FOpen = false; }

private:
    int32_t FAnswer;
    bool FOpen;
};

} // namespace

void TScriptedOperator::Note(const QString& prompt)
{
    Prompts << QStringLiteral("%1: %2").arg(Run ? Run->TestingPanel() : -1).arg(prompt);
}

void TScriptedOperator::Inform(const QString&, const QString& caption)
{
    ++Informs;
    Note(QStringLiteral("information box: ") + caption);
}

std::unique_ptr<TPendingQuestion> TScriptedOperator::AskYesNoLater(const QString&, const QString& title)
{
    ++Questions;
    Note(QStringLiteral("question: ") + title);
    // Runs after the question is noted but before it is created, so the hook can still change
    // ScopeAnswer or LeaveQuestionsOpen for this very question.
    if (OnAsked)
        OnAsked();
    return std::make_unique<TScriptedQuestion>(ScopeAnswer, LeaveQuestionsOpen);
}

bool TScriptedOperator::AskDacRanges(std::array<int, DacCount>& rangeIndexes)
{
    Note(QStringLiteral("DAC ranges"));
    // The dialog is never cancelled here.
    rangeIndexes = DacRanges;
    return true;
}

TBarcodeScan TScriptedOperator::ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv)
{
    ++Scans;
    Note(QStringLiteral("barcode scan"));
    return ScanAsTheDialogDoes(drv, handle, Model, Serial);
}
