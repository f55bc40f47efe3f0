/*
 * Turns a host name into a TSimHostConfig, or into nothing at the first part it can't accept. The
 * text is lower-cased, the part before the first slash selects the profile, and each later part is
 * looked up in the Options table. The entry's kind tells ReadValue how to parse and bound the
 * value, and the entry's Set function then writes it into the configuration. The profile has to be
 * found first, because channel and DAC options are checked against it. Options apply from left to
 * right, so a later one overrides an earlier one that sets the same thing.
 */
#include "SimHostName.h"

#include "devicelib/KorvexCodes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <utility>

namespace KorvexSim {

namespace {

// The longest accepted name, inclusive, checked before the name is copied.
constexpr size_t MaxHostLength = 1024;

// Reads the whole text as a decimal number, or as hexadecimal after "0x", up to and including max.
// "0xf" gives 15. A bare "0x" is too short for the prefix test, is read as decimal, stops at the x
// and is refused.
std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max)
{
    int base = 10;
    // Only a lower-case x is tested, since ParseHostName lower-cases the name before any value is
    // read.
    if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, base);
    // from_chars stops at the first character it can't use, so ptr must have reached end or "12a"
    // would pass as 12. It takes no minus sign for an unsigned type, and it reports a number too
    // large for 64 bits as an error.
    if (text.empty() || error != std::errc{} || ptr != end || value > max)
        return std::nullopt;
    return value;
}

