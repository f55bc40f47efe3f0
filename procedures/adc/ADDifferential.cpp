/*
 * Checks the inputs as pairs in one scan, then switches them back to single-ended. The function
 * itself only describes the scan: it fills a TInputScan with settings and two callbacks, one for
 * the expected voltage and one for the wording of a log line, and hands it to ScanAndCheckInputs.
 * The outcome comes back through ctx, whose Failed flag decides whether a refused switch back is
 * reported.
 */
#include "ADDifferential.h"

#include "AdcVocabulary.h"
#include "InputScan.h"
#include "LadderFraction.h"
#include "station/CallStatus.h"
#include "station/NumberFormats.h"

void ADDifferentialTest(TTestContext& ctx, const TBoard& board)
{
    if (!board.DifferentialApplies) {
        NotApplicableExit(ctx, QStringLiteral("the board's 32-channel submuxes have no differential inputs"));
        return;
    }
    BeginTest(ctx);
    const int32_t half = board.ChannelCount / 2;
    // Evaluated left to right up to the first failure: after a refused reset nothing more is sent,
    // not even the switch back.
    if (ChannelCountReported(ctx, board) && ResetInputs(ctx, board) && HaveInputChannels(ctx, half)) {
        constexpr float Limit = 0.3f;
        const bool mux32 = board.Mux32Board;
        TInputScan scan;
        scan.Differential = true;
        scan.RangeCode = RangeBip10V;
        scan.Channels = half;
        scan.Limit = Limit;
        scan.ScanErrorLead = QStringLiteral("\t");
        // With 16 inputs the fractions of inputs 1 and 9 differ by about -0.5333, so pair 1 is
        // expected at 5.333 V.
        scan.Expected = [mux32, half](int32_t channel) {
            const float d = LadderFraction(channel, mux32) - LadderFraction(channel + half, mux32);
            return d * -10.0f;
        };
        scan.ChannelLine = [](int32_t channel, float expected, float reading) {
            return QStringLiteral("\tChannel ") + ChannelNumberText(channel, false) + QStringLiteral(": expected ")
                + FormatFixedAligned(3, expected) + QStringLiteral("V±") + FormatFixedAligned(3, Limit)
                + QStringLiteral("V, got ") + FormatFixedAligned(3, reading) + QStringLiteral("V");
        };
        std::vector<double> readings = NewReadingBuffer(board);
        ScanAndCheckInputs(ctx, board, scan, readings);
        // The other tests expect single-ended inputs, whatever this one found; a refusal matters only
        // to a test that passes, a failed one has said why.
        const uint32_t restored = board.Drv.ADC_SetDifferential(board.DeviceHandle, -1, 0);
        if (!ctx.Failed)
            CallOk(ctx, restored, "ADC_SetDifferential", QStringLiteral("\t"));
    }
    EndTest(ctx);
}
