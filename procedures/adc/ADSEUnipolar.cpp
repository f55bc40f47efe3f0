#include "ADSEUnipolar.h"

#include "AdcVocabulary.h"
#include "InputScan.h"
#include "LadderFraction.h"
#include "procedures/WindowMeasurement.h"
#include "station/CallStatus.h"
#include "station/NumberFormats.h"
#include "station/RangeText.h"

#include <cmath>
#include <limits>

namespace {

// Channel 1 carries 1/15 of the +10 V source, inside every range: it reads through each range
// index in turn, whatever the full scan found.
void ChannelOneRangeSweep(TTestRun& run, const TBoard& board, std::vector<double>& readings)
{
    constexpr float Limit = 0.3f;
    const KorvexHandle h = board.DeviceHandle;
    run.Add(QStringLiteral("Channel 1:"));
    if (!CallOk(run, board.Drv.ADC_SetChScan(h, 1, 1), "ADC_SetChScan", QStringLiteral("\t")))
        return;
    const float e1 = 10.0f * LadderFraction(1, board.Mux32Board);
    for (uint32_t r = 0; r < RangeIndexCount; ++r) {
        const QString lead = QStringLiteral("\t") + RangeText(static_cast<uint8_t>(r)) + QStringLiteral("V: ");
        // A range the board refused would read the range before it again.
        if (!CallOk(run, board.Drv.ADC_SetRange(h, -1, r), "ADC_SetRange", lead))
            continue;
        // Nothing left over from the range before may pass for this range's reading.
        readings[1] = std::numeric_limits<double>::quiet_NaN();
        const uint32_t status = board.Drv.ADC_ImmediateGetScanV(h, readings.data(), nullptr, nullptr);
        const float v = NarrowReading(readings[1]);
        if (!CallOk(run, status, "ADC_ImmediateGetScanV", lead))
            continue;
        const bool pass = std::fabs(v - e1) <= Limit;
        // Channel 1 is judged once more per range: the range tells the figures apart.
        run.Judge(WindowMeasurement(ChannelName(1) + QStringLiteral(" (") + RangeText(static_cast<uint8_t>(r)).trimmed()
                                        + QStringLiteral("V)"),
                                    v, QStringLiteral("V"), e1, Limit, pass),
                  lead + QStringLiteral("expected ") + FormatFixedAligned(3, e1) + QStringLiteral("V±")
                      + FormatFixedAligned(3, Limit) + QStringLiteral("V, got ") + FormatFixedAligned(3, v)
                      + QStringLiteral("V"),
                  lead + FormatFixedAligned(3, v) + QStringLiteral("V, OK"));
    }
}

} // namespace

void ADSEUnipolarTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    if (ChannelCountReported(ctx, board) && ResetInputs(ctx, board) && HaveInputChannels(ctx, board.ChannelCount)) {
        ctx.Operator().Inform(
            QStringLiteral("Make sure the jig is set to +, and connect 10V across the analog input leads."),
            QStringLiteral("+10V"));
        std::vector<double> readings = NewReadingBuffer(board);
        ScanAndCheckInputs(ctx, board, LadderScan(board, RangeUni10V, 10.0f), readings);
        ChannelOneRangeSweep(ctx, board, readings);
    }
    EndTest(ctx);
}
