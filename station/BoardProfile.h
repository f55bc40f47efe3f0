// What a board is, as its feature byte tells it: the one profile the tests judge by and the run
// keeps with the board session.
#pragma once

#include <cstdint>

struct TBoardProfile {
    int32_t ChannelCount = 0; // 64, 128 or 16 once read
    bool Mux32Board = false;  // inputs through 32-channel submux boards
    bool DifferentialApplies = false;
    bool BoardHasDacs = false;
    // The last read of the feature byte failed: the flags above are left over, and whether the
    // board has DACs is not known.
    bool FeaturesUnread = false;
};
