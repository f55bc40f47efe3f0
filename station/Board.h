// The connected board as every test sees it: the library binding, the handle and the profile
// read from the board's feature byte.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <QString>

#include <cstdint>

struct TBoard {
    explicit TBoard(const TKorvexDrv& drv) : Drv(drv) { }
    // The same board and profile, reached through another binding.
    TBoard(const TKorvexDrv& drv, const TBoard& board)
        : Drv(drv), DeviceHandle(board.DeviceHandle), ChannelCount(board.ChannelCount), Mux32Board(board.Mux32Board),
          DifferentialApplies(board.DifferentialApplies), BoardHasDacs(board.BoardHasDacs),
          FeaturesUnread(board.FeaturesUnread), ChannelCountUnreported(board.ChannelCountUnreported)
    {
    }

    const TKorvexDrv& Drv;
    KorvexHandle DeviceHandle = nullptr; // null when not connected
    int32_t ChannelCount = 0;            // 64, 128 or 16 once read
    bool Mux32Board = false;             // inputs through 32-channel submux boards
    bool DifferentialApplies = false;
    bool BoardHasDacs = false;
    // The last read of the feature byte failed: the flags above are left over, and whether the
    // board has DACs is not known.
    bool FeaturesUnread = false;
    // This connection's board gave no channel count (its features unread, or a channel code that
    // names none): ChannelCount is an earlier board's, and nothing may be judged by it.
    bool ChannelCountUnreported = false;
};

// Reads the feature byte into the profile. A failed read or an unknown channel code keeps the
// previous channel count (and, on a failed read, the previous DAC flag, and FeaturesUnread says so).
void ReadBoardProfile(TBoard& board);

// The one line that says why the board's channel count is not its own; empty when the board
// reported it. The input tests fail with it and the live monitor shows it instead of readings.
QString ChannelCountUnreportedLine(const TBoard& board);
