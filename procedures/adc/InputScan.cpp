/*
 * Takes one scan of the board's inputs and judges each reading against the voltage expected on its
 * channel. A TInputScan carries the range, channel count, limit, expected voltages and failure
 * text, and ScanAndCheckInputs programs the converter from it, reads into the caller's buffer and
 * reports channel by channel to the run. The channel count must be checked before the scan, which
 * sends count minus one as the last channel.
 */
#include "InputScan.h"

#include "AdcVocabulary.h"
#include "LadderFraction.h"
#include "procedures/WindowMeasurement.h"
#include "station/CallStatus.h"
#include "station/NumberFormats.h"

#include <cmath>
#include <limits>

bool ResetInputs(TTestRun& run, const TBoard& board)
{
    const uint32_t status = board.Drv.ADC_Reset(board.DeviceHandle);
    return CallOk(run, status, "ADC_Reset");
}

bool ChannelCountReported(TTestRun& run, const TBoard& board)
{
    const QString problem = ChannelCountUnreportedLine(board);
    if (problem.isEmpty())
        return true;
    run.Fail(problem);
    return false;
}

// Stops a count of 0 here, which would otherwise wrap to 4294967295 as the scan's last channel.
bool HaveInputChannels(TTestRun& run, int32_t channels)
{
    if (channels >= 1)
        return true;
    run.Fail(QStringLiteral("No input channels to test: the board's channel count is %1.").arg(channels));
    return false;
}

// Padding lines up one- and two-digit channels: 7 becomes " 7", while 127 is already wider and
// stays whole.
QString ChannelNumberText(int32_t channel, bool padded)
{
    return QString::number(channel).rightJustified(padded ? 2 : 0, QLatin1Char(' '));
}

QString ChannelName(int32_t channel)
{
    return QStringLiteral("channel %1").arg(channel);
}

// The expected voltage is the source times the channel's ladder fraction: 10 V at a fraction of
// 0.2 expects 2 V, and 1.7 to 2.3 V passes.
TInputScan LadderScan(const TBoard& board, uint32_t rangeCode, float sourceVolts)
{
    constexpr float Limit = 0.3f;
    TInputScan scan;
    scan.RangeCode = rangeCode;
    scan.Channels = board.ChannelCount;
    scan.Limit = Limit;
    scan.ScanErrorLead = QStringLiteral("\t");
    // Copied out so that the lambda holds a plain value and the scan does not depend on the board
    // object.
    const bool mux32 = board.Mux32Board;
    scan.Expected = [mux32, sourceVolts](int32_t channel) { return sourceVolts * LadderFraction(channel, mux32); };
    scan.ChannelLine = [](int32_t channel, float expected, float reading) {
        return QStringLiteral("\tChannel ") + ChannelNumberText(channel, true) + QStringLiteral(": expected ")
            + FormatFixedAligned(2, expected) + QStringLiteral("V±") + FormatFixedAligned(3, Limit)
            + QStringLiteral("V, got ") + FormatFixedAligned(3, reading) + QStringLiteral("V");
    };
    return scan;
}

TInputScanResult ScanAndCheckInputs(TTestRun& run, const TBoard& board, const TInputScan& scan,
                                    std::vector<double>& readings)
{
    const KorvexHandle h = board.DeviceHandle;
    const QString& lead = scan.ScanErrorLead;
    TInputScanResult result;
    // The chain stops at the first refused setting, so nothing is read from a half-configured
    // converter and the result keeps Scanned unset.
    if (!CallOk(run, board.Drv.ADC_SetDifferential(h, -1, scan.Differential ? -1 : 0), "ADC_SetDifferential", lead)
        || !CallOk(run, board.Drv.ADC_SetRange(h, -1, scan.RangeCode), "ADC_SetRange", lead)
        || !CallOk(run, board.Drv.ADC_SetCalMode(h, CalModeOff), "ADC_SetCalMode", lead)
        || !CallOk(run, board.Drv.ADC_SetChScan(h, 0, static_cast<uint32_t>(scan.Channels - 1)), "ADC_SetChScan", lead)
        || !CallOk(run, board.Drv.ADC_SetOversample(h, 23), "ADC_SetOversample", lead))
        return result;
    const uint32_t status = board.Drv.ADC_ImmediateGetScanV(h, readings.data(), nullptr, nullptr);
    if (!CallOk(run, status, "ADC_ImmediateGetScanV", lead))
        return result;
    // Set before judging: it says that readings were obtained, not that they passed.
    result.Scanned = true;
    for (int32_t i = 0; i < scan.Channels && static_cast<size_t>(i) < readings.size(); ++i) {
        // The checks are made in single precision, as the limits are.
        const float v = NarrowReading(readings[static_cast<size_t>(i)]);
        const float e = scan.Expected(i);
        // The limit itself passes. A NaN reading fails, since comparisons with NaN are false.
        const bool pass = std::fabs(v - e) <= scan.Limit;
        if (run.Judge(WindowMeasurement(ChannelName(i), v, QStringLiteral("V"), e, scan.Limit, pass),
                      pass ? QString() : scan.ChannelLine(i, e, v)))
            continue;
        result.FailingReadings.push_back(v);
    }
    return result;
}
