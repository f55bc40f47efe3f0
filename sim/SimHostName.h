// The host-name grammar: a profile, then options and faults, each after a "/".
//   sim-64 | sim-128 | sim-16 | sim-64nd  [ "/" name [ ":" value ] ]...
// README.md documents every option. Unknown or malformed names give no configuration.
#pragma once

#include "SimFaults.h"
#include "SimProfile.h"
#include "SimRanges.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KorvexSim {

// Where the jig's 10 V source stands: following the station's steps, or pinned by the host name.
enum class TSimJigPin { Auto, Ground, Plus10, Minus10 };

struct TSimHostConfig {
    std::string Name; // the host name, lower-cased: seeds the board's noise
    const TSimProfile* Profile = nullptr;
    bool PullDown = false;
    uint32_t DacRangeCode = RangeBip10V; // recorded in all four DACs when the board starts
    TSimJigPin JigPin = TSimJigPin::Auto;
    std::optional<uint32_t> LatencyMs;
    TSimFaults Faults;
};

std::optional<TSimHostConfig> ParseHostName(std::string_view host);
// The option names the grammar knows, without their values ("dio-stuck0", "fail", ...).
std::vector<std::string_view> HostOptionNames();

} // namespace KorvexSim
