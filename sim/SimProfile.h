// The board profiles the station knows, one simulated host of each.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace KorvexSim {

struct TSimProfile {
    std::string_view HostName; // the good host of this profile, as the scan lists it
    uint32_t ChannelCount;
    bool Mux32; // inputs through 32-channel submuxes: no differential inputs
    bool HasDacs;
    uint8_t FeatureByte; // what GetDeviceFeatures reports
    uint8_t Submuxes;    // the submux count the board starts with
};

std::span<const TSimProfile> AllProfiles();
const TSimProfile* ProfileByHostName(std::string_view hostName);

} // namespace KorvexSim
