#include "DACalibrate.h"

#include "DacPresence.h"
#include "procedures/WindowMeasurement.h"
#include "station/CallStatus.h"
#include "station/NumberFormats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

constexpr uint16_t MaxScaleCount = 62259;
constexpr uint16_t MidScaleCount = 32768;
constexpr uint16_t MinScaleCount = 3276;
constexpr double SpanCounts = MaxScaleCount - MinScaleCount; // what a perfect DAC reads between them
constexpr double ToleranceCounts = 6.4;
constexpr int ScanAttempts = 64;
constexpr size_t SamplesNeeded = 16;
constexpr size_t TrimmedEachEnd = 4;

using TDacValues = std::array<double, DacCount>;

// One run: the steps share the context, the board and the failure flag.
class TDacCalibration {
public:
    TDacCalibration(TTestRun& run, const TBoard& board) : FRun(run), FBoard(board), FHandle(board.DeviceHandle) { }

    // Every step up to the verification; returns at the first that ends the test.
    void Run();

private:
    // False, with its line, when the board refuses the output: the readings would be of the last one.
    bool Output(int32_t dac, uint16_t count) const
    {
        return CallOk(FRun, FBoard.Drv.DAC_OutputCounts(FHandle, dac, count), "DAC_OutputCounts");
    }
    // The mean of the middle samples of each input channel 0-3; false (and a line) when some
    // channel does not get enough valid samples.
    bool ReadDacOutputs(TDacValues& readings);
    void CheckCalPoint(int dac, const QString& name, uint16_t expected, double reading);
    // True when every bipolar DAC's zero (32768 x scale) is a count it can be driven to.
    bool MidCountsFit(const std::array<bool, DacCount>& bipolar, const TDacValues& scale,
                      std::array<uint16_t, DacCount>& midCounts);

    TTestRun& FRun;
    const TBoard& FBoard;
    KorvexHandle FHandle;
};

