#include "DesignWaits.h"

#include <atomic>
#include <thread>

#include <time.h>

extern "C" int __real_nanosleep(const timespec* request, timespec* remaining);

namespace {

std::atomic<bool> Armed{false};
std::thread::id ArmedThread;
std::atomic<uint64_t> SleptNanos{0};

} // namespace

extern "C" int __wrap_nanosleep(const timespec* request, timespec* remaining)
{
    // The time asked for, not the time slept: what the schedule asks for is the floor, and an
    // overshoot of the sleep is the station's own.
    if (request && Armed.load(std::memory_order_acquire) && std::this_thread::get_id() == ArmedThread) {
        SleptNanos.fetch_add(static_cast<uint64_t>(request->tv_sec) * 1000000000u
                                 + static_cast<uint64_t>(request->tv_nsec),
                             std::memory_order_relaxed);
    }
    return __real_nanosleep(request, remaining);
}

namespace DesignWaits {

void Arm()
{
    SleptNanos.store(0, std::memory_order_relaxed);
    ArmedThread = std::this_thread::get_id();
    Armed.store(true, std::memory_order_release);
}

void Disarm()
{
    Armed.store(false, std::memory_order_release);
}

uint64_t Nanos()
{
    return SleptNanos.load(std::memory_order_relaxed);
}

} // namespace DesignWaits
