// The test jig on the analog inputs: a ladder that puts LadderFraction of a 10 V source on each
// input, and the DAC outputs 0-3 wired to inputs 0-3.
//
// A library cannot see the operator, so the jig follows the station's steps:
// - selecting a range CODE on all channels (ADC_SetRange with channel -1) sets the source the way
//   each input test expects it: ±1 V -> ground (SE Ground), 0-10 V -> +10 V (SE Unipolar),
//   ±10 V -> -10 V (SE Bipolar, Differential); it also puts inputs 0-3 back on the ladder;
//   other codes, range indexes and single channels leave the jig alone (so SE Unipolar's sweep
//   over the range indexes keeps +10 V);
// - writing a DAC output puts inputs 0-3 on DACs 0-3 (D/A Calibrate, D/A Ramp).
// The host option jig:ground|plus10|minus10 pins the source instead.
#pragma once

#include "SimHostName.h"
#include "SimTraits.h"

#include <array>
#include <cstdint>

namespace KorvexSim {

enum class TSimJigSource { Ground, Plus10, Minus10 };

class TSimJig {
public:
    TSimJig(bool mux32, TSimJigPin pin, const TSimAnalogTraits& traits);

    void RangeSelectedOnAllChannels(uint32_t rangeArgument);
    void DacOutputWritten();

    TSimJigSource Source() const { return FSource; }
    bool DacLoop() const { return FDacLoop; }
    double SourceVolts() const;
    // The voltage the jig puts on single-ended input `channel`.
    double InputVolts(uint32_t channel, const std::array<double, 4>& dacVolts) const;

    // The fraction of the source on an input, exactly as the station computes it.
    static double LadderFraction(uint32_t channel, bool mux32);

private:
    bool FMux32;
    bool FPinned;
    TSimJigSource FSource = TSimJigSource::Ground;
    bool FDacLoop = false;
    const TSimAnalogTraits& FTraits;
};

} // namespace KorvexSim
