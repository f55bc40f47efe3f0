#include "SimStationSteps.h"

#include "devicelib/KorvexCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace KorvexSimTest {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

template <typename... T>
std::string Text(const T&... parts)
{
    std::ostringstream out;
    out.precision(9);
    (out << ... << parts);
    return out.str();
}

void ResetAdcRangeCals(KorvexHandle handle)
{
    for (uint32_t k = 0; k < RangeIndexCount; ++k)
        ADC_SetRangeCal(handle, k, 1.0, 0.0);
}

// A/D Calibrate: one run's context and its secant search.
class TAdCalibrator {
public:
    TAdCalibrator(KorvexHandle handle, uint32_t channelCount) : FHandle(handle), FBuffer(channelCount) {}

    TAdCalReport Run();

private:
    struct TCalPoint {
        double Setting = 0.0;
        double Error = 0.0;
    };

    double ReadCalInput();
    double MeasureCalError(int kind, double value);
    void EvalCalPoint(TCalPoint& point, int kind, double value)
    {
        point.Setting = value;
        point.Error = MeasureCalError(kind, value);
    }
    double SearchCalSetting(int kind, double a, double b);

    static constexpr int PassLimit = 1000; // the station sets none; a model that needs it is wrong

    KorvexHandle FHandle;
    std::vector<double> FBuffer;
    TAdCalReport FResult;
    bool FFailed = false;
    uint32_t FRange = 0;
    bool FBipolar = false;
    double FTarget = 0.0;
    double FScale = 1.0;
};

double TAdCalibrator::ReadCalInput()
{
    if (const uint32_t status = ADC_ImmediateGetScanV(FHandle, FBuffer.data(), nullptr, nullptr); status != 0) {
        FFailed = true;
        FResult.Report.Failures.push_back(Text("Fail: Error ", status, " from ADC_ImmediateGetScanV."));
        return NaN;
    }
    return FBuffer[0];
}

double TAdCalibrator::MeasureCalError(int kind, double value)
{
    const uint32_t groundMode = FBipolar ? CalModeBipGround : CalModeUniGround;
    const uint32_t refMode = FBipolar ? CalModeBipRef : CalModeUniRef;
    if (kind == 0) {
        ADC_SetRangeCal(FHandle, FRange, value, 0.0);
        ADC_SetCalMode(FHandle, refMode);
        const double a = ReadCalInput();
        ADC_SetCalMode(FHandle, groundMode);
        const double b = ReadCalInput();
        return (a - b) - FTarget;
    }
    ADC_SetRangeCal(FHandle, FRange, FScale, value);
    return ReadCalInput() - FTarget;
}

double TAdCalibrator::SearchCalSetting(int kind, double a, double b)
{
    TCalPoint p;
    TCalPoint q;
    TCalPoint r;
    EvalCalPoint(p, kind, a);
    if (FFailed)
        return NaN;
    EvalCalPoint(q, kind, b);
    if (FFailed)
        return NaN;
    for (int pass = 1;; ++pass) {
        FResult.MostPasses = std::max(FResult.MostPasses, pass);
        if (pass > PassLimit) {
            FFailed = true;
            FResult.Report.Failures.push_back("search did not end");
            return NaN;
        }
        double d = q.Error - p.Error;
        if (std::fabs(d) < 0x1p-18) {
            if (std::fabs(p.Error) <= 0x1p-17 && std::fabs(q.Error) <= 0x1p-17)
                return std::fabs(q.Error) <= std::fabs(p.Error) ? q.Setting : p.Setting;
            EvalCalPoint(p, kind, p.Setting + (a - b) * 0x1p-12);
            if (FFailed)
                return NaN;
            EvalCalPoint(q, kind, q.Setting + (b - a) * 0x1p-12);
            if (FFailed)
                return NaN;
            d = q.Error - p.Error;
        }
        const double t = (0.0 - p.Error) / d;
        r.Setting = (1.0 - t) * p.Setting + t * q.Setting;
        r.Error = MeasureCalError(kind, r.Setting);
        if (FFailed)
            return NaN;
        if (std::fabs(r.Error) > std::fabs(p.Error) && std::fabs(r.Error) > std::fabs(q.Error))
            return (t >= 0.0 && t <= 1.0) ? r.Setting : (p.Setting + q.Setting) * 0.5;
        std::array<TCalPoint, 5> points;
        points[0] = p;
        EvalCalPoint(points[1], kind, 0.0625 * p.Setting + 0.9375 * r.Setting);
        if (FFailed)
            return NaN;
        points[2] = r;
        EvalCalPoint(points[3], kind, 0.0625 * q.Setting + 0.9375 * r.Setting);
        if (FFailed)
            return NaN;
        points[4] = q;
        for (size_t end = points.size(); end > 1; --end)
            for (size_t i = 0; i + 1 < end; ++i)
                if (std::fabs(points[i].Error) > std::fabs(points[i + 1].Error))
                    std::swap(points[i], points[i + 1]);
        p = points[0];
        q = points[1];
    }
}

