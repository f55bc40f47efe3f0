/*
 * Frames user-DIO commands and checks their replies. Both DIO3 functions go through
 * SendDebugCommand, which makes the library call, cuts the reply to its length and requires an
 * echo of the request. No state is kept between calls.
 */
#include "DebugChannel.h"

#include "devicelib/KorvexCodes.h"

#include <algorithm>

uint32_t SendDebugCommand(const TBoard& board, uint16_t command, const QByteArray& request, QByteArray& reply)
{
    reply = QByteArray(DebugReplyCapacity, '\xAA');
    uint16_t replyCommand = 0;
    // Goes in as the buffer's capacity and comes back as the reported length.
    int32_t replyLength = DebugReplyCapacity;
    const uint32_t status
        = board.Drv.Deb_SendReceiveDI(board.DeviceHandle, command, static_cast<int32_t>(request.size()),
                                      reinterpret_cast<const uint8_t*>(request.constData()), &replyCommand,
                                      &replyLength, reinterpret_cast<uint8_t*>(reply.data()));
    if (status != 0)
        return status;
    // Never trust the reported length beyond the buffer we own.
    reply.truncate(std::clamp(replyLength, 0, DebugReplyCapacity));
    // Tests the reported length, not the clamped one: 1000 keeps 42 bytes in reply yet is
    // rejected.
    const bool answered = replyCommand == command && replyLength == DebugReplyLength && reply.startsWith(request);
    return answered ? 0 : DebugReplyRejected;
}

uint32_t DIO3_Configure(const TBoard& board, uint8_t l, uint8_t h)
{
    QByteArray reply;
    const auto message = [](uint8_t which, uint8_t value) {
        const char bytes[] = {static_cast<char>(which), static_cast<char>(value), 0, 0, 0};
        return QByteArray(bytes, sizeof bytes);
    };
    if (const uint32_t status
        = SendDebugCommand(board, DebugCmdUserDioConfigure, message(DebugUserDioDirection, h), reply);
        status != 0)
        return status;
    return SendDebugCommand(board, DebugCmdUserDioConfigure, message(DebugUserDioLevels, l), reply);
}

uint32_t DIO3_Read(const TBoard& board, uint8_t& value)
{
    value = 0xAA;
    QByteArray reply;
    // The request is one byte, so the echo check covers only reply byte 0. Status 0 guarantees
    // five bytes, which makes at(1) valid.
    const uint32_t status
        = SendDebugCommand(board, DebugCmdUserDioRead, QByteArray(1, static_cast<char>(DebugUserDioLevels)), reply);
    if (status != 0)
        return status;
    value = static_cast<uint8_t>(reply.at(1));
    return 0;
}