void TDacCalibration::Run()
{
    if (FBoard.ChannelCount < DacCount) {
        // The DACs are read on inputs 0-3; a profile with fewer inputs cannot hold those readings.
        FRun.Fail(QStringLiteral("Error: The board reports %1 input channels; DACs 0-3 are read on inputs 0-3.")
                      .arg(FBoard.ChannelCount));
        return;
    }
    if (!CallOk(FRun, FBoard.Drv.ADC_Reset(FHandle), "ADC_Reset"))
        return;
    FRun.Add(QStringLiteral("DAC_SetChCal\u2026"));
    const uint32_t chCalError = FBoard.Drv.DAC_SetChCal(FHandle, -1, 1.0, 0.0);
    FRun.DeleteLast();
    if (!CallOk(FRun, chCalError, "DAC_SetChCal"))
        return;
    if (!CallOk(FRun, FBoard.Drv.ADC_SetDifferential(FHandle, -1, 0), "ADC_SetDifferential")
        || !CallOk(FRun, FBoard.Drv.ADC_SetCalMode(FHandle, CalModeOff), "ADC_SetCalMode")
        || !CallOk(FRun, FBoard.Drv.ADC_SetChScan(FHandle, 0, DacCount - 1), "ADC_SetChScan")
        || !CallOk(FRun, FBoard.Drv.ADC_SetOversample(FHandle, 15), "ADC_SetOversample"))
        return;

    // Input i reads DAC i in the range recorded for it.
    std::array<bool, DacCount> bipolar{};
    bool anyBipolar = false;
    for (int32_t dac = 0; dac < DacCount; ++dac) {
        // Cleared for each DAC: a read that fails must not pass on the previous DAC's range.
        uint32_t code = 0;
        // The board said why: its status, not the code it never gave, is the failure.
        if (!CallOk(FRun, FBoard.Drv.DAC_GetRange(FHandle, dac, &code, 0, 0), "DAC_GetRange"))
            break;
        const TRangeCode* known = FindRangeCode(code);
        if (known == nullptr) {
            FRun.Fail(QStringLiteral("Invalid range code %1 on DAC %2.")
                          .arg(QString::number(code, 16).toUpper(), QString::number(dac)));
            break;
        }
        bipolar[static_cast<size_t>(dac)] = known->Bipolar;
        anyBipolar = anyBipolar || known->Bipolar;
        if (!CallOk(FRun, FBoard.Drv.ADC_SetRange(FHandle, dac, code), "ADC_SetRange"))
            break;
    }

    TDacValues maxReading{};
    TDacValues minReading{};
    TDacValues midReading{};
    FRun.Add(QStringLiteral("Reading max-scale\u2026"));
    if (!Output(-1, MaxScaleCount))
        return;
    ReadDacOutputs(maxReading); // taken after an invalid range code as well
    if (FRun.Failed)
        return;
    FRun.ReplaceLast(QStringLiteral("Reading min-scale\u2026"));
    if (!Output(-1, MinScaleCount) || !ReadDacOutputs(minReading))
        return;
    FRun.DeleteLast();

    TDacValues scale{};
    for (size_t i = 0; i < DacCount; ++i) {
        const double span = maxReading[i] - minReading[i];
        if (!(span > 0.0)) {
            // An output that does not rise (dead, or not wired to its input) has no usable scale.
            FRun.Fail(QStringLiteral("DAC %1 reads %2 ct at max-scale, not above %3 ct at min-scale: check the output "
                                     "and its wiring to input %1.")
                          .arg(QString::number(i), FormatGeneral(maxReading[i]), FormatGeneral(minReading[i])));
        }
        scale[i] = SpanCounts / span;
    }
    if (FRun.Failed)
        return; // nothing non-finite or reversed may reach the board
    FRun.Add(QStringLiteral("Scale:"));
    for (const double s : scale)
        FRun.Add(QStringLiteral("\u00D7") + FormatGeneral(s));
    FRun.Add(QString());

    // A bipolar DAC's zero is read with it at 32768 x scale; the unipolar ones sit at 0 meanwhile.
    std::array<uint16_t, DacCount> midCounts{};
    if (!MidCountsFit(bipolar, scale, midCounts))
        return;
    for (size_t i = 0; i < DacCount; ++i) {
        if (bipolar[i] && !Output(static_cast<int32_t>(i), midCounts[i]))
            return;
        if (!bipolar[i] && anyBipolar && !Output(static_cast<int32_t>(i), 0))
            return;
    }
    if (anyBipolar && !ReadDacOutputs(midReading))
        return;

    TDacValues offset{};
    for (size_t i = 0; i < DacCount; ++i)
        offset[i] = bipolar[i] ? (MidScaleCount - midReading[i]) / scale[i] : MinScaleCount / scale[i] - minReading[i];
    FRun.Add(QStringLiteral("Offset:"));
    for (const double o : offset)
        FRun.Add(FormatSignedOffset(o));
    FRun.Add(QString());

    FRun.Add(QStringLiteral("DAC_SetAllCal\u2026"));
    const uint32_t allCalError = FBoard.Drv.DAC_SetAllCal(FHandle, scale.data(), offset.data());
    FRun.DeleteLast();
    if (!CallOk(FRun, allCalError, "DAC_SetAllCal"))
        return;

    // Verification with the new calibration in force; it stays written whatever this finds.
    if (!Output(-1, MaxScaleCount) || !ReadDacOutputs(maxReading) || !Output(-1, MidScaleCount)
        || !ReadDacOutputs(midReading) || !Output(-1, MinScaleCount) || !ReadDacOutputs(minReading))
        return;
    for (int dac = 0; dac < DacCount; ++dac) {
        const auto i = static_cast<size_t>(dac);
        CheckCalPoint(dac, QStringLiteral("min"), MinScaleCount, minReading[i]);
        CheckCalPoint(dac, QStringLiteral("mid"), MidScaleCount, midReading[i]);
        CheckCalPoint(dac, QStringLiteral("max"), MaxScaleCount, maxReading[i]);
    }
}

