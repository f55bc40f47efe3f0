/*
 * Simulates the board's analog inputs: setters check and store settings, and a scan turns source
 * voltages into counts. SourceVolts picks the voltage, MeanCount adds the board's gain, offset and
 * noise and averages, CalibratedCount applies the range's slot, and ScanVolts or ScanRaw writes
 * the result at the channel's own index. AcquireGetData paces ScanVolts by the clock and delivers
 * only between AcquireBegin and Reset. A setter that rejects its arguments leaves the state
 * unchanged.
 */
#include "SimAdc.h"

#include "SimStatus.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace KorvexSim {

namespace {

constexpr uint32_t MaxOversample = 255;
constexpr double MinRate = 0.1;
constexpr double MaxRate = 1.0e6;
constexpr double MaxCount = 65535.0;
constexpr double InvalidEntryChance = 1.0 / 128.0;

// Conversion noise: half a count of the range plus a fixed 20 µV.
double NoiseVolts(const TSimRange& range)
{
    // With 65536 counts on ±10 V this is 0.5 * 20 / 65536 = 153 µV plus 20 µV, about 173 µV.
    return 0.5 * range.Span() / CountsPerSpan + 20e-6;
}

} // namespace

// The profile, traits and noise source are kept by reference and must outlive the converter.
// FPairs sizes FDifferential, so it has to stay declared before it.
TSimAdc::TSimAdc(const TSimProfile& profile, const TSimAnalogTraits& traits, TSimRandom& noise, TInputVolts inputVolts)
    : FProfile(profile), FTraits(traits), FNoise(noise), FInputVolts(std::move(inputVolts)),
      FPairs(profile.ChannelCount / 2), FRanges(profile.ChannelCount), FDifferential(FPairs, false)
{
    Reset();
}

// FRate also survives a reset. FNextScan needs no clearing because AcquireBegin restarts it.
void TSimAdc::Reset()
{
    std::fill(FRanges.begin(), FRanges.end(), *RangeFromCode(RangeBip10V));
    std::fill(FDifferential.begin(), FDifferential.end(), false);
    FCalMode = CalModeOff;
    FFirst = FLast = 0;
    FOversample = 0;
    FAcquiring = false;
}

uint32_t TSimAdc::SetRange(int32_t channel, uint32_t range)
{
    const auto parsed = AdcRangeFromArgument(range);
    // ChannelCount is cast to signed because an unsigned comparison would turn -1, which means all
    // channels, into a huge number and reject it.
    if (!parsed || channel < -1 || channel >= static_cast<int32_t>(FProfile.ChannelCount))
        return StatusBadArgument;
    if (channel == -1)
        std::fill(FRanges.begin(), FRanges.end(), *parsed);
    else
        FRanges[static_cast<size_t>(channel)] = *parsed;
    return StatusOk;
}

uint32_t TSimAdc::SetRangeCal(uint32_t rangeIndex, double scale, double offset)
{
    // A NaN stored here would pass through std::clamp in CalibratedCount and reach the readings.
    if (rangeIndex >= RangeIndexCount || !std::isfinite(scale) || !std::isfinite(offset))
        return StatusBadArgument;
    FSlots[rangeIndex] = {scale, offset};
    return StatusOk;
}

uint32_t TSimAdc::SetCalMode(uint32_t mode)
{
    if (mode != CalModeOff && mode != CalModeUniGround && mode != CalModeUniRef && mode != CalModeBipGround
        && mode != CalModeBipRef)
        return StatusBadArgument;
    FCalMode = static_cast<TCalMode>(mode);
    return StatusOk;
}

uint32_t TSimAdc::SetDifferential(int32_t channel, int32_t differential)
{
    if (channel < -1 || channel >= static_cast<int32_t>(FProfile.ChannelCount)
        || (differential != 0 && differential != -1))
        return StatusBadArgument;
    const bool on = differential == -1;
    if (on && FProfile.Mux32)
        return StatusNotSupported;
    // Either lead selects the pair: with 64 channels, channel 40 sets pair 40 % 32 = 8.
    if (channel == -1)
        std::fill(FDifferential.begin(), FDifferential.end(), on);
    else
        FDifferential[static_cast<uint32_t>(channel) % FPairs] = on;
    return StatusOk;
}

uint32_t TSimAdc::SetChScan(uint32_t first, uint32_t last)
{
    if (first > last || last >= FProfile.ChannelCount)
        return StatusBadArgument;
    FFirst = first;
    FLast = last;
    return StatusOk;
}

uint32_t TSimAdc::SetOversample(uint32_t oversample)
{
    if (oversample > MaxOversample)
        return StatusBadArgument;
    FOversample = oversample;
    return StatusOk;
}

