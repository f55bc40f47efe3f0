/*
 * Has the operator switch the jig to its negative source, then makes one scan of the inputs
 * against the ladder at -10 V, provided the channel count, reset and channel checks pass first.
 */
#include "ADSEBipolar.h"

#include "AdcVocabulary.h"
#include "InputScan.h"

void ADSEBipolarTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    if (ChannelCountReported(ctx, board) && ResetInputs(ctx, board) && HaveInputChannels(ctx, board.ChannelCount)) {
        ctx.Operator().Inform(
            QStringLiteral("Turn off the 10V source, switch the jig to -, and turn the 10V source back on."),
            QStringLiteral("10V Switch"));
        std::vector<double> readings = NewReadingBuffer(board);
        ScanAndCheckInputs(ctx, board, LadderScan(board, RangeBip10V, -10.0f), readings);
    }
    EndTest(ctx);
}