TAdCalReport TAdCalibrator::Run()
{
    if (const uint32_t status = ADC_Reset(FHandle); status != 0) {
        FResult.Report.Failures.push_back(Text("Fail: Error ", status, " from ADC_Reset."));
        return FResult;
    }
    ResetAdcRangeCals(FHandle);
    ADC_SetDifferential(FHandle, -1, 0);
    ADC_SetChScan(FHandle, 0, 0);
    ADC_SetOversample(FHandle, 254);
    for (uint32_t i = 0; i < RangeIndexCount && !FFailed; ++i) {
        ADC_SetRange(FHandle, -1, i);
        FRange = i;
        FBipolar = RangeIndexBipolar(i);
        FTarget = 0.9;
        FScale = SearchCalSetting(0, 0.95, 1.0);
        if (FFailed)
            break;
        FResult.Scale[i] = FScale;
        if (FScale < 0.95 || FScale > 1.0) {
            FResult.Report.Failures.push_back(Text("range ", i, ": Scale out of range: ", FScale));
            FFailed = true;
            break;
        }
        FTarget = 0.0;
        ADC_SetCalMode(FHandle, FBipolar ? CalModeBipGround : CalModeUniGround);
        double offset = -MeasureCalError(1, 0.0);
        if (FFailed)
            break;
        offset *= 65536.0;
        if (i & RangeIndexBipolarBit)
            offset /= 2.0;
        if (!(i & RangeIndexNoDoubleBit))
            offset /= 2.0;
        if (!(i & RangeIndexNoQuintupleBit))
            offset /= 5.0;
        FResult.Offset[i] = offset;
        if (std::fabs(offset) > 1024.0) {
            FResult.Report.Failures.push_back(Text("range ", i, ": Offset out of range: ", offset));
            FFailed = true;
            break;
        }
        if (!FBipolar && offset > 0.0) {
            FResult.Report.Failures.push_back(Text("range ", i, ": Can't reach unipolar zero: ", offset));
            FFailed = true;
            break;
        }
        ADC_SetRangeCal(FHandle, i, FScale, offset);
        FResult.RangesDone = static_cast<int>(i) + 1;
    }
    if (FFailed)
        ResetAdcRangeCals(FHandle);
    ADC_SetCalMode(FHandle, CalModeOff);
    return FResult;
}

} // namespace

std::string Describe(const TStepReport& report)
{
    std::string text;
    for (const std::string& line : report.Failures)
        text += line + "\n";
    return text;
}

double StationLadderFraction(int32_t channel, bool mux32)
{
    if (mux32)
        channel %= 16;
    if (channel == 0)
        return 1.0f;
    return static_cast<float>(channel % 16) / 15.0f;
}

