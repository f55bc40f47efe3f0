#include "CallCounter.h"

#include <chrono>
#include <cstring>

void TCallCounter::Reset()
{
    FCalls.store(0, std::memory_order_relaxed);
    FLibraryNanos.store(0, std::memory_order_relaxed);
}

uint32_t TCallCounter::Around(const char* name, const std::function<uint32_t()>& call)
{
    // The scan takes no handle, runs on its own thread and has no per-call latency.
    if (std::strcmp(name, "ScanForDevicesA") == 0)
        return call();
    const auto start = std::chrono::steady_clock::now();
    const uint32_t status = call();
    const auto spent = std::chrono::steady_clock::now() - start;
    FLibraryNanos.fetch_add(static_cast<uint64_t>(std::chrono::nanoseconds(spent).count()), std::memory_order_relaxed);
    FCalls.fetch_add(1, std::memory_order_relaxed);
    return status;
}
