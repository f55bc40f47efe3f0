/*
 * Stores directions and output latches, and works out pin levels afresh on each read from those,
 * the pulls and the faults. A read describes each line as a TPin and takes its level through
 * OwnLevel. Where Driven finds an output among joined lines, LoopLevel then replaces the levels of
 * the whole group.
 */
#include "SimDio.h"

#include <initializer_list>

namespace KorvexSim {

namespace {

// Latch counts only when Output is set, and StuckLevel only when Stuck is.
struct TPin {
    bool Output;
    bool Latch;
    bool Stuck;
    bool StuckLevel;
    bool Pulled;
};

// A pin on its own: a stuck pin is tied to its level, a floating one reads against the pulls.
bool OwnLevel(const TPin& pin, bool pullLevel)
{
    if (pin.Stuck)
        return pin.StuckLevel;
    if (pin.Output)
        return pin.Latch;
    return pin.Pulled ? pullLevel : !pullLevel;
}

// A joined loop: a stuck pin beats any driver; between rails or drivers that disagree, low wins.
bool LoopLevel(std::initializer_list<TPin> pins)
{
    bool anyStuck = false;
    // Levels are combined with AND from a high start, so a single low pin brings the loop low.
    bool level = true;
    for (const TPin& pin : pins)
        if (pin.Stuck) {
            anyStuck = true;
            level = level && pin.StuckLevel;
        }
    if (anyStuck)
        return level;
    for (const TPin& pin : pins)
        if (pin.Output)
            level = level && pin.Latch;
    // With no pin stuck or driving this is still the initial high, so callers ask Driven first.
    return level;
}

// A stuck pin does not count as a driver, so it leaves its undriven partners on their own pulls.
bool Driven(std::initializer_list<TPin> pins)
{
    for (const TPin& pin : pins)
        if (pin.Output)
            return true;
    return false;
}

// T is the width of the port, 16 bits for the regular lines and 8 for the user byte. The direction
// and no-pull bits are inverted on the way in.
template <typename T> TPin PinOf(unsigned bit, T inputs, T latch, T stuckMask, T stuckLevels, T noPull)
{
    const auto has = [bit](T word) { return ((word >> bit) & 1u) != 0; };
    return TPin{!has(inputs), has(latch), has(stuckMask), has(stuckLevels), !has(noPull)};
}

} // namespace

TSimDio::TSimDio(bool pullDown, const TSimFaults& faults) : FPullLevel(!pullDown), FFaults(faults) { }

void TSimDio::Configure(uint32_t levels, uint32_t inputs)
{
    FInputs = static_cast<uint16_t>(inputs & 0xFFFF);
    FLatch = static_cast<uint16_t>(levels & 0xFFFF);
}

void TSimDio::WriteAll(uint32_t data)
{
    // Input lines latch their bit too, and drive it if Configure is not what makes them outputs
    // later.
    FLatch = static_cast<uint16_t>(data & 0xFFFF);
}

uint32_t TSimDio::ReadAll() const
{
    const auto pin = [this](unsigned line) {
        return PinOf<uint16_t>(line, FInputs, FLatch, FFaults.DioStuckMask, FFaults.DioStuckLevels,
                               FFaults.DioNoPullMask);
    };
    uint32_t word = 0;
    for (unsigned a = 0; a < 8; ++a) {
        const unsigned b = a + 8;
        const TPin pinA = pin(a);
        const TPin pinB = pin(b);
        bool levelA = OwnLevel(pinA, FPullLevel);
        bool levelB = OwnLevel(pinB, FPullLevel);
        if (Driven({pinA, pinB}))
            levelA = levelB = LoopLevel({pinA, pinB});
        word |= (levelA ? 1u : 0u) << a;
        word |= (levelB ? 1u : 0u) << b;
    }
    return word;
}

void TSimDio::SetUserDirection(uint8_t inputs)
{
    FUserInputs = inputs;
}

void TSimDio::SetUserLevels(uint8_t levels)
{
    FUserLatch = levels;
}

uint8_t TSimDio::ReadUser() const
{
    const auto pin = [this](unsigned bit) {
        return PinOf<uint8_t>(bit, FUserInputs, FUserLatch, FFaults.UserStuckMask, FFaults.UserStuckLevels,
                              FFaults.UserNoPullMask);
    };
    uint8_t value = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (OwnLevel(pin(bit), FPullLevel))
            value = static_cast<uint8_t>(value | (1u << bit));

    const TPin tied0 = pin(0);
    const TPin tied1 = pin(1);
    const TPin tied7 = pin(7);
    if (Driven({tied0, tied1, tied7})) {
        const bool level = LoopLevel({tied0, tied1, tied7});
        // Bits 0, 1 and 7. The other five keep their own level: with pull-ups and the loop low,
        // 0xFF becomes 0x7C.
        constexpr uint8_t TiedBits = 0x83;
        value = static_cast<uint8_t>(level ? (value | TiedBits) : (value & ~TiedBits));
    }
    return value;
}

} // namespace KorvexSim
