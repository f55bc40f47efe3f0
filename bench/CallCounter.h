// The station's calls into the board library, counted and timed: the benchmark's layer between
// the station and the loaded library.
#pragma once

#include "testsupport/DrvInterposer.h"

#include <atomic>
#include <cstdint>

class TCallCounter : public TDrvInterposer {
public:
    using TDrvInterposer::TDrvInterposer;

    void Reset();
    // Calls on a board handle since Reset: the ones the board's latency applies to.
    uint64_t Calls() const { return FCalls.load(std::memory_order_relaxed); }
    // Time spent inside those calls, in the library, in nanoseconds.
    uint64_t LibraryNanos() const { return FLibraryNanos.load(std::memory_order_relaxed); }

protected:
    uint32_t Around(const char* name, const std::function<uint32_t()>& call) override;

private:
    // Relaxed atomics: the scan thread passes through Around too, though it is not counted.
    std::atomic<uint64_t> FCalls{0};
    std::atomic<uint64_t> FLibraryNanos{0};
};