// Locale-free, so a host name means the same whatever the station's regional settings.
std::optional<double> ParseReal(std::string_view text, double limit)
{
    // from_chars doesn't accept a leading plus, so it is dropped here to let "+0.02" through.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const char* end = text.data() + text.size();
    // The fixed format takes no exponent: "1e-3" stops at the e and is refused by the end test
    // below.
    const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // from_chars also reads "inf" and "nan", and a NaN would pass the limit comparison, hence the
    // separate finite test.
    if (text.empty() || error != std::errc{} || ptr != end || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

// Splits at the first separator and drops it. Either half may be empty, as in "=1", and is left
// for the number or name lookup to refuse. The halves are views into text and live no longer than
// it does.
std::optional<std::pair<std::string_view, std::string_view>> SplitAt(std::string_view text, char separator)
{
    const size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

// Sets or clears one bit and leaves the others as they were. The bit must be below the width of T;
// the callers pass indexes that ReadValue has already bounded. The casts bring the result back to
// T after narrow types are promoted to int.
template <typename T> void SetBit(T& mask, uint64_t bit, bool on)
{
    const T one = static_cast<T>(T{1} << bit);
    mask = on ? static_cast<T>(mask | one) : static_cast<T>(mask & ~one);
}

// The mask tells which lines are stuck and the levels tell where. Both are written each time, so
// after "dio-stuck1:3" a "dio-stuck0:3" keeps mask 0x0008 but takes levels from 0x0008 back to 0.
void StickLine(TSimFaults& faults, uint32_t line, bool level)
{
    SetBit(faults.DioStuckMask, line, true);
    SetBit(faults.DioStuckLevels, line, level);
}

void StickUserBit(TSimFaults& faults, uint32_t bit, bool level)
{
    SetBit(faults.UserStuckMask, bit, true);
    SetBit(faults.UserStuckLevels, bit, level);
}

// A word accepted as an option's value and the number it stands for. NamedValue compares exactly,
// so names in these tables must be lower case to match the lower-cased host name.
struct TNamedValue {
    std::string_view Name;
    uint32_t Value;
};

constexpr std::array<TNamedValue, 5> DacRangeNames{{
    {"pm10", RangeBip10V},
    {"pm5", RangeBip5V},
    {"0-10", RangeUni10V},
    {"0-5", RangeUni5V},
    {"none", 0}, // a board whose ranges were never recorded
}};

constexpr std::array<TNamedValue, 4> JigPinNames{{
    {"auto", static_cast<uint32_t>(TSimJigPin::Auto)},
    {"ground", static_cast<uint32_t>(TSimJigPin::Ground)},
    {"plus10", static_cast<uint32_t>(TSimJigPin::Plus10)},
    {"minus10", static_cast<uint32_t>(TSimJigPin::Minus10)},
}};

// How an option's value is written. Channels and DACs are the board's: a channel the profile does
// not have, or any DAC on a board without DACs, is refused.
enum class TForm {
    None,           // no value
    Line,           // a DIO line, 0-15
    UserBit,        // a user-DIO bit, 0-7
    Volts,          // a decimal within ± the kind's limit
    Percent,        // a decimal within ±50
    ChannelVolts,   // C=V: an input, volts within ±20
    Dac,            // a DAC, 0-3
    DacPercent,     // D=P: a DAC, percent within ±50
    DacRangeName,   // one of DacRangeNames
    JigPinName,     // one of JigPinNames
    FunctionStatus, // F=N: a function that takes a handle, a status 1 to 2^32-1
    Count,          // an integer up to the kind's largest
};

// The form selects the parser, and the two bounds serve only the forms noted beside them. The
// other forms take their bounds from the constants below or from the profile.
struct TValueKind {
    TForm Form;
    double Limit = 0.0;   // Volts
    uint64_t Largest = 0; // Count
};

constexpr TValueKind NoValue{TForm::None};
constexpr TValueKind Line{TForm::Line};
constexpr TValueKind UserBit{TForm::UserBit};
constexpr TValueKind Volts(double limit)
{
    return {TForm::Volts, limit};
}
constexpr TValueKind Percent{TForm::Percent};
constexpr TValueKind ChannelVolts{TForm::ChannelVolts};
constexpr TValueKind Dac{TForm::Dac};
constexpr TValueKind DacPercent{TForm::DacPercent};
constexpr TValueKind DacRangeName{TForm::DacRangeName};
constexpr TValueKind JigPinName{TForm::JigPinName};
constexpr TValueKind FunctionStatus{TForm::FunctionStatus};
constexpr TValueKind Count(uint64_t largest)
{
    return {TForm::Count, 0.0, largest};
}

constexpr uint64_t LastLine = 15;
constexpr uint64_t LastUserBit = 7;
constexpr double MaxPercent = 50.0;
constexpr double MaxInputOffsetVolts = 20.0;
constexpr uint64_t MaxUint32 = 0xFFFFFFFFull;

// A value as its kind reads it.
struct TValue {
    uint32_t Index = 0;  // the line, bit, channel, DAC or function
    uint64_t Number = 0; // the count, the status or the named value
    double Real = 0.0;   // volts or percent
};

// These three wrappers pass a failed parse on as nothing and put a good one in the field that Set
// will read. The narrowing here loses nothing, because the parser has already held the index to a
// small maximum.
std::optional<TValue> IndexValue(std::optional<uint64_t> index)
{
    if (!index)
        return std::nullopt;
    TValue value;
    value.Index = static_cast<uint32_t>(*index);
    return value;
}

std::optional<TValue> NumberValue(std::optional<uint64_t> number)
{
    if (!number)
        return std::nullopt;
    TValue value;
    value.Number = *number;
    return value;
}

std::optional<TValue> RealValue(std::optional<double> real)
{
    if (!real)
        return std::nullopt;
    TValue value;
    value.Real = *real;
    return value;
}

// I=R: an index up to lastIndex, a real within ±limit.
std::optional<TValue> IndexRealValue(std::string_view text, uint64_t lastIndex, double limit)
{
    const auto pair = SplitAt(text, '=');
    if (!pair)
        return std::nullopt;
    // For "63=20" on a 64-channel board the index is 63 and the real 20.0. One bad half refuses
    // the pair.
    const auto index = ParseUnsigned(pair->first, lastIndex);
    const auto real = ParseReal(pair->second, limit);
    if (!index || !real)
        return std::nullopt;
    TValue value;
    value.Index = static_cast<uint32_t>(*index);
    value.Real = *real;
    return value;
}

std::optional<TValue> NamedValue(std::span<const TNamedValue> names, std::string_view text)
{
    for (const TNamedValue& named : names)
        if (named.Name == text)
            return NumberValue(named.Value);
    return std::nullopt;
}

// Reads a pair such as "adc_reset=7". The function's enumerator becomes the index into FailStatus,
// and its name matches in lower case because FunctionFromName ignores case.
std::optional<TValue> FunctionStatusValue(std::string_view text)
{
    const auto pair = SplitAt(text, '=');
    if (!pair)
        return std::nullopt;
    const auto function = FunctionFromName(pair->first);
    const auto status = ParseUnsigned(pair->second, MaxUint32);
    // Zero is the success status, so it can't stand for a failure. Functions without a handle are
    // refused because a board fault can't reach them.
    if (!function || !TakesHandle(*function) || !status || *status == 0)
        return std::nullopt;
    TValue value;
    value.Index = static_cast<uint32_t>(*function);
    value.Number = *status;
    return value;
}

// The value of an option of this kind; nothing when it is missing, stray or does not parse.
std::optional<TValue> ReadValue(TValueKind kind, const std::optional<std::string_view>& text,
                                const TSimProfile& profile)
{
    // An option without a value must have no colon at all: "pulldown:" carries an empty value and
    // is refused just like "pulldown:1". Success is an empty TValue, which differs from nothing.
    if (kind.Form == TForm::None)
        return text ? std::nullopt : std::optional{TValue{}};
    if (!text)
        return std::nullopt;
    const auto lastDac = static_cast<uint64_t>(DacCount - 1);
    switch (kind.Form) {
    // Already answered above; listed so that the switch names each form.
    case TForm::None:
        break;
    case TForm::Line:
        return IndexValue(ParseUnsigned(*text, LastLine));
    case TForm::UserBit:
        return IndexValue(ParseUnsigned(*text, LastUserBit));
    case TForm::Volts:
        return RealValue(ParseReal(*text, kind.Limit));
    case TForm::Percent:
        return RealValue(ParseReal(*text, MaxPercent));
    case TForm::ChannelVolts:
        // The last channel depends on the profile: 15 with 16 channels, 127 with 128. The profile
        // must have at least one channel for the subtraction to give a valid index.
        return IndexRealValue(*text, profile.ChannelCount - 1, MaxInputOffsetVolts);
    case TForm::Dac:
        // Without DACs even index 0 is refused, so the option fails instead of being silently
        // ignored.
        return profile.HasDacs ? IndexValue(ParseUnsigned(*text, lastDac)) : std::nullopt;
    case TForm::DacPercent:
        return profile.HasDacs ? IndexRealValue(*text, lastDac, MaxPercent) : std::nullopt;
    case TForm::DacRangeName:
        return profile.HasDacs ? NamedValue(DacRangeNames, *text) : std::nullopt;
    case TForm::JigPinName:
        return NamedValue(JigPinNames, *text);
    case TForm::FunctionStatus:
        return FunctionStatusValue(*text);
    case TForm::Count:
        return NumberValue(ParseUnsigned(*text, kind.Largest));
    }
    return std::nullopt;
}

using TConfig = TSimHostConfig;

// Ties an option's name to how its value is read and where it goes. Set is called only with a
// value that ReadValue accepted for this Kind, so it indexes and narrows without checking again.
// It must read the TValue field that the kind fills. The lambdas capture nothing, which lets them
// be plain function pointers in a constexpr table.
struct TOption {
    std::string_view Name;
    TValueKind Kind;
    void (*Set)(TConfig& config, const TValue& value);
};

// Every option of the host name; README.md documents each (a test holds the two to each other).
constexpr std::array<TOption, 19> Options{{
    // Board variant and test options
    {"pulldown", NoValue, [](TConfig& c, const TValue&) { c.PullDown = true; }},
    {"dac-range", DacRangeName, [](TConfig& c, const TValue& v) { c.DacRangeCode = static_cast<uint32_t>(v.Number); }},
    {"jig", JigPinName, [](TConfig& c, const TValue& v) { c.JigPin = static_cast<TSimJigPin>(v.Number); }},
    {"latency-ms", Count(10000), [](TConfig& c, const TValue& v) { c.LatencyMs = static_cast<uint32_t>(v.Number); }},
    // Faults
    {"dio-stuck0", Line, [](TConfig& c, const TValue& v) { StickLine(c.Faults, v.Index, false); }},
    {"dio-stuck1", Line, [](TConfig& c, const TValue& v) { StickLine(c.Faults, v.Index, true); }},
    {"no-pull", Line, [](TConfig& c, const TValue& v) { SetBit(c.Faults.DioNoPullMask, v.Index, true); }},
    {"udio-stuck0", UserBit, [](TConfig& c, const TValue& v) { StickUserBit(c.Faults, v.Index, false); }},
    {"udio-stuck1", UserBit, [](TConfig& c, const TValue& v) { StickUserBit(c.Faults, v.Index, true); }},
    {"udio-no-pull", UserBit, [](TConfig& c, const TValue& v) { SetBit(c.Faults.UserNoPullMask, v.Index, true); }},
    {"ref", Volts(2.0), [](TConfig& c, const TValue& v) { c.Faults.RefVolts = v.Real; }},
    {"gnd", Volts(2.0), [](TConfig& c, const TValue& v) { c.Faults.GndVolts = v.Real; }},
    {"adc-offset", Volts(1.0), [](TConfig& c, const TValue& v) { c.Faults.AdcOffsetVolts = v.Real; }},
    {"adc-gain", Percent, [](TConfig& c, const TValue& v) { c.Faults.AdcGainPercent = v.Real; }},
    {"ain-offset", ChannelVolts, [](TConfig& c, const TValue& v) { c.Faults.InputOffsetVolts[v.Index] = v.Real; }},
    {"dac-gain", DacPercent, [](TConfig& c, const TValue& v) { c.Faults.DacGainPercent[v.Index] = v.Real; }},
    {"dac-dead", Dac, [](TConfig& c, const TValue& v) { SetBit(c.Faults.DacDeadMask, v.Index, true); }},
    {"fail", FunctionStatus,
     [](TConfig& c, const TValue& v) { c.Faults.FailStatus[v.Index] = static_cast<uint32_t>(v.Number); }},
    {"dead-after", Count(MaxUint32), [](TConfig& c, const TValue& v) { c.Faults.DeadAfterCalls = v.Number; }},
}};

// One option; false when it is unknown, lacks or has a stray value, or its value does not parse.
bool ApplyOption(TConfig& config, std::string_view name, const std::optional<std::string_view>& text)
{
    for (const TOption& option : Options) {
        if (option.Name != name)
            continue;
        // Profile must be set by now; ParseHostName returns before this point when it isn't.
        const std::optional<TValue> value = ReadValue(option.Kind, text, *config.Profile);
        if (value)
            option.Set(config, *value);
        // The name has matched, so a bad value ends the search with a refusal.
        return value.has_value();
    }
    return false;
}

} // namespace

// For "SIM-64/Dio-Stuck1:11" the name becomes "sim-64/dio-stuck1:11", "sim-64" gives the profile,
// and the option splits into "dio-stuck1" and "11", which sets bit 11 (0x0800) in both the stuck
// mask and the levels.
std::optional<TSimHostConfig> ParseHostName(std::string_view host)
{
    if (host.empty() || host.size() > MaxHostLength)
        return std::nullopt;

    TSimHostConfig config;
    config.Name.reserve(host.size());
    // Only A to Z are changed, whatever the locale; other bytes stay as they are.
    for (const char c : host)
        config.Name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);

    // rest and the pieces cut from it are views into config.Name, so Name must not change until
    // parsing is done.
    std::string_view rest = config.Name;
    const size_t slash = rest.find('/');
    // With no slash the position is npos, and substr then takes the whole name.
    config.Profile = ProfileByHostName(rest.substr(0, slash));
    if (!config.Profile)
        return std::nullopt;
    if (slash == std::string_view::npos)
        return config;

    rest.remove_prefix(slash + 1);
    for (;;) {
        const size_t end = rest.find('/');
        const std::string_view option = rest.substr(0, end);
        // Catches a doubled slash as well as a trailing one, which leaves an empty rest for the
        // last round.
        if (option.empty())
            return std::nullopt;
        // Only the first colon separates; later ones stay in the value.
        const size_t colon = option.find(':');
        const std::string_view name = option.substr(0, colon);
        // Keeps "ref", which has no value, apart from "ref:", whose value is empty.
        const std::optional<std::string_view> value
            = colon == std::string_view::npos ? std::nullopt : std::optional{option.substr(colon + 1)};
        if (!ApplyOption(config, name, value))
            return std::nullopt;
        // Tested after the option is applied, so the last one, which has no slash behind it, still
        // counts.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return config;
}

// Gives the names in table order. The views point at string literals, so they stay valid after the
// vector is gone.
std::vector<std::string_view> HostOptionNames()
{
    std::vector<std::string_view> names;
    for (const TOption& option : Options)
        names.push_back(option.Name);
    return names;
}

} // namespace KorvexSim
