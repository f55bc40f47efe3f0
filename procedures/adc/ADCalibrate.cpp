#include "ADCalibrate.h"

#include "AdcVocabulary.h"
#include "CalSearch.h"
#include "station/CallStatus.h"
#include "station/NumberFormats.h"
#include "station/RangeText.h"

#include <cmath>
#include <limits>

namespace {

// (ground, reference) calibration modes, indexed by the bipolar flag.
struct TCalModes {
    TCalMode Ground;
    TCalMode Reference;
};
constexpr TCalModes CalModesByPolarity[2] = {{CalModeUniGround, CalModeUniRef}, {CalModeBipGround, CalModeBipRef}};

// The lower scale limit is 0.95 in 80-bit extended precision, a little above the double nearest
// 0.95: a search that ends on its starting point 0.95 fails.
constexpr long double ScaleLowLimit = 0.95L;
constexpr double ScaleHighLimit = 1.0;
constexpr double OffsetLimit = 1024.0; // counts

bool ScaleInLimits(double scale)
{
    return static_cast<long double>(scale) >= ScaleLowLimit && scale <= ScaleHighLimit;
}

// The lower limit as the figures report it: the smallest double that passes, so a reported scale
// lies inside its limits exactly when it passed.
double ReportedScaleLowLimit()
{
    const auto nearest = static_cast<double>(ScaleLowLimit);
    return ScaleInLimits(nearest) ? nearest : std::nextafter(nearest, ScaleHighLimit);
}

constexpr int ScaleKind = 0;
constexpr int OffsetKind = 1;

class TAdCalibration : public TCalMeasurer {
public:
    TAdCalibration(TTestRun& run, const TBoard& board)
        : FRun(run), FBoard(board), FReadings(NewReadingBuffer(board)) { }

    // Every range in index order, stopping at the first failure.
    void CalibrateRanges();

    double MeasureCalError(int kind, double value) override;
    bool Failed() const override { return FRun.Failed; }
    bool BeginPass() override
    {
        FRun.ProcessMessages();
        return !FRun.Closing();
    }

private:
    bool CalibrateRange(uint32_t range);
    // Channel 0's reading, or NaN (failed, with its line) when the scan fails or reads no number.
    double ReadCalInput();

