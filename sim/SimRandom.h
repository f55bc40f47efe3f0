// The simulator's one noise source: a small seeded generator, so a host name gives the same
// readings run after run, on every platform (the standard distributions are not portable).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace KorvexSim {

class TSimRandom {
public:
    explicit TSimRandom(uint64_t seed);

    uint64_t Next();
    double Uniform(); // [0, 1)
    double Uniform(double low, double high);
    double Gaussian(); // mean 0, standard deviation 1

private:
    std::array<uint64_t, 4> FState{};
    double FSpare = 0.0;
    bool FHasSpare = false;
};

// A 64-bit seed from a text (FNV-1a): the host name seeds its board.
uint64_t SeedFromText(std::string_view text);

} // namespace KorvexSim
