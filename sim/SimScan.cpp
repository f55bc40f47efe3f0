/*
 * Builds the list of simulated hosts and copies it out through a caller's buffer. Each scan waits
 * for the set delay, may then fail with the set status, and only after that builds the list.
 */
#include "SimScan.h"

#include "SimEnv.h"
#include "SimHostName.h"
#include "SimProfile.h"
#include "SimStatus.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace KorvexSim {

std::string ScanList(std::string_view extraHosts)
{
    std::string list;
    const auto append = [&list](std::string_view host) {
        if (!list.empty())
            list += "\r\n";
        list += host;
    };
    for (const TSimProfile& profile : AllProfiles())
        append(profile.HostName);

    constexpr std::string_view Separators = "; \t\r\n";
    size_t start = extraHosts.find_first_not_of(Separators);
    while (start != std::string_view::npos) {
        const size_t end = extraHosts.find_first_of(Separators, start);
        // When no separator follows, end is npos: substr takes the rest of the text and the next
        // search ends the loop.
        const std::string_view host = extraHosts.substr(start, end - start);
        // Only hosts that ConnectA accepts: a listed host must connect.
        if (ParseHostName(host))
            append(host);
        start = extraHosts.find_first_not_of(Separators, end);
    }
    return list;
}

uint32_t ScanForDevices(uint32_t bufferSize, char* buffer, uint32_t* length)
{
    // A null buffer is allowed with size 0, which lets a caller ask only for the length.
    if (!length || (!buffer && bufferSize > 0))
        return StatusBadArgument;

    std::this_thread::sleep_for(std::chrono::milliseconds(ScanDelayMs()));
    if (const uint32_t status = ScanStatus(); status != StatusOk)
        return status;

    const std::string list = ScanList(ExtraScanHosts());
    const auto needed = static_cast<uint32_t>(list.size());
    *length = needed;
    if (needed > bufferSize)
        return StatusOk;
    if (needed > 0)
        std::memcpy(buffer, list.data(), needed);
    // A list that exactly fills the buffer gets no NUL, so callers must go by the length.
    if (needed < bufferSize)
        buffer[needed] = '\0';
    return StatusOk;
}

} // namespace KorvexSim
