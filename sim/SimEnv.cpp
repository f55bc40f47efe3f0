/*
 * Looks up the environment on every call and keeps nothing, so a changed variable counts from the
 * next call on.
 */
#include "SimEnv.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace KorvexSim {

namespace {

// A malformed or out-of-range value counts as unset.
uint32_t UnsignedKnob(const char* name, uint32_t fallback, uint32_t max)
{
    const char* text = std::getenv(name);
    if (!text)
        return fallback;
    const std::string_view view(text);
    uint32_t value = 0;
    const auto [ptr, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The whole text must be a decimal number: "300ms" stops before the end and is refused. Too
    // large a value is not clamped, so a scan delay of 70000 gives the default 300, not 60000.
    if (view.empty() || error != std::errc{} || ptr != view.data() + view.size() || value > max)
        return fallback;
    return value;
}

} // namespace

uint32_t ScanDelayMs()
{
    return UnsignedKnob("KORVEXSIM_SCAN_DELAY_MS", 300, 60000);
}

std::string ExtraScanHosts()
{
    const char* text = std::getenv("KORVEXSIM_SCAN_EXTRA");
    return text ? std::string(text) : std::string();
}

uint32_t ScanStatus()
{
    return UnsignedKnob("KORVEXSIM_SCAN_STATUS", 0, 0xFFFFFFFFu);
}

uint32_t DefaultLatencyMs()
{
    return UnsignedKnob("KORVEXSIM_LATENCY_MS", 0, 10000);
}

} // namespace KorvexSim
