/*
 * Plays the digital side of a board by installing four handlers on the fake driver. Configure and
 * write calls latch state in this object, and later reads work out from it what the jig's wiring
 * would show, before the fault hooks alter the result. The debug channel keeps its own direction
 * and level bytes in the same way. Each handler records its call first and only then asks Failure
 * whether to refuse it, so refused calls appear in the transcript but leave the latches unchanged.
 */
#include "ScriptedDioBoard.h"

#include "devicelib/KorvexCodes.h"

#include <algorithm>
#include <cstring>

TScriptedDioBoard::TScriptedDioBoard(TFakeKorvexDrv& fake)
{
    // The handlers capture this, so the board must stay at its address for as long as the fake may
    // call them.
    fake.On.DIO_Configure = [this](KorvexHandle, int32_t* size, uint32_t* levels, uint32_t* undriven) {
        Configures.push_back({*size, *levels, *undriven});
        if (const uint32_t status = Failure("DIO_Configure"))
            return status;
        // A set bit means the line is not driven; the starting value leaves all 16 lines undriven.
        FLatchUndriven = *undriven;
        return 0u;
    };
    fake.On.DIO_WriteAll = [this](KorvexHandle, int32_t* size, uint32_t* data) {
        Writes.push_back(*data);
        WriteSizes.push_back(*size);
        if (const uint32_t status = Failure("DIO_WriteAll"))
            return status;
        FWritten = *data;
        return 0u;
    };
    fake.On.DIO_ReadAll = [this](KorvexHandle, int32_t* size, uint32_t* data) {
        ReadPresets.push_back(*data);
        ReadSizes.push_back(*size);
        if (const uint32_t status = Failure("DIO_ReadAll"))
            return status;
        // The jig joins each line of port A to its partner on port B: while either drives, both
        // read the driver (low wins between two); an undriven pair reads the pulls.
        const uint32_t driven = ~FLatchUndriven & 0xFFFF;
        uint32_t good = 0;
        for (unsigned a = 0; a < 8; ++a) {
            const unsigned b = a + 8;
            const uint32_t pair = 1u << a | 1u << b;
            if ((driven & pair) == 0) {
                good |= Undriven & pair;
            } else if ((FWritten & driven & pair) == (driven & pair)) {
                good |= pair;
            }
        }
        // With nothing driven the whole Undriven word is reported, including bits above the 16
        // lines, which the loop would drop.
        if ((driven & 0xFFFF) == 0)
            good = Undriven;
        *data = ReadFault ? ReadFault(FWritten, good) : good;
        return 0u;
    };
    fake.On.Deb_SendReceiveDI = [this](KorvexHandle, uint16_t command, int32_t requestLength, const uint8_t* request,
                                       uint16_t* replyCommand, int32_t* replyLength, uint8_t* reply) {
        // Kept now because the reply length is overwritten at the end with the reported one.
        const int32_t capacity = *replyLength;
        const QByteArray bytes(reinterpret_cast<const char*>(request), requestLength);
        // A capacity of zero or less leaves no bytes to check and counts as preset.
        const bool preset = std::all_of(reply, reply + std::max(capacity, 0), [](uint8_t b) { return b == 0xAA; });
        DebugRequests.push_back({command, bytes, capacity, preset});
        if (const uint32_t status = Failure("Deb_SendReceiveDI"))
            return status;

        TDebugReply answer;
        answer.Command = command;
        // A configure message is echoed back whole as its reply. A request that matches neither
        // form is refused with status 2, the reply left untouched.
        if (command == DebugCmdUserDioConfigure && bytes.size() == DebugReplyLength
            && (bytes[0] == DebugUserDioDirection || bytes[0] == DebugUserDioLevels)) {
            (bytes[0] == DebugUserDioDirection ? UserDirection : UserLevels) = static_cast<uint8_t>(bytes[1]);
            answer.Bytes = bytes;
        } else if (command == DebugCmdUserDioRead && bytes == UserDioReadMessage()) {
            // The jig ties bits 0, 1 and 7: a driven one sets all three, drivers that disagree read low.
            const uint8_t driven = static_cast<uint8_t>(~UserDirection) & 0x83;
            uint8_t good = UserUndriven;
            if (driven != 0)
                good = (UserLevels & driven) == driven ? 0x83 : 0x00;
            const uint8_t value = UserFault ? UserFault(good) : good;
            const char bytes5[] = {static_cast<char>(DebugUserDioLevels), static_cast<char>(value),
                                   static_cast<char>(UserDirection), static_cast<char>(UserLevels), 0};
            answer.Bytes = QByteArray(bytes5, sizeof bytes5);
        } else {
            return 2u;
        }
        // Set before ReplyFault runs, so a fault can change the bytes and the reported length
        // independently.
        answer.ReportedLength = static_cast<int32_t>(answer.Bytes.size());
        if (ReplyFault)
            ReplyFault(answer);
        // The copy never exceeds the caller's buffer, even when a fault lengthens the reply; the
        // reported length is passed on uncut.
        const auto copied = std::min<qsizetype>(answer.Bytes.size(), std::max(capacity, 0));
        std::memcpy(reply, answer.Bytes.constData(), static_cast<size_t>(copied));
        *replyCommand = answer.Command;
        *replyLength = answer.ReportedLength;
        return 0u;
    };
}

void TScriptedDioBoard::FailCall(const std::string& function, int n, uint32_t status)
{
    FFailures[function][n] = status;
}

uint32_t TScriptedDioBoard::Failure(const std::string& function)
{
    // Every call counts, refused ones too, and each function has its own count. FailCall's n
    // therefore includes calls made before it was set.
    const int n = ++FCalls[function];
    const auto calls = FFailures.find(function);
    if (calls == FFailures.end())
        return 0;
    const auto status = calls->second.find(n);
    return status == calls->second.end() ? 0 : status->second;
}

QByteArray UserDioMessage(char which, uint8_t value)
{
    const char bytes[] = {which, static_cast<char>(value), 0, 0, 0};
    // The explicit size keeps the zero bytes, at which a plain C string would end.
    return QByteArray(bytes, sizeof bytes);
}

QByteArray UserDioReadMessage()
{
    return QByteArray(1, static_cast<char>(DebugUserDioLevels));
}
