// The analog inputs: per-channel ranges, single-ended or differential (channel i against
// i + ChannelCount/2), the internal calibration sources, oversampling of noisy 16-bit
// conversions, one calibration slot per range index, and paced continuous acquisition.
#pragma once

#include "SimProfile.h"
#include "SimRandom.h"
#include "SimRanges.h"
#include "SimTraits.h"

#include "devicelib/KorvexCodes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace KorvexSim {

struct TSimRangeCal {
    double Scale = 1.0;
    double Offset = 0.0; // counts of 65536 per span
};

class TSimAdc {
public:
    // The voltage on single-ended input `channel`, from the jig (or a DAC).
    using TInputVolts = std::function<double(uint32_t channel)>;

    TSimAdc(const TSimProfile& profile, const TSimAnalogTraits& traits, TSimRandom& noise, TInputVolts inputVolts);

    // Back to ±10 V single-ended on every channel, calibration mode 0, channel 0 only, no
    // oversampling, acquisition stopped. The calibration slots are stored in the board and stay.
    void Reset();

    uint32_t SetRange(int32_t channel, uint32_t range);
    uint32_t SetRangeCal(uint32_t rangeIndex, double scale, double offset);
    uint32_t SetCalMode(uint32_t mode);
    uint32_t SetDifferential(int32_t channel, int32_t differential);
    uint32_t SetChScan(uint32_t first, uint32_t last);
    uint32_t SetOversample(uint32_t oversample);

    // A scan of channels first..last fills elements first..last; the buffer must reach ScanEnd().
    uint32_t ScanEnd() const { return FLast + 1; }
    void ScanVolts(double* readings);
    void ScanRaw(uint32_t* entries);

    uint32_t SetRate(double scansPerSecond);
    uint32_t AcquireBegin(uint32_t mode);
    // Waits until the next scan is due (rate scans a second from AcquireBegin; a late caller gets
    // the latest scan, not a backlog), then delivers it like ScanVolts. count: in, the buffer's
    // capacity in doubles; out, ScanEnd().
    uint32_t AcquireGetData(uint32_t& count, double* readings);

    const TSimRangeCal& RangeCal(uint32_t rangeIndex) const { return FSlots.at(rangeIndex); }

private:
    using TClock = std::chrono::steady_clock;

    double SourceVolts(uint32_t channel) const;
    double MeanCount(uint32_t channel); // oversampled, before calibration
    double CalibratedCount(uint32_t channel);

    const TSimProfile& FProfile;
    const TSimAnalogTraits& FTraits;
    TSimRandom& FNoise;
    TInputVolts FInputVolts;
    uint32_t FPairs; // differential pairs: ChannelCount / 2

    std::vector<TSimRange> FRanges;
    std::vector<bool> FDifferential; // per pair
    std::array<TSimRangeCal, RangeIndexCount> FSlots{};
    TCalMode FCalMode = CalModeOff;
    uint32_t FFirst = 0;
    uint32_t FLast = 0;
    uint32_t FOversample = 0;

    double FRate = 10.0;
    bool FAcquiring = false;
    TClock::time_point FAcquireStart;
    uint64_t FNextScan = 0;
};

} // namespace KorvexSim