TStepReport InputTest(KorvexHandle handle, const KorvexSim::TSimProfile& profile, TInputTest test)
{
    TStepReport report;
    const auto channels = static_cast<int32_t>(profile.ChannelCount);
    const int32_t half = channels / 2;
    const bool differential = test == TInputTest::Differential;
    if (const uint32_t status = ADC_Reset(handle); status != 0) {
        report.Failures.push_back(Text("Error ", status, " from ADC_Reset."));
        return report;
    }
    uint32_t rangeCode = RangeBip10V;
    float limit = 0.3f;
    if (test == TInputTest::SeGround) {
        rangeCode = RangeBip1V;
        limit = 0.01f;
    } else if (test == TInputTest::SeUnipolar) {
        rangeCode = RangeUni10V;
    }
    ADC_SetDifferential(handle, -1, differential ? -1 : 0);
    ADC_SetRange(handle, -1, rangeCode);
    ADC_SetCalMode(handle, CalModeOff);
    const int32_t scanned = differential ? half : channels;
    ADC_SetChScan(handle, 0, static_cast<uint32_t>(scanned - 1));
    ADC_SetOversample(handle, 23);

    std::vector<double> buffer(profile.ChannelCount);
    if (const uint32_t status = ADC_ImmediateGetScanV(handle, buffer.data(), nullptr, nullptr); status != 0) {
        report.Failures.push_back(Text("scan error ", status));
    } else {
        for (int32_t i = 0; i < scanned; ++i) {
            const auto v = static_cast<float>(buffer[static_cast<size_t>(i)]);
            float e = 0.0f;
            if (test == TInputTest::SeUnipolar)
                e = static_cast<float>(10.0f * static_cast<float>(StationLadderFraction(i, profile.Mux32)));
            else if (test == TInputTest::SeBipolar)
                e = static_cast<float>(-10.0f * static_cast<float>(StationLadderFraction(i, profile.Mux32)));
            else if (differential) {
                const auto d = static_cast<float>(StationLadderFraction(i, profile.Mux32)
                                                  - StationLadderFraction(i + half, profile.Mux32));
                e = d * -10.0f;
            }
            if (std::fabs(v - e) > limit)
                report.Failures.push_back(Text("channel ", i, ": expected ", e, "±", limit, ", got ", v));
        }
    }
    if (test == TInputTest::SeUnipolar) {
        ADC_SetChScan(handle, 1, 1);
        const auto e1 = static_cast<float>(10.0 * StationLadderFraction(1, profile.Mux32));
        for (uint32_t r = 0; r < 8; ++r) {
            ADC_SetRange(handle, -1, r);
            const uint32_t status = ADC_ImmediateGetScanV(handle, buffer.data(), nullptr, nullptr);
            const auto v = static_cast<float>(buffer[1]);
            if (status != 0)
                report.Failures.push_back(Text("sweep range ", r, ": error ", status));
            else if (std::fabs(v - e1) > 0.3f)
                report.Failures.push_back(Text("sweep range ", r, ": expected ", e1, ", got ", v));
        }
    }
    if (differential)
        ADC_SetDifferential(handle, -1, 0);
    return report;
}

TAdCalReport AdCalibrate(KorvexHandle handle, uint32_t channelCount)
{
    return TAdCalibrator(handle, channelCount).Run();
}

TStepReport MonitorPasses(KorvexHandle handle, const KorvexSim::TSimProfile& profile, int passes)
{
    TStepReport report;
    const uint32_t channels = profile.ChannelCount;
    ADC_SetRange(handle, -1, RangeBip10V);
    ADC_SetCalMode(handle, CalModeOff);
    ADC_SetChScan(handle, 0, channels - 1);
    ADC_SetOversample(handle, 0);
    ADC_SetRate(handle, 10.0);
    std::vector<double> buffer(channels, NaN);
    if (const uint32_t status = ADC_AcquireBegin(handle, 21); status != 0) {
        report.Failures.push_back(Text("ADC_AcquireBegin returned error ", status, "."));
        return report;
    }
    for (int pass = 0; pass < passes; ++pass) {
        uint32_t count = channels;
        if (const uint32_t status = ADC_AcquireGetDataV(handle, &count, buffer.data(), 0, 0); status != 0) {
            report.Failures.push_back(Text("ADC_AcquireGetDataV returned error ", status, "."));
            return report;
        }
        for (uint32_t i = 0; i < channels; ++i) {
            const double expected = -10.0 * StationLadderFraction(static_cast<int32_t>(i), profile.Mux32);
            if (!(std::fabs(buffer[i] - expected) <= 0.3))
                report.Failures.push_back(Text("pass ", pass, " channel ", i, ": ", buffer[i], ", jig ", expected));
        }
    }
    return report;
}

} // namespace KorvexSimTest
