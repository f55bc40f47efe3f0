// The simulated boards the scan lists and what each of them is: the one table the end-to-end
// tests, the chaos and monkey runs and the benchmarks share.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <iterator>

struct TSimProfile {
    const char* Host;
    // The model on its barcode: the station programs the submux count the model gives, so the
    // model must be the board's.
    const char* Model;
    bool HasDacs;
    bool Differential; // the 128-channel board is single-ended only
    int Channels;
};

inline constexpr TSimProfile SimProfiles[] = {
    {"sim-64", "Korvex-O16-64", true, true, 64},
    {"sim-128", "Korvex-16-128A", false, false, 128},
    {"sim-16", "Korvex-O16-16", true, true, 16},
    {"sim-64nd", "Korvex-16-64", false, true, 64},
};

// Every simulated host, in the scan's order.
inline constexpr auto SimHosts = [] {
    std::array<const char*, std::size(SimProfiles)> hosts{};
    for (size_t i = 0; i < hosts.size(); ++i)
        hosts[i] = SimProfiles[i].Host;
    return hosts;
}();

// The profile of a host («sim-64/ref:0.85» is sim-64's), or null when it names none.
inline const TSimProfile* SimProfileOf(const QString& host)
{
    const QString profile = host.section(u'/', 0, 0);
    for (const TSimProfile& p : SimProfiles)
        if (profile == QLatin1String(p.Host))
            return &p;
    return nullptr;
}
