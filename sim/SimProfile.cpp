#include "SimProfile.h"

#include <array>

namespace KorvexSim {

namespace {

// Feature byte: bit 2 set = no DACs; bits 4-5: 0 = 64 channels, 1 = 128 on submuxes, 3 = 16.
constexpr std::array<TSimProfile, 4> Profiles{{
    {"sim-64", 64, false, true, 0x00, 2},
    {"sim-128", 128, true, false, 0x14, 4},
    {"sim-16", 16, false, true, 0x30, 0},
    {"sim-64nd", 64, false, false, 0x04, 2},
}};

} // namespace

std::span<const TSimProfile> AllProfiles() { return Profiles; }

const TSimProfile* ProfileByHostName(std::string_view hostName)
{
    for (const TSimProfile& profile : Profiles)
        if (profile.HostName == hostName)
            return &profile;
    return nullptr;
}

} // namespace KorvexSim
