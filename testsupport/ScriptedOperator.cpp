#include "ScriptedOperator.h"

#include "identity/IdentityProgramming.h"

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

void TScriptedOperator::Inform(const QString&, const QString&)
{
    ++Informs;
}

std::unique_ptr<TPendingQuestion> TScriptedOperator::AskYesNoLater(const QString&, const QString&)
{
    ++Questions;
    if (OnAsked)
        OnAsked();
    return std::make_unique<TScriptedQuestion>(ScopeAnswer, LeaveQuestionsOpen);
}

bool TScriptedOperator::AskDacRanges(std::array<int, DacCount>& rangeIndexes)
{
    rangeIndexes = DacRanges;
    return true;
}

TBarcodeScan TScriptedOperator::ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv)
{
    ++Scans;
    // As the dialog does with a finished scan.
    const std::optional<QString> failure = ProgramIdentity(drv, handle, Model, Serial);
    return {true, Model, Serial, failure.value_or(QString()), !failure};
}
