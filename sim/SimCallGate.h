// What every call on a handle passes first: the call faults of the host name (a fixed status
// for a function, no answer after a number of calls) and the per-call latency.
#pragma once

#include "SimFaults.h"
#include "SimFunctions.h"

#include <cstdint>

namespace KorvexSim {

class TSimCallGate {
public:
    TSimCallGate(const TSimFaults& faults, uint32_t latencyMs);

    // 0: go on with the call; otherwise the status the call returns without doing anything.
    uint32_t Enter(TSimFunction function);
    uint64_t Calls() const { return FCalls; }

private:
    const TSimFaults& FFaults;
    uint32_t FLatencyMs;
    uint64_t FCalls = 0;
};

} // namespace KorvexSim
