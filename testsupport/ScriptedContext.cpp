/*
 * Answers a test procedure's prompts from the script in the context's public fields, recording
 * each prompt before any hook or answer is used. Questions are answered by polling, and time
 * passes without real waiting.
 */
#include "ScriptedContext.h"

#include "ScriptedScan.h"

namespace {

class TScriptedQuestion : public TPendingQuestion {
public:
    TScriptedQuestion(int polls, int32_t answer, int& withdrawn)
        : FPollsLeft(polls), FAnswer(answer), FWithdrawn(withdrawn)
    {
    }
    // With two polls before the answer, the calls give false, false, then true.
    bool TryWait() override { return FPollsLeft-- <= 0; }
    int32_t AskResult() const override { return FAnswer; }
    void Withdraw() override { ++FWithdrawn; }

private:
    int FPollsLeft;
    int32_t FAnswer;
    // Refers to the context's own counter, so the question must not outlive the context.
    int& FWithdrawn;
};

} // namespace

void TScriptedContext::Inform(const QString& text, const QString& caption)
{
    Prompts.push_back({text, caption});
    if (OnInform)
        OnInform(Prompts.back());
}

std::unique_ptr<TPendingQuestion> TScriptedContext::AskYesNoLater(const QString& prompt, const QString& title)
{
    Questions.push_back({prompt, title});
    return std::make_unique<TScriptedQuestion>(PollsBeforeAnswer, QuestionAnswer, WithdrawnQuestions);
}

bool TScriptedContext::AskDacRanges(std::array<int, DacCount>& rangeIndexes)
{
    ++RangeDialogs;
    if (!DacRangeAnswer)
        return false;
    rangeIndexes = *DacRangeAnswer;
    return true;
}

TBarcodeScan TScriptedContext::ScanBarcode(KorvexHandle handle, const TKorvexDrv& drv)
{
    ++BarcodeDialogs;
    // The hook wins over ScannedBarcode, and then nothing is written here.
    if (OnScanBarcode)
        return OnScanBarcode(handle);
    if (ScannedBarcode)
        return ScanAsTheDialogDoes(drv, handle, ScannedBarcode->Model, ScannedBarcode->Serial);
    return {};
}

void TScriptedContext::Sleep(uint32_t ms)
{
    Sleeps.push_back(ms);
    // From 4294967290, a sleep of 10 leaves the tick at 4.
    Tick += ms; // wraps as the real counter does
}