    TTestRun& FRun;
    const TBoard& FBoard;
    std::vector<double> FReadings;
    uint32_t FRange = 0;
    bool FBipolar = false;
    double FTarget = 0.0;
    double FScale = 1.0;
};

double TAdCalibration::ReadCalInput()
{
    FReadings[0] = std::numeric_limits<double>::quiet_NaN();
    const uint32_t status = FBoard.Drv.ADC_ImmediateGetScanV(FBoard.DeviceHandle, FReadings.data(), nullptr, nullptr);
    if (!CallOk(FRun, status, "ADC_ImmediateGetScanV", QStringLiteral("Fail: ")))
        return std::numeric_limits<double>::quiet_NaN();
    const double reading = FReadings[0];
    if (!std::isfinite(reading)) {
        // A number the calibration cannot use must never reach a calibration slot.
        FRun.Fail(QStringLiteral("Fail: Reading ") + FormatGeneral(reading)
                  + QStringLiteral(" from ADC_ImmediateGetScanV."));
        return std::numeric_limits<double>::quiet_NaN();
    }
    return reading;
}

double TAdCalibration::MeasureCalError(int kind, double value)
{
    const KorvexHandle h = FBoard.DeviceHandle;
    const TCalModes modes = CalModesByPolarity[FBipolar ? 1 : 0];
    constexpr double Unread = std::numeric_limits<double>::quiet_NaN();
    const QString lead = QStringLiteral("Fail: ");
    if (kind == ScaleKind) {
        if (!CallOk(FRun, FBoard.Drv.ADC_SetRangeCal(h, FRange, value, 0.0), "ADC_SetRangeCal", lead)
            || !CallOk(FRun, FBoard.Drv.ADC_SetCalMode(h, modes.Reference), "ADC_SetCalMode", lead))
            return Unread;
        const double a = ReadCalInput();
        if (!CallOk(FRun, FBoard.Drv.ADC_SetCalMode(h, modes.Ground), "ADC_SetCalMode", lead))
            return Unread;
        const double b = ReadCalInput();
        return (a - b) - FTarget;
    }
    if (!CallOk(FRun, FBoard.Drv.ADC_SetRangeCal(h, FRange, FScale, value), "ADC_SetRangeCal", lead))
        return Unread;
    return ReadCalInput() - FTarget;
}

bool TAdCalibration::CalibrateRange(uint32_t range)
{
    const KorvexHandle h = FBoard.DeviceHandle;
    const QString name = RangeText(static_cast<uint8_t>(range));
    if (!CallOk(FRun, FBoard.Drv.ADC_SetRange(h, -1, range), "ADC_SetRange", QStringLiteral("Fail: ")))
        return false;
    FRange = range;
    FBipolar = RangeIndexBipolar(range);
    FTarget = ReferenceVolts;

    const TCalSearchResult search = SearchCalSetting(*this, ScaleKind, 0.95, 1.0);
    switch (search.End) {
    case TCalSearchEnd::Found:
        break;
    case TCalSearchEnd::ReadFailed:
        return false; // its read's line is written
    case TCalSearchEnd::Stalled:
        FRun.Fail(QStringLiteral("Fail: Scale search stalled: no usable secant step."));
        return false;
    case TCalSearchEnd::NoRoot:
        FRun.Fail(QStringLiteral("Fail: Scale search found no scale that reads the reference as 0.9 V."));
        return false;
    case TCalSearchEnd::PassLimit:
        FRun.Fail(QStringLiteral("Fail: Scale search did not settle in %1 passes.").arg(search.Passes));
        return false;
    case TCalSearchEnd::Stopped:
        FRun.Fail(QStringLiteral("Fail: Stopped, the station is closing."));
        return false;
    }
    FScale = search.Setting;
    FRun.Add(name + QStringLiteral(" Scale: ") + FormatGeneral(FScale));
    const QString figure = QStringLiteral("range %1 ").arg(range);
    const bool scalePasses = ScaleInLimits(FScale);
    if (!FRun.Judge(TMeasurement{figure + QStringLiteral("scale"), FScale, QString(), ReportedScaleLowLimit(),
                                 ScaleHighLimit, scalePasses},
                    QStringLiteral("Fail: Scale out of range.")))
        return false;

    FTarget = 0.0;
    if (!CallOk(FRun, FBoard.Drv.ADC_SetCalMode(h, CalModesByPolarity[FBipolar ? 1 : 0].Ground), "ADC_SetCalMode",
                QStringLiteral("Fail: ")))
        return false;
    double offset = -MeasureCalError(OffsetKind, 0.0);
    if (FRun.Failed)
        return false;
    // Counts are 65536 per span of the range: twice the full scale when bipolar.
    offset *= 65536.0;
    if ((range & RangeIndexBipolarBit) != 0)
        offset /= 2;
    if ((range & RangeIndexNoDoubleBit) == 0)
        offset /= 2;
    if ((range & RangeIndexNoQuintupleBit) == 0)
        offset /= 5;
    FRun.Add(name + QStringLiteral(" Offset: ") + FormatGeneral(offset));
    // A unipolar range's offset must also not be positive: its upper limit is 0.
    const bool offsetInLimit = std::fabs(offset) <= OffsetLimit;
    const bool offsetReachesZero = FBipolar || offset <= 0;
    // A unipolar range cannot read below 0 V, so it cannot be moved down onto zero.
    if (!FRun.Judge(TMeasurement{figure + QStringLiteral("offset"), offset, QStringLiteral("counts"), -OffsetLimit,
                                 FBipolar ? OffsetLimit : 0.0, offsetInLimit && offsetReachesZero},
                    offsetInLimit ? QStringLiteral("Fail: Can't reach unipolar zero.")
                                  : QStringLiteral("Fail: Offset out of range."))) {
        return false;
    }
    // The range's calibration is the result: a board that does not store it has not been calibrated.
    return CallOk(FRun, FBoard.Drv.ADC_SetRangeCal(h, range, FScale, offset), "ADC_SetRangeCal",
                  QStringLiteral("Fail: "));
}

void TAdCalibration::CalibrateRanges()
{
    for (uint32_t range = 0; range < RangeIndexCount; ++range)
        if (!CalibrateRange(range))
            return;
}

} // namespace

void ADCalibrateTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    const KorvexHandle h = board.DeviceHandle;
    const uint32_t status = board.Drv.ADC_Reset(h);
    if (!CallOk(ctx, status, "ADC_Reset", QStringLiteral("Fail: "))) {
        EndTest(ctx);
        return;
    }
    const QString lead = QStringLiteral("Fail: ");
    if (CallOk(ctx, ResetAdcRangeCals(board), "ADC_SetRangeCal", lead)
        && CallOk(ctx, board.Drv.ADC_SetDifferential(h, -1, 0), "ADC_SetDifferential", lead)
        && CallOk(ctx, board.Drv.ADC_SetChScan(h, 0, 0), "ADC_SetChScan", lead)
        && CallOk(ctx, board.Drv.ADC_SetOversample(h, 254), "ADC_SetOversample", lead))
        TAdCalibration(ctx, board).CalibrateRanges();
    // Ranges that all passed still fail when the source switch will not go back: the board would
    // go on reading its internal sources through a calibration no run has finished.
    if (!ctx.Failed)
        CallOk(ctx, board.Drv.ADC_SetCalMode(h, CalModeOff), "ADC_SetCalMode", lead);
    // However the run ended, no half-written calibration stays in the board.
    // The log says the calibration was reset only when the board took the reset.
    if (ctx.Failed) {
        if (CallOk(ctx, ResetAdcRangeCals(board), "ADC_SetRangeCal", QStringLiteral("Unfinished cal. not reset: ")))
            ctx.Add(QStringLiteral("Reset unfinished cal."));
        board.Drv.ADC_SetCalMode(h, CalModeOff);
    }
    EndTest(ctx);
}
