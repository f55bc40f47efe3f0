// One simulated Korvex-O board on its jig, as one connection owns it.
#pragma once

#include "SimAdc.h"
#include "SimCallGate.h"
#include "SimDac.h"
#include "SimDio.h"
#include "SimHostName.h"
#include "SimIdentity.h"
#include "SimJig.h"
#include "SimRandom.h"
#include "SimTraits.h"

#include <cstdint>
#include <mutex>

namespace KorvexSim {

class TSimBoard {
public:
    // latencyMs applies when the host name sets none.
    TSimBoard(const TSimHostConfig& config, uint32_t latencyMs);
    TSimBoard(const TSimBoard&) = delete;
    TSimBoard& operator=(const TSimBoard&) = delete;

    std::mutex& Mutex() { return FMutex; }
    const TSimProfile& Profile() const { return *FConfig.Profile; }
    const TSimHostConfig& Config() const { return FConfig; }
    const TSimAnalogTraits& Traits() const { return FTraits; }

    TSimCallGate& Gate() { return FGate; }
    TSimDio& Dio() { return FDio; }
    TSimAdc& Adc() { return FAdc; }
    TSimDac& Dac() { return FDac; }
    TSimIdentity& Identity() { return FIdentity; }
    const TSimJig& Jig() const { return FJig; }

    // Calls that also move the jig (SimJig.h).
    uint32_t AdcSetRange(int32_t channel, uint32_t range);
    uint32_t DacOutputCounts(int32_t dac, uint16_t count);
    uint32_t DacOutputNCounts(uint32_t number, const uint16_t* counts);

private:
    double InputVolts(uint32_t channel) const;

    std::mutex FMutex; // guards all state of this board: every call on its handle runs under it
    const TSimHostConfig FConfig;
    const TSimAnalogTraits FTraits;
    TSimRandom FNoise;
    TSimCallGate FGate;
    TSimDio FDio;
    TSimJig FJig;
    TSimDac FDac;
    TSimAdc FAdc;
    TSimIdentity FIdentity;
};

} // namespace KorvexSim
