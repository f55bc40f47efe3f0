// Discovery: the list of simulated hosts that ScanForDevicesA reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KorvexSim {

// One good host of each profile, then the extra hosts that parse; separated by CR LF.
std::string ScanList(std::string_view extraHosts);

// The buffer protocol: when the list does not fit, status 0 and *length = the length needed
// (the buffer is left alone); the caller retries with a bigger buffer. Lengths exclude the NUL,
// which is added when there is room for it.
uint32_t ScanForDevices(uint32_t bufferSize, char* buffer, uint32_t* length);

} // namespace KorvexSim
