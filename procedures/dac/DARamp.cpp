#include "DARamp.h"

#include "DacPresence.h"

#include <array>

namespace {

constexpr uint16_t RampStep = 5461;   // counts a step; twelve steps span the range
constexpr uint32_t RampPeriodMs = 83; // a step is due every 83 ms after the start

QString AnswerName(int32_t result)
{
    switch (result) {
    case TPendingQuestion::IdYes:
        return QStringLiteral("Yes");
    case TPendingQuestion::IdNo:
        return QStringLiteral("No");
    default:
        return QStringLiteral("None"); // no box could be shown
    }
}

} // namespace

void DARampTest(TTestContext& ctx, const TBoard& board)
{
    if (!DacTestApplies(ctx, board))
        return;
    BeginTest(ctx);
    board.Drv.DAC_Enable(board.DeviceHandle);

    const QString title = QStringLiteral("Scope Check");
    std::unique_ptr<TPendingQuestion> question = ctx.Operator().AskYesNoLater(
        QStringLiteral("Look at the DACs on a scope. DACs 0 & 2 should be producing rising steps and DACs 1 & 3 "
                       "falling steps. Timing may be rough. Are they both monotonic?"),
        title);

    uint32_t error = 0;
    uint16_t level = 0;
    // Step n is due n periods after the start, so a late step does not shift the ones after it:
    // overdue steps go out back to back until the ramp is on time again.
    uint32_t next = ctx.TickCount();
    bool answered = false;
    for (;;) {
        WaitForTick(ctx, next);
        next += RampPeriodMs;
        level = static_cast<uint16_t>(level + RampStep);
        const auto falling = static_cast<uint16_t>(0xFFFF - level);
        const std::array<uint16_t, DacCount> counts = {level, falling, level, falling};
        const uint32_t status = board.Drv.DAC_OutputNCounts(board.DeviceHandle, DacCount, counts.data());
        if (error == 0)
            error = status; // the ramp goes on; the first error is reported after the answer
        ctx.ProcessMessages();
        // A closing station also closes the question: that is no answer from the tester.
        if (ctx.Closing())
            break;
        if (question->TryWait()) {
            answered = true;
            break;
        }
    }

    // The tester's judgement is the result: the record keeps it.
    if (answered)
        ctx.Answered(TOperatorAnswer{title, AnswerName(question->AskResult()), {}});
    // The question was about this ramp: left open, it would stand over the window (and, for a
    // disconnected board, over the next one's tests) until someone answered it.
    if (!answered) {
        question->Withdraw();
        ctx.Fail(QStringLiteral("Fail: The station closed before the tester answered."));
    } else if (question->AskResult() != TPendingQuestion::IdYes)
        ctx.Fail(QStringLiteral("Fail: Tester reported at least one DAC bad."));
    if (error != 0)
        ctx.Fail(QStringLiteral("Fail: DAC_OutputCounts returned error %1.").arg(error));
    question.reset();
    EndTest(ctx);
}
