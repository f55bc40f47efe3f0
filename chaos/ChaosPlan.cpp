#include "ChaosPlan.h"

#include "devicelib/KorvexBinding.h"
#include "testsupport/SimProfiles.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

// Roughly how many calls a Test All makes, and how many of them are readings: where a board that
// stops answering or readings that turn bad can start.
constexpr int CallsGuess = 1600;
constexpr int ReadingsGuess = 200;

using TProfile = TSimProfile;
constexpr auto& Profiles = SimProfiles;

// The run's random numbers: one stream per (seed, run), the same on every platform.
class TDraw {
public:
    TDraw(uint64_t seed, int run) : FRng(Mix(seed ^ Mix(static_cast<uint64_t>(run) + 0x9E3779B97F4A7C15ull))) { }
    uint64_t Next() { return FRng(); }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(FRng() % n); }
    bool Chance(uint32_t inN) { return Below(inN) == 0; }
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }

private:
    static uint64_t Mix(uint64_t x)
    {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    std::mt19937_64 FRng;
};

// A status the board never gives for success: the library's own numbers, numbers with the top
// bit set, all ones, anything.
uint32_t RandomStatus(TDraw& draw)
{
    switch (draw.Below(4)) {
    case 0:
        return 1 + draw.Below(7);
    case 1:
        return 0x80000000u | static_cast<uint32_t>(draw.Next() & 0x7FFFFFFFu);
    case 2:
        return 0xFFFFFFFFu;
    default:
        for (;;)
            if (const auto status = static_cast<uint32_t>(draw.Next() >> 32))
                return status;
    }
}

// Every function that takes a handle: ScanForDevicesA runs on the scan thread and ConnectA
// answers a handle, so neither is disturbed.
QStringList HandleFunctions()
{
    QStringList names = KorvexFunctionNames();
    names.removeAll(QStringLiteral("ScanForDevicesA"));
    names.removeAll(QStringLiteral("ConnectA"));
    return names;
}

// One fault of a family at most: two analog faults can cancel (a low reference read through a
// high gain passes), and two faults on one line decide between themselves.
void AddDioFault(TDraw& draw, bool pulldown, QStringList& options, std::set<size_t>& mustFail)
{
    const bool low = draw.Chance(2);
    const bool againstPulls = low != pulldown;
    switch (draw.Below(4)) {
    case 0:
        options << QStringLiteral("dio-stuck%1:%2").arg(low ? 0 : 1).arg(draw.Below(16));
        mustFail.insert(DioLoopback);
        if (againstPulls)
            mustFail.insert(DioPullup);
        break;
    case 1:
        options << QStringLiteral("no-pull:%1").arg(draw.Below(16));
        mustFail.insert(DioPullup);
        break;
    case 2: {
        // Only bits 0, 1 and 7 are on the jig's tie and examined.
        const uint32_t bit = draw.Below(8);
        options << QStringLiteral("udio-stuck%1:%2").arg(low ? 0 : 1).arg(bit);
        if (bit == 0 || bit == 1 || bit == 7) {
            mustFail.insert(DioLoopback);
            if (againstPulls)
                mustFail.insert(DioPullup);
        }
        break;
    }
    default: {
        const uint32_t bit = draw.Pick({0u, 1u, 7u});
        options << QStringLiteral("udio-no-pull:%1").arg(bit);
        mustFail.insert(DioPullup);
        break;
    }
    }
}

void AddAnalogFault(TDraw& draw, const TProfile& profile, QStringList& options, std::set<size_t>& mustFail)
{
    switch (draw.Below(7)) {
    case 0:
        options << QStringLiteral("ref:0.85");
        mustFail.insert({CalibrationVoltages, ADCalibrate});
        break;
    case 1:
        options << QStringLiteral("ref:0.95");
        mustFail.insert(CalibrationVoltages);
        break;
    case 2:
        options << QStringLiteral("gnd:0.03");
        mustFail.insert({CalibrationVoltages, ADCalibrate});
        break;
    case 3:
        options << QStringLiteral("adc-offset:0.02");
        mustFail.insert({CalibrationVoltages, SEGround, ADCalibrate});
        break;
    case 4:
        options << QStringLiteral("adc-gain:-3");
        mustFail.insert(ADCalibrate);
        break;
    case 5:
        options << QStringLiteral("adc-gain:7");
        mustFail.insert({CalibrationVoltages, ADCalibrate});
        break;
    default: {
        // Not a channel that carries the full source (channel mod 16 at 0 or 15): 0-10 V clips the
        // extra half volt away.
        uint32_t channel = 0;
        while (channel % 16 == 0 || channel % 16 == 15)
            channel = draw.Below(static_cast<uint32_t>(profile.Channels));
        options << QStringLiteral("ain-offset:%1=0.5").arg(channel);
        mustFail.insert({SEGround, SEUnipolar, SEBipolar});
        if (profile.Differential)
            mustFail.insert(Differential);
        break;
    }
    }
}

