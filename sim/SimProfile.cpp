/*
 * Holds the fixed table of simulated boards and checks at compile time that each fits the
 * station's buffers. Callers either walk the whole table or look up one entry by name, and both
 * get views into static storage that stay valid for the whole run.
 */
#include "SimProfile.h"

#include "devicelib/KorvexCodes.h"

#include <array>

namespace KorvexSim {

namespace {

constexpr std::array<TSimProfile, 4> Profiles{{
    {"sim-64", 64, false, true, MakeFeatureByte(FeatureChannels64, true), 2},
    {"sim-128", 128, true, false, MakeFeatureByte(FeatureChannels128Mux32, false), 4},
    {"sim-16", 16, false, true, MakeFeatureByte(FeatureChannels16, true), 0},
    {"sim-64nd", 64, false, false, MakeFeatureByte(FeatureChannels64, false), 2},
}};

// The station sizes its scan buffers for the largest board.
constexpr bool EveryProfileFitsTheStation()
{
    for (const TSimProfile& profile : Profiles)
        if (profile.ChannelCount > static_cast<uint32_t>(MaxChannelCount))
            return false;
    return true;
}
static_assert(EveryProfileFitsTheStation(), "a profile with more inputs than MaxChannelCount");

} // namespace

std::span<const TSimProfile> AllProfiles()
{
    return Profiles;
}

const TSimProfile* ProfileByHostName(std::string_view hostName)
{
    // The match is exact: "sim-64" does not find "sim-64nd", and a name with an option suffix
    // finds nothing.
    for (const TSimProfile& profile : Profiles)
        if (profile.HostName == hostName)
            return &profile;
    return nullptr;
}

} // namespace KorvexSim
