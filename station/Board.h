// The connected board as every test sees it: the library binding, the handle and the profile
// read from the board's feature byte.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <cstdint>

struct TBoard {
    explicit TBoard(const TKorvexDrv& drv) : Drv(drv) { }
    // The same board and profile, reached through another binding.
    TBoard(const TKorvexDrv& drv, const TBoard& board)
        : Drv(drv), DeviceHandle(board.DeviceHandle), ChannelCount(board.ChannelCount), Mux32Board(board.Mux32Board),
          DifferentialApplies(board.DifferentialApplies), BoardHasDacs(board.BoardHasDacs),
          FeaturesUnread(board.FeaturesUnread)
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
};

// Reads the feature byte into the profile. A failed read or an unknown channel code keeps the
// previous channel count (and, on a failed read, the previous DAC flag, and FeaturesUnread says so).
void ReadBoardProfile(TBoard& board);
