#include "SimTraits.h"

#include "SimRandom.h"

namespace KorvexSim {

// The windows below keep a good board inside every station limit with margin:
// - reference minus ground reads 0.2 % to 0.8 % high, so A/D Calibrate finds scales of about
//   0.992 to 0.998 (it accepts 0.95 to 1.0) while Calibration Voltages sees the reference well
//   inside 0.9 V ± 31.9 mV;
// - ground reads +1 to +3 mV: inside ±7.95 mV, and never below zero, so a unipolar range can
//   reach zero (A/D Calibrate rejects a positive unipolar offset);
// - the raw gain error stays small enough that D/A Calibrate's bipolar formula, which ignores
//   the product of ADC gain error and offset, still verifies within 6.4 counts on a board whose
//   ADC has not been calibrated yet.
TSimAnalogTraits DrawAnalogTraits(const TSimHostConfig& config, uint64_t seed)
{
    TSimRandom random(seed ^ 0x5EEDF00DBAADC0DEull);
    const TSimFaults& faults = config.Faults;
    const uint32_t channels = config.Profile->ChannelCount;

    TSimAnalogTraits traits;
    traits.RefVolts = faults.RefVolts.value_or(0.9 + random.Uniform(-0.0005, 0.0005));
    traits.GndVolts = faults.GndVolts.value_or(random.Uniform(0.0008, 0.0020));
    for (size_t slot = 0; slot < RangeIndexCount; ++slot) {
        const double gain = 1.0 + random.Uniform(0.0050, 0.0080);
        traits.AdcGain[slot] = faults.AdcGainPercent ? 1.0 + *faults.AdcGainPercent / 100.0 : gain;
        traits.AdcOffsetVolts[slot] = faults.AdcOffsetVolts.value_or(random.Uniform(0.0002, 0.0008));
    }
    traits.AdcGainOther = faults.AdcGainPercent ? 1.0 + *faults.AdcGainPercent / 100.0 : 1.0065;
    traits.AdcOffsetOther = faults.AdcOffsetVolts.value_or(0.0005);

    traits.InputOffsetVolts.resize(channels);
    traits.LadderError.resize(channels);
    for (uint32_t channel = 0; channel < channels; ++channel) {
        traits.InputOffsetVolts[channel] = random.Uniform(-0.0003, 0.0003);
        traits.LadderError[channel] = random.Uniform(-0.0005, 0.0005);
    }
    for (const auto& [channel, volts] : faults.InputOffsetVolts)
        if (channel < channels)
            traits.InputOffsetVolts[channel] += volts;
    traits.SourceError = random.Uniform(-0.001, 0.001);

    for (size_t dac = 0; dac < DacCount; ++dac) {
        const double gain = 1.0 + random.Uniform(-0.0025, 0.0025);
        traits.DacGain[dac] = faults.DacGainPercent[dac] ? 1.0 + *faults.DacGainPercent[dac] / 100.0 : gain;
        traits.DacOffsetCounts[dac] = random.Uniform(-12.0, 12.0);
    }
    traits.DacDeadMask = faults.DacDeadMask;
    return traits;
}

} // namespace KorvexSim
