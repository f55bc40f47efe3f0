// The fault catalogue of one simulated board, as its host name chose it (README.md lists them).
#pragma once

#include "SimFunctions.h"

#include "devicelib/KorvexCodes.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace KorvexSim {

struct TSimFaults {
    // Digital lines 0-15: a stuck line's pin is tied to its level; a line without its pull
    // resistor floats and reads the opposite of the board's pull level.
    uint16_t DioStuckMask = 0;
    uint16_t DioStuckLevels = 0;
    uint16_t DioNoPullMask = 0;
    // The same for the user-DIO byte.
    uint8_t UserStuckMask = 0;
    uint8_t UserStuckLevels = 0;
    uint8_t UserNoPullMask = 0;

    // Analog input: the internal sources, the raw gain and offset of every range, extra volts on
    // an input.
    std::optional<double> RefVolts;
    std::optional<double> GndVolts;
    std::optional<double> AdcGainPercent;
    std::optional<double> AdcOffsetVolts;
    std::map<uint32_t, double> InputOffsetVolts; // channel -> volts

    // Analog output.
    std::array<std::optional<double>, DacCount> DacGainPercent{};
    uint8_t DacDeadMask = 0;

    // Calls: a fixed status for a function; no answer at all after a number of calls.
    std::array<std::optional<uint32_t>, FunctionCount> FailStatus{};
    std::optional<uint64_t> DeadAfterCalls;
};

} // namespace KorvexSim
