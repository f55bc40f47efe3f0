#include "SimHostName.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace KorvexSim {

namespace {

constexpr size_t MaxHostLength = 1024;

std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || ptr != end || value > max)
        return std::nullopt;
    return value;
}

// Locale-free, so a host name means the same whatever the station's regional settings.
std::optional<double> ParseReal(std::string_view text, double limit)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || error != std::errc{} || ptr != end || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

std::optional<std::pair<std::string_view, std::string_view>> SplitAt(std::string_view text, char separator)
{
    const size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

template <typename T>
void SetBit(T& mask, uint64_t bit, bool on)
{
    const T one = static_cast<T>(T{1} << bit);
    mask = on ? static_cast<T>(mask | one) : static_cast<T>(mask & ~one);
}

std::optional<uint32_t> DacRangeByName(std::string_view name)
{
    if (name == "0-5")
        return RangeUni5V;
    if (name == "pm5")
        return RangeBip5V;
    if (name == "0-10")
        return RangeUni10V;
    if (name == "pm10")
        return RangeBip10V;
    if (name == "none")
        return 0u; // a board whose ranges were never recorded
    return std::nullopt;
}

std::optional<TSimJigPin> JigPinByName(std::string_view name)
{
    if (name == "auto")
        return TSimJigPin::Auto;
    if (name == "ground")
        return TSimJigPin::Ground;
    if (name == "plus10")
        return TSimJigPin::Plus10;
    if (name == "minus10")
        return TSimJigPin::Minus10;
    return std::nullopt;
}

// One option; false when it is unknown, lacks or has a stray value, or its value does not parse.
bool ApplyOption(TSimHostConfig& config, std::string_view name, std::optional<std::string_view> value)
{
    TSimFaults& faults = config.Faults;
    const TSimProfile& profile = *config.Profile;

    if (name == "pulldown") {
        config.PullDown = true;
        return !value;
    }
    if (!value)
        return false;

    if (name == "jig") {
        const auto pin = JigPinByName(*value);
        if (pin)
            config.JigPin = *pin;
        return pin.has_value();
    }
    if (name == "latency-ms") {
        const auto ms = ParseUnsigned(*value, 10000);
        if (ms)
            config.LatencyMs = static_cast<uint32_t>(*ms);
        return ms.has_value();
    }
    if (name == "dio-stuck0" || name == "dio-stuck1" || name == "no-pull") {
        const auto line = ParseUnsigned(*value, 15);
        if (!line)
            return false;
        if (name == "no-pull") {
            SetBit(faults.DioNoPullMask, *line, true);
        } else {
            SetBit(faults.DioStuckMask, *line, true);
            SetBit(faults.DioStuckLevels, *line, name == "dio-stuck1");
        }
        return true;
    }
    if (name == "udio-stuck0" || name == "udio-stuck1" || name == "udio-no-pull") {
        const auto bit = ParseUnsigned(*value, 7);
        if (!bit)
            return false;
        if (name == "udio-no-pull") {
            SetBit(faults.UserNoPullMask, *bit, true);
        } else {
            SetBit(faults.UserStuckMask, *bit, true);
            SetBit(faults.UserStuckLevels, *bit, name == "udio-stuck1");
        }
        return true;
    }
    if (name == "ref" || name == "gnd") {
        const auto volts = ParseReal(*value, 2.0);
        if (volts)
            (name == "ref" ? faults.RefVolts : faults.GndVolts) = *volts;
        return volts.has_value();
    }
    if (name == "adc-gain") {
        const auto percent = ParseReal(*value, 50.0);
        if (percent)
            faults.AdcGainPercent = *percent;
        return percent.has_value();
    }
    if (name == "adc-offset") {
        const auto volts = ParseReal(*value, 1.0);
        if (volts)
            faults.AdcOffsetVolts = *volts;
        return volts.has_value();
    }
    if (name == "ain-offset") {
        const auto pair = SplitAt(*value, '=');
        if (!pair)
            return false;
        const auto channel = ParseUnsigned(pair->first, profile.ChannelCount - 1);
        const auto volts = ParseReal(pair->second, 20.0);
        if (!channel || !volts)
            return false;
        faults.InputOffsetVolts[static_cast<uint32_t>(*channel)] = *volts;
        return true;
    }
    if (name == "dac-range" || name == "dac-gain" || name == "dac-dead") {
        if (!profile.HasDacs)
            return false;
        if (name == "dac-range") {
            const auto code = DacRangeByName(*value);
            if (code)
                config.DacRangeCode = *code;
            return code.has_value();
        }
        if (name == "dac-dead") {
            const auto dac = ParseUnsigned(*value, 3);
            if (dac)
                SetBit(faults.DacDeadMask, *dac, true);
            return dac.has_value();
        }
        const auto pair = SplitAt(*value, '=');
        if (!pair)
            return false;
        const auto dac = ParseUnsigned(pair->first, 3);
        const auto percent = ParseReal(pair->second, 50.0);
        if (!dac || !percent)
            return false;
        faults.DacGainPercent[*dac] = *percent;
        return true;
    }
    if (name == "fail") {
        const auto pair = SplitAt(*value, '=');
        if (!pair)
            return false;
        const auto function = FunctionFromName(pair->first);
        const auto status = ParseUnsigned(pair->second, 0xFFFFFFFFull);
        if (!function || !TakesHandle(*function) || !status || *status == 0)
            return false;
        faults.FailStatus[static_cast<size_t>(*function)] = static_cast<uint32_t>(*status);
        return true;
    }
    if (name == "dead-after") {
        const auto calls = ParseUnsigned(*value, 0xFFFFFFFFull);
        if (calls)
            faults.DeadAfterCalls = *calls;
        return calls.has_value();
    }
    return false;
}

} // namespace

std::optional<TSimHostConfig> ParseHostName(std::string_view host)
{
    if (host.empty() || host.size() > MaxHostLength)
        return std::nullopt;

    TSimHostConfig config;
    config.Name.reserve(host.size());
    for (const char c : host)
        config.Name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);

    std::string_view rest = config.Name;
    const size_t slash = rest.find('/');
    config.Profile = ProfileByHostName(rest.substr(0, slash));
    if (!config.Profile)
        return std::nullopt;
    if (slash == std::string_view::npos)
        return config;

    rest.remove_prefix(slash + 1);
    for (;;) {
        const size_t end = rest.find('/');
        const std::string_view option = rest.substr(0, end);
        if (option.empty())
            return std::nullopt;
        const size_t colon = option.find(':');
        const std::string_view name = option.substr(0, colon);
        const std::optional<std::string_view> value =
            colon == std::string_view::npos ? std::nullopt : std::optional{option.substr(colon + 1)};
        if (!ApplyOption(config, name, value))
            return std::nullopt;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return config;
}

} // namespace KorvexSim