void AddDacFault(TDraw& draw, bool halvecor, QStringList& options, std::set<size_t>& mustFail)
{
    const uint32_t dac = draw.Below(DacCount);
    if (draw.Chance(2))
        options << QStringLiteral("dac-gain:%1=8").arg(dac);
    else
        options << QStringLiteral("dac-dead:%1").arg(dac);
    // The customer option's DACs are calibrated elsewhere: D/A Calibrate does not apply.
    if (!halvecor)
        mustFail.insert(DACalibrate);
}

} // namespace

std::string StatusText(uint32_t status)
{
    char text[16];
    std::snprintf(text, sizeof text, status <= 7 ? "%u" : "0x%X", status);
    return text;
}

std::string TDisturbances::Text() const
{
    std::string text;
    auto add = [&text](const std::string& piece) { text += (text.empty() ? "" : ", ") + piece; };
    for (const TStatusAnswer& a : Answers)
        add(a.Function + "#" + std::to_string(a.Nth) + "=" + StatusText(a.Status));
    if (RandomPerMille > 0)
        add("random statuses " + std::to_string(RandomPerMille) + "/1000");
    if (NonFiniteFrom > 0)
        add((std::isnan(NonFinite) ? std::string("NaN")
                 : NonFinite > 0   ? "+inf"
                                   : "-inf")
            + " readings from reading #" + std::to_string(NonFiniteFrom));
    if (SilentFrom > 0)
        add("silent from call #" + std::to_string(SilentFrom));
    return text.empty() ? "none" : text;
}

std::string TRunPlan::Text() const
{
    std::string text = Host.toStdString();
    if (Halvecor)
        text += " +Halvecor";
    if (DacRanges != std::array<int, DacCount>{3, 3, 3, 3}) {
        text += " ranges";
        for (int r : DacRanges)
            text += " " + std::to_string(r);
    }
    if (ScopeAnswer == TPendingQuestion::IdNo)
        text += " scope:No";
    else if (ScopeAnswer != TPendingQuestion::IdYes)
        text += " scope:unshown";
    return text + " | disturbances: " + Disturbances.Text();
}

TRunPlan MakeRunPlan(uint64_t seed, int run)
{
    TDraw draw(seed, run);
    TRunPlan plan;
    plan.Run = run;
    const TProfile& profile = draw.Pick(Profiles);
    plan.Model = QLatin1String(profile.Model);
    QStringList options;
    // The customer option: a pull-down board, its DACs recorded at the fixed 0-5 V.
    plan.Halvecor = draw.Chance(4);
    if (plan.Halvecor) {
        options << QStringLiteral("pulldown");
        if (profile.HasDacs)
            options << QStringLiteral("dac-range:0-5");
    }
    if (draw.Chance(4))
        AddDioFault(draw, plan.Halvecor, options, plan.MustFail);
    if (draw.Chance(4))
        AddAnalogFault(draw, profile, options, plan.MustFail);
    if (profile.HasDacs && draw.Chance(5))
        AddDacFault(draw, plan.Halvecor, options, plan.MustFail);
    const QStringList functions = HandleFunctions();
    if (draw.Chance(5)) {
        const int count = 1 + static_cast<int>(draw.Below(2));
        for (int i = 0; i < count; ++i)
            options << QStringLiteral("fail:%1=%2")
                           .arg(functions[static_cast<int>(draw.Below(static_cast<uint32_t>(functions.size())))])
                           .arg(RandomStatus(draw));
    }
    if (draw.Chance(10))
        options << QStringLiteral("dead-after:%1").arg(draw.Below(CallsGuess));
    plan.Host = QLatin1String(profile.Host);
    for (const QString& option : options)
        plan.Host += u'/' + option;

    if (profile.HasDacs && !plan.Halvecor && draw.Chance(3))
        for (int& range : plan.DacRanges)
            range = static_cast<int>(draw.Below(4));

    TDisturbances& d = plan.Disturbances;
    d.Seed = draw.Next();
    const int answers = static_cast<int>(draw.Below(4));
    for (int i = 0; i < answers; ++i) {
        TStatusAnswer a;
        a.Function = functions[static_cast<int>(draw.Below(static_cast<uint32_t>(functions.size())))].toStdString();
        a.Nth = draw.Pick({1, 1, 2, 3, 5, 10, 20, 50, 100, 300});
        a.Status = RandomStatus(draw);
        d.Answers.push_back(a);
    }
    if (draw.Chance(5))
        d.RandomPerMille = draw.Pick({1, 3, 10});
    if (draw.Chance(4)) {
        d.NonFiniteFrom = 1 + static_cast<int>(draw.Below(ReadingsGuess));
        d.NonFinite = draw.Pick({std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()});
    }
    if (draw.Chance(8))
        d.SilentFrom = 1 + static_cast<int>(draw.Below(CallsGuess));

    // Drawn last, so that a seed's boards and disturbances stay what they were before it was drawn.
    switch (draw.Below(6)) {
    case 0:
        plan.ScopeAnswer = TPendingQuestion::IdNo;
        break;
    case 1:
        plan.ScopeAnswer = 0;
        break;
    default:
        break;
    }
    // D/A Ramp's result is the operator's word on the scope, on every board it applies to.
    if (profile.HasDacs && plan.ScopeAnswer != TPendingQuestion::IdYes)
        plan.MustFail.insert(DARamp);
    return plan;
}
