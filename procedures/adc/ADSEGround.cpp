/*
 * Scans the inputs once with their leads grounded, then looks through the failing readings for one
 * at the end of the range. ScanAndCheckInputs gets its range, limit, expected value and line text
 * from one TInputScan, and its result feeds that second look.
 */
#include "ADSEGround.h"

#include "AdcVocabulary.h"
#include "InputScan.h"
#include "station/NumberFormats.h"

#include <cmath>

void ADSEGroundTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    if (ChannelCountReported(ctx, board) && ResetInputs(ctx, board) && HaveInputChannels(ctx, board.ChannelCount)) {
        ctx.Operator().Inform(QStringLiteral("Connect the test jig with ground across the analog input leads."),
                              QStringLiteral("A/D Jig Needed"));
        // Being constexpr, the limit can be used in the ChannelLine lambda without a capture.
        constexpr float Limit = 0.01f;
        TInputScan scan;
        scan.RangeCode = RangeBip1V;
        scan.Channels = board.ChannelCount;
        scan.Limit = Limit;
        scan.ScanErrorLead = QString();
        scan.Expected = [](int32_t) { return 0.0f; };
        scan.ChannelLine = [](int32_t channel, float, float reading) {
            return QStringLiteral("Channel ") + ChannelNumberText(channel, true) + QStringLiteral(": expected 0V±")
                + FormatFixedAligned(3, Limit) + QStringLiteral("V, got ") + FormatFixedAligned(3, reading)
                + QStringLiteral("V");
        };
        std::vector<double> readings = NewReadingBuffer(board);
        const TInputScanResult result = ScanAndCheckInputs(ctx, board, scan, readings);
        // A reading at the end of the ±1 V range may be a larger voltage cut off by the range.
        for (const float reading : result.FailingReadings) {
            // Both ends count: -1.0 and 0.9996 bring the note, 0.5 does not. NaN compares false,
            // so it fails its channel without bringing the note.
            if (std::fabs(static_cast<double>(reading)) > 0.999) {
                ctx.Add(QStringLiteral("(Results may be clipped by ±1V range.)"));
                break;
            }
        }
    }
    EndTest(ctx);
}
