/*
 * Carries out two commands on the user-DIO byte and fills the reply only when it accepts the
 * request.
 */
#include "SimDebugChannel.h"

#include "SimStatus.h"

#include <algorithm>

namespace KorvexSim {

uint32_t DebugCommand(TSimDio& dio, uint16_t command, std::span<const uint8_t> request,
                      std::array<uint8_t, DebugReplyLength>& reply)
{
    // The size is tested before request[0] is read, so an empty request is refused without
    // indexing it. It also makes the copy below fit the reply exactly.
    if (command == DebugCmdUserDioConfigure && request.size() == DebugReplyLength
        && (request[0] == DebugUserDioDirection || request[0] == DebugUserDioLevels)) {
        if (request[0] == DebugUserDioDirection)
            dio.SetUserDirection(request[1]);
        else
            dio.SetUserLevels(request[1]);
        std::copy(request.begin(), request.end(), reply.begin());
        return StatusOk;
    }
    if (command == DebugCmdUserDioRead && request.size() == 1 && request[0] == DebugUserDioLevels) {
        // ReadUser gives pin levels with loops and faults, UserLevels only the latch, so they can
        // differ, as 0x83 and 0x01.
        reply = {DebugUserDioLevels, dio.ReadUser(), dio.UserDirection(), dio.UserLevels(), 0x00};
        return StatusOk;
    }
    return StatusBadArgument;
}

} // namespace KorvexSim
