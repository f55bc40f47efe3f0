#include "SimCallGate.h"

#include "SimStatus.h"

#include <chrono>
#include <thread>

// Linux sleeps to a deadline with a timer slack of the caller's choosing; elsewhere the standard
// library's sleep does.
#if defined(__linux__)
#define KORVEXSIM_SLACK_SLEEP 1
#include <cerrno>
#include <sys/prctl.h>
#include <time.h>
#endif

namespace KorvexSim {

namespace {

using TClock = std::chrono::steady_clock;

// The last stretch of a latency is spun, not slept: a sleep wakes late by the thread's timer slack
// (50 us by default) and the wake-up, 5-10 % of a 1 ms latency, which a benchmark of the station
// would count as the station's own time.
constexpr auto SpinStretch = std::chrono::microseconds(100);

// Sleeps to an absolute deadline on the monotonic clock, as precisely as the thread can.
void SleepUntil(TClock::time_point deadline)
{
#ifdef KORVEXSIM_SLACK_SLEEP
    // The slack is the calling thread's (the station's): lowered for this sleep only.
    const int slack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, 1UL);
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec at{};
    at.tv_sec = static_cast<time_t>(since / 1000000000);
    at.tv_nsec = static_cast<long>(since % 1000000000);
    // steady_clock is CLOCK_MONOTONIC on Linux. An interrupted sleep sleeps on to the same point.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
    if (slack > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack));
#else
    // It may wake later than asked; the spun stretch then ends at once and the call takes longer,
    // never shorter.
    std::this_thread::sleep_until(deadline);
#endif
}

void Wait(std::chrono::milliseconds latency)
{
    const TClock::time_point deadline = TClock::now() + latency;
    if (latency > SpinStretch)
        SleepUntil(deadline - SpinStretch);
    while (TClock::now() < deadline) {
    }
}

} // namespace

TSimCallGate::TSimCallGate(const TSimFaults& faults, uint32_t latencyMs) : FFaults(faults), FLatencyMs(latencyMs) { }

uint32_t TSimCallGate::Enter(TSimFunction function)
{
    ++FCalls;
    if (FFaults.DeadAfterCalls && FCalls > *FFaults.DeadAfterCalls)
        return StatusNoAnswer;
    if (FLatencyMs > 0)
        Wait(std::chrono::milliseconds(FLatencyMs));
    const auto index = static_cast<size_t>(function);
    if (index < FFaults.FailStatus.size() && FFaults.FailStatus[index])
        return *FFaults.FailStatus[index];
    return StatusOk;
}

} // namespace KorvexSim
