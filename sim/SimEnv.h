// The simulator's own knobs, read from the environment (the station itself reads none).
//   KORVEXSIM_SCAN_DELAY_MS  how long a scan takes; default 300, like a network scan; 0 for benchmarks
//   KORVEXSIM_SCAN_EXTRA     more hosts for the scan list, separated by ";" or blanks (faulty ones for training)
//   KORVEXSIM_SCAN_STATUS    a nonzero status makes every scan fail with it
//   KORVEXSIM_LATENCY_MS     per-call latency of boards whose host name sets none; default 0
#pragma once

#include <cstdint>
#include <string>

namespace KorvexSim {

uint32_t ScanDelayMs();
std::string ExtraScanHosts();
uint32_t ScanStatus();
uint32_t DefaultLatencyMs();

} // namespace KorvexSim
