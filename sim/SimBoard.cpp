/*
 * Wires the parts of one board together and carries out the calls that involve more than one of
 * them. The converter asks InputVolts for each input, which joins the jig's voltage, fed by the
 * DAC outputs, with the channel's own offset. The forwarding calls tell the jig about a change
 * only after the converter or DAC has accepted it.
 */
#include "SimBoard.h"

#include "SimStatus.h"

namespace KorvexSim {

TSimBoard::TSimBoard(const TSimHostConfig& config, uint32_t latencyMs)
    : FConfig(config), FTraits(DrawAnalogTraits(config, SeedFromText(config.Name))), FNoise(SeedFromText(config.Name)),
      FGate(FConfig.Faults, config.LatencyMs.value_or(latencyMs)), FDio(config.PullDown, FConfig.Faults),
      FJig(config.Profile->Mux32, config.JigPin, FTraits), FDac(FTraits, config.DacRangeCode),
      FAdc(*config.Profile, FTraits, FNoise, [this](uint32_t channel) { return InputVolts(channel); }),
      FIdentity(config.Profile->Submuxes)
{
}

double TSimBoard::InputVolts(uint32_t channel) const
{
    // A board without DACs feeds the jig 0 V on each DAC line.
    const std::array<double, DacCount> dacVolts
        = Profile().HasDacs ? FDac.OutputVolts() : std::array<double, DacCount>{};
    return FJig.InputVolts(channel, dacVolts) + FTraits.InputOffsetVolts[channel];
}

uint32_t TSimBoard::AdcSetRange(int32_t channel, uint32_t range)
{
    const uint32_t status = FAdc.SetRange(channel, range);
    // A range set on a single channel leaves the jig as it is.
    if (status == StatusOk && channel == -1)
        FJig.RangeSelectedOnAllChannels(range);
    return status;
}

uint32_t TSimBoard::DacOutputCounts(int32_t dac, uint16_t count)
{
    const uint32_t status = FDac.OutputCounts(dac, count);
    if (status == StatusOk)
        FJig.DacOutputWritten();
    return status;
}

uint32_t TSimBoard::DacOutputNCounts(uint32_t number, const uint16_t* counts)
{
    const uint32_t status = FDac.OutputNCounts(number, counts);
    if (status == StatusOk)
        FJig.DacOutputWritten();
    return status;
}

} // namespace KorvexSim
