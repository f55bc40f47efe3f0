// The board's debug command channel, as far as the station uses it: the user-DIO byte, with the
// commands of devicelib/KorvexCodes.h. Configure replies echo the request; a read replies 'L', the
// user-DIO value, then the direction byte, the level byte and 0 in the bytes the station ignores.
#pragma once

#include "SimDio.h"

#include "devicelib/KorvexCodes.h"

#include <array>
#include <cstdint>
#include <span>

namespace KorvexSim {

// Unknown commands and malformed requests: StatusBadArgument, and the board is left alone.
uint32_t DebugCommand(TSimDio& dio, uint16_t command, std::span<const uint8_t> request,
                      std::array<uint8_t, DebugReplyLength>& reply);

} // namespace KorvexSim
