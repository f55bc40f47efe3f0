// The digital side of a board on its jig, scripted over TFakeKorvexDrv for the DIO tests'
// transcripts: the 16 lines with the jig's port A to port B loop, the user-DIO byte with its tied
// bits 0, 1 and 7, and the debug channel's replies. Faults are hooks on what a good board would
// report; every configuration, write, read and debug request is recorded as values.
#pragma once

#include "FakeKorvexDrv.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TScriptedDioBoard {
public:
    explicit TScriptedDioBoard(TFakeKorvexDrv& fake);

    // ---- The board ----
    // What DIO_ReadAll reports while every line is undriven (the board's pulls).
    uint32_t Undriven = 0xFFFF;
    // Turns the good reading of driven lines (the written byte on both ports) into the reported
    // one; `written` is the last word written.
    std::function<uint32_t(uint32_t written, uint32_t good)> ReadFault;
    // What DIO3_Read reports while every user-DIO bit is an input.
    uint8_t UserUndriven = 0x83;
    // Turns the good user-DIO reading (the tied bits at the driven bits' level) into the reported one.
    std::function<uint8_t(uint8_t good)> UserFault;

    // A debug reply as the board sends it; ReportedLength is what the library says it wrote.
    struct TDebugReply {
        uint16_t Command = 0;
        QByteArray Bytes;
        int32_t ReportedLength = 0;
    };
    // Changes a reply before the library hands it over.
    std::function<void(TDebugReply&)> ReplyFault;

    // The nth call (from 1) of a library function returns status and does nothing.
    void FailCall(const std::string& function, int n, uint32_t status);

    // ---- What the test did ----
    struct TConfigure {
        int32_t Size;
        uint32_t Levels;
        uint32_t Undriven;
        bool operator==(const TConfigure&) const = default;
    };
    std::vector<TConfigure> Configures;
    std::vector<uint32_t> Writes;
    std::vector<int32_t> WriteSizes;
    std::vector<uint32_t> ReadPresets; // the word's value handed to each DIO_ReadAll
    std::vector<int32_t> ReadSizes;
    struct TDebugRequest {
        uint16_t Command;
        QByteArray Bytes;
        int32_t Capacity;       // the reply length passed in
        bool ReplyBufferPreset; // every byte 0xAA
        bool operator==(const TDebugRequest&) const = default;
    };
    std::vector<TDebugRequest> DebugRequests;
    // The user-DIO byte's (H, L) as the board last took them.
    uint8_t UserDirection = 0xFF;
    uint8_t UserLevels = 0x00;

private:
    uint32_t Failure(const std::string& function);

    std::map<std::string, int> FCalls;
    std::map<std::string, std::map<int, uint32_t>> FFailures;
    uint32_t FLatchUndriven = 0x7FFFF;
    uint32_t FWritten = 0;
};

// The request bytes of the debug channel's messages, for comparing transcripts.
QByteArray UserDioMessage(char which, uint8_t value); // "H" or "L" configure message
QByteArray UserDioReadMessage();