double TSimAdc::SourceVolts(uint32_t channel) const
{
    switch (FCalMode) {
    case CalModeUniGround:
    case CalModeBipGround:
        return FTraits.GndVolts;
    case CalModeUniRef:
    case CalModeBipRef:
        return FTraits.RefVolts;
    default:
        break;
    }
    const uint32_t pair = channel % FPairs;
    if (!FDifferential[pair])
        return FInputVolts(channel);
    // The upper half of the channels are the pairs' negative leads: they read the pair reversed.
    const double difference = FInputVolts(pair) - FInputVolts(pair + FPairs);
    return channel < FPairs ? difference : -difference;
}

double TSimAdc::MeanCount(uint32_t channel)
{
    const TSimRange& range = FRanges[channel];
    const size_t slot = static_cast<size_t>(range.Slot);
    const double gain = range.Slot >= 0 ? FTraits.AdcGain[slot] : FTraits.AdcGainOther;
    const double offset = range.Slot >= 0 ? FTraits.AdcOffsetVolts[slot] : FTraits.AdcOffsetOther;
    const double volts = gain * SourceVolts(channel) + offset;
    const double sigma = NoiseVolts(range);
    const uint32_t conversions = FOversample + 1;
    double sum = 0.0;
    for (uint32_t i = 0; i < conversions; ++i) {
        // Each conversion is rounded and clamped before averaging. Noise spreads it over
        // neighbouring counts, so the mean can resolve fractions of a count; at 0 or 65535 the
        // clamp cuts one side off.
        const double count = std::floor(range.VoltsToCount(volts + sigma * FNoise.Gaussian()) + 0.5);
        sum += std::clamp(count, 0.0, MaxCount);
    }
    return sum / conversions;
}

double TSimAdc::CalibratedCount(uint32_t channel)
{
    const TSimRange& range = FRanges[channel];
    const double raw = MeanCount(channel);
    if (range.Slot < 0)
        return raw;
    const TSimRangeCal& cal = FSlots[static_cast<size_t>(range.Slot)];
    // Scaling works about the 0 V count, so it leaves 0 V in place: with zero at 32768, a raw
    // 42768 at scale 0.5 gives 37768.
    const double zero = range.ZeroCount();
    return std::clamp(cal.Scale * (raw - zero) + zero + cal.Offset, 0.0, MaxCount);
}

void TSimAdc::ScanVolts(double* readings)
{
    for (uint32_t channel = FFirst; channel <= FLast; ++channel)
        readings[channel] = FRanges[channel].CountToVolts(CalibratedCount(channel));
}

void TSimAdc::ScanRaw(uint32_t* entries)
{
    for (uint32_t channel = FFirst; channel <= FLast; ++channel) {
        const auto count = static_cast<uint32_t>(std::lround(CalibratedCount(channel)));
        entries[channel] = FNoise.Uniform() < InvalidEntryChance ? (count | RawEntryInvalid) : count;
    }
}

uint32_t TSimAdc::SetRate(double scansPerSecond)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected.
    if (!(scansPerSecond >= MinRate && scansPerSecond <= MaxRate))
        return StatusBadArgument;
    FRate = scansPerSecond;
    return StatusOk;
}

// The simulator runs one kind of acquisition, continuous scans; it accepts any mode word.
uint32_t TSimAdc::AcquireBegin(uint32_t /*mode*/)
{
    FAcquiring = true;
    FAcquireStart = TClock::now();
    FNextScan = 0;
    return StatusOk;
}

uint32_t TSimAdc::AcquireGetData(uint32_t& count, double* readings)
{
    if (!FAcquiring)
        return StatusNotAcquiring;
    // No scan is used up here: the caller can retry with a buffer of the returned size.
    if (count < ScanEnd()) {
        count = ScanEnd();
        return StatusBufferTooSmall;
    }
    const std::chrono::duration<double> period(1.0 / FRate);
    const auto due
        = FAcquireStart + std::chrono::duration_cast<TClock::duration>(period * static_cast<double>(FNextScan));
    std::this_thread::sleep_until(due);
    const double elapsed = std::chrono::duration<double>(TClock::now() - FAcquireStart).count();
    // At 1000 scans/s, a call waiting for scan 5 that wakes at 12.4 ms delivers scan 12 and makes
    // 13 next. The max covers an on-time wake whose product truncates to 4, which would make scan
    // 5 due twice.
    FNextScan = std::max(FNextScan, static_cast<uint64_t>(elapsed * FRate)) + 1;
    ScanVolts(readings);
    count = ScanEnd();
    return StatusOk;
}

} // namespace KorvexSim
