// The waits the station's tests make on purpose (the D/A Ramp's step schedule, D/A Calibrate's
// settling sleeps): every sleep the station's code asks for on the GUI thread while armed.
//
// The run context sleeps through std::this_thread::sleep_for, which calls nanosleep. The
// benchmark is linked with --wrap=nanosleep, so the calls of the station code linked into it come
// here; the board library, loaded at run time, is not wrapped, and its latency is not counted.
#pragma once

#include <cstdint>

namespace DesignWaits {

// Starts counting on the calling thread (the GUI thread) from zero.
void Arm();
void Disarm();
// The sleeps asked for since Arm, in nanoseconds.
uint64_t Nanos();

} // namespace DesignWaits
