// The board's debug command channel, as far as the station uses it: the user-DIO byte.
//   0x0105 "H" d 0 0 0   user-DIO direction (ones = inputs); the reply echoes the request
//   0x0105 "L" v 0 0 0   user-DIO output levels; the reply echoes the request
//   0x0101 "L"           read: 0x4C, the user-DIO value, the direction byte, the level byte, 0
#pragma once

#include "SimDio.h"

#include <array>
#include <cstdint>
#include <span>

namespace KorvexSim {

inline constexpr uint16_t DebugUserDioWrite = 0x0105;
inline constexpr uint16_t DebugUserDioRead = 0x0101;
inline constexpr int32_t DebugReplyLength = 5; // every reply of this channel

// Unknown commands and malformed requests: StatusBadArgument, and the board is left alone.
uint32_t DebugCommand(TSimDio& dio, uint16_t command, std::span<const uint8_t> request,
                      std::array<uint8_t, DebugReplyLength>& reply);

} // namespace KorvexSim
