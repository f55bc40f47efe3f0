/*
 * Turns a text into a repeatable stream of noise: the hash gives a seed, the constructor spreads
 * it over four state words, and the uniform and Gaussian values all draw on Next. Every draw
 * advances the shared state, so the order of calls decides the values.
 */
#include "SimRandom.h"

#include <cmath>
#include <numbers>

namespace KorvexSim {

namespace {

uint64_t SplitMix(uint64_t& x)
{
    // x is the caller's variable and advances on each call, so one seed fills the state with four
    // different words.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k)
{
    // k must be 1 to 63; a shift by 64 is undefined.
    return (x << k) | (x >> (64 - k));
}

} // namespace

TSimRandom::TSimRandom(uint64_t seed)
{
    for (uint64_t& word : FState)
        word = SplitMix(seed);
}

// xoshiro256**
uint64_t TSimRandom::Next()
{
    const uint64_t result = RotateLeft(FState[1] * 5, 7) * 9;
    const uint64_t t = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= t;
    FState[3] = RotateLeft(FState[3], 45);
    return result;
}

double TSimRandom::Uniform()
{
    // The top 53 bits fill a double's mantissa exactly, so the largest result is 1 - 2^-53, never
    // 1.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

double TSimRandom::Uniform(double low, double high)
{
    return low + (high - low) * Uniform();
}

// Box-Muller; the second value of each pair is kept for the next call.
double TSimRandom::Gaussian()
{
    if (FHasSpare) {
        FHasSpare = false;
        return FSpare;
    }
    const double u1 = 1.0 - Uniform(); // (0, 1]: keeps log finite
    const double u2 = Uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    FSpare = radius * std::sin(angle);
    FHasSpare = true;
    return radius * std::cos(angle);
}

uint64_t SeedFromText(std::string_view text)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : text) {
        // Without the cast, a char above 0x7F could sign-extend and change the hash between
        // platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

} // namespace KorvexSim
