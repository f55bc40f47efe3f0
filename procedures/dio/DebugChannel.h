// The debug command channel to the user-DIO byte: the one wrapper around the raw command call,
// with its reply check, and the two user-DIO operations built on it. Nothing here writes to a
// log; callers print the results in their own wording.
#pragma once

#include "station/Board.h"

#include <QByteArray>

#include <cstdint>

// The result of a reply that does not pass the check: wrong command, not exactly 5 bytes, or no
// echo of the request.
inline constexpr uint32_t DebugReplyRejected = 58;
// Capacity of the reply buffer handed to the library.
inline constexpr int32_t DebugReplyCapacity = 42;

// Sends one command and checks the reply. 0 with the 5 reply bytes in reply; the library's
// status unchanged when the call failed; DebugReplyRejected when the reply is not the one asked
// for. reply holds what the board sent (at most DebugReplyCapacity bytes) once the call succeeded.
uint32_t SendDebugCommand(const TBoard& board, uint16_t command, const QByteArray& request, QByteArray& reply);

// Sets the user-DIO byte: the H message first, then the L message; when H fails, L is not sent.
uint32_t DIO3_Configure(const TBoard& board, uint8_t l, uint8_t h);

// Reads the user-DIO byte; value stays 0xAA unless the read succeeds.
uint32_t DIO3_Read(const TBoard& board, uint8_t& value);
