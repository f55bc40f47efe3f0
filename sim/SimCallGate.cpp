#include "SimCallGate.h"

#include "SimStatus.h"

#include <chrono>
#include <thread>

namespace KorvexSim {

TSimCallGate::TSimCallGate(const TSimFaults& faults, uint32_t latencyMs) : FFaults(faults), FLatencyMs(latencyMs) {}

uint32_t TSimCallGate::Enter(TSimFunction function)
{
    ++FCalls;
    if (FFaults.DeadAfterCalls && FCalls > *FFaults.DeadAfterCalls)
        return StatusNoAnswer;
    if (FLatencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(FLatencyMs));
    const auto index = static_cast<size_t>(function);
    if (index < FFaults.FailStatus.size() && FFaults.FailStatus[index])
        return *FFaults.FailStatus[index];
    return StatusOk;
}

} // namespace KorvexSim
