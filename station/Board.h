// The connected board as every test sees it: the library binding, the handle and the profile
// read from the board's feature byte.
#pragma once

#include "BoardProfile.h"
#include "devicelib/KorvexBinding.h"

#include <QString>

#include <cstdint>

// The profile is the board session's too: the run keeps it as the board's part that is no handle.
struct TBoard : TBoardProfile {
    explicit TBoard(const TKorvexDrv& drv) : Drv(drv) { }
    // The same board and profile, reached through another binding.
    TBoard(const TKorvexDrv& drv, const TBoard& board)
        : TBoardProfile(board), Drv(drv), DeviceHandle(board.DeviceHandle),
          ChannelCountUnreported(board.ChannelCountUnreported)
    {
    }

    const TKorvexDrv& Drv;
    KorvexHandle DeviceHandle = nullptr; // null when not connected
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
