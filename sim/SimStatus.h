// Status numbers of the simulated board. 0 is success, as for every KorvexDrv call; faults of the
// catalogue may return any other number as well (fail:Function=N).
#pragma once

#include <cstdint>

namespace KorvexSim {

enum TSimStatus : uint32_t {
    StatusOk = 0,
    StatusInvalidHandle = 1,  // not from ConnectA, or already disconnected
    StatusBadArgument = 2,    // null pointer, value out of range, unknown code, mode or command
    StatusBufferTooSmall = 3, // a buffer too small for the data, or a text longer than the board stores
    StatusNotSupported = 4,   // the board lacks the feature (DACs, differential inputs on submuxes)
    StatusNoAnswer = 5,       // the board has stopped answering
    StatusNotAcquiring = 6,   // ADC_AcquireGetDataV before ADC_AcquireBegin
    StatusInternal = 7,       // the simulator itself failed (out of memory)
};

} // namespace KorvexSim