bool TDacCalibration::ReadDacOutputs(TDacValues& readings)
{
    // Let the outputs settle.
    FRun.Sleep(1);
    FRun.Sleep(1);

    std::array<std::vector<uint16_t>, DacCount> samples;
    // Never smaller than the largest board: the library writes entries by channel number.
    std::vector<uint32_t> buffer(static_cast<size_t>(std::max(FBoard.ChannelCount, MaxChannelCount)));
    for (int attempt = 0; attempt < ScanAttempts; ++attempt) {
        // A scan that reports success but leaves entries unwritten must not count old samples.
        std::fill(buffer.begin(), buffer.end(), RawEntryInvalid);
        if (FBoard.Drv.ADC_ImmediateGetScanRaw(FHandle, buffer.data()) != 0)
            continue;
        for (size_t ch = 0; ch < DacCount; ++ch) {
            if ((buffer[ch] & RawEntryInvalid) == 0)
                samples[ch].push_back(static_cast<uint16_t>(buffer[ch] & RawEntryCountMask));
        }
        if (std::all_of(samples.begin(), samples.end(),
                        [](const auto& list) { return list.size() >= SamplesNeeded; })) {
            for (size_t ch = 0; ch < DacCount; ++ch) {
                std::vector<uint16_t>& list = samples[ch];
                SortCounts(list);
                const double sum = std::accumulate(list.begin() + TrimmedEachEnd, list.end() - TrimmedEachEnd, 0.0);
                readings[ch] = sum / static_cast<double>(list.size() - 2 * TrimmedEachEnd);
            }
            return true;
        }
    }
    size_t fewest = samples[0].size();
    for (const auto& list : samples)
        fewest = std::min(fewest, list.size());
    FRun.Fail(QStringLiteral("Error: Only %1\u00D7 data for a channel in %2\u00D7 ADC_ImmediateGetScanRaw.")
                  .arg(QString::number(fewest), QString::number(ScanAttempts)));
    readings.fill(std::numeric_limits<double>::quiet_NaN());
    return false;
}

void TDacCalibration::CheckCalPoint(int dac, const QString& name, uint16_t expected, double reading)
{
    const bool pass = std::fabs(reading - expected) <= ToleranceCounts;
    FRun.Judge(WindowMeasurement(QStringLiteral("DAC %1 %2").arg(QString::number(dac), name), reading,
                                 QStringLiteral("counts"), expected, ToleranceCounts, pass),
               QStringLiteral("DAC %1 %2-scale cal fail. Expected %3\u00B1%4 ct, got %5 ct.")
                   .arg(QString::number(dac), name, QString::number(expected), FormatGeneral(ToleranceCounts),
                        FormatGeneral(std::nearbyint(reading))));
}

bool TDacCalibration::MidCountsFit(const std::array<bool, DacCount>& bipolar, const TDacValues& scale,
                                   std::array<uint16_t, DacCount>& midCounts)
{
    bool fit = true;
    for (size_t i = 0; i < DacCount; ++i) {
        if (!bipolar[i])
            continue;
        const double count = std::nearbyint(MidScaleCount * scale[i]); // ties to even
        if (count >= 0.0 && count <= 65535.0) {
            midCounts[i] = static_cast<uint16_t>(count);
        } else {
            FRun.Fail(QStringLiteral("DAC %1 needs mid-scale count %2, outside 0-65535.")
                          .arg(QString::number(i), FormatGeneral(count)));
            fit = false;
        }
    }
    return fit;
}

} // namespace

void DACalibrateTest(TTestContext& ctx, const TBoard& board)
{
    if (ctx.Operator().HalvecorChecked()) {
        // On a board with DACs the record must say why they were not calibrated.
        NotApplicableExit(ctx, QStringLiteral("the Halvecor option is checked"));
        return;
    }
    if (!DacTestApplies(ctx, board))
        return;
    BeginTest(ctx);
    TDacCalibration(ctx, board).Run();
    ctx.Add(ctx.Failed ? QStringLiteral("D/A Calibrate: Failed") : QStringLiteral("D/A Calibrate: Passed"));
    EndTest(ctx);
}
