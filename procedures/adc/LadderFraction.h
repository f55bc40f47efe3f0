// The test jig's voltage ladder: which fraction of the 10 V source each single-ended input sees.
#pragma once

#include <cstdint>

// Channel 0 carries the whole source, channels 1-15 carry 1/15 to 15/15 of it, and the pattern
// repeats every 16 channels. Boards on 32-channel submuxes wire every 16th input like channel 0;
// on the others channels 16, 32 and 48 see no source at all.
float LadderFraction(int32_t channel, bool mux32Board);
