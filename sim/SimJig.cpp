/*
 * Computes the voltage on each analog input as a source times a ladder fraction times a per-tap
 * error. Range selections move the source, and DAC writes divert inputs 0-3 to the DAC voltages.
 * InputVolts reads both states, so its answer depends on which of the two events came last.
 */
#include "SimJig.h"

#include "SimRanges.h"

namespace KorvexSim {

namespace {

TSimJigSource SourceOfPin(TSimJigPin pin)
{
    switch (pin) {
    case TSimJigPin::Plus10:
        return TSimJigSource::Plus10;
    case TSimJigPin::Minus10:
        return TSimJigSource::Minus10;
    default:
        return TSimJigSource::Ground;
    }
}

} // namespace

// FTraits is held by reference, so the traits must outlive the jig.
TSimJig::TSimJig(bool mux32, TSimJigPin pin, const TSimAnalogTraits& traits)
    : FMux32(mux32), FPinned(pin != TSimJigPin::Auto), FSource(SourceOfPin(pin)), FTraits(traits)
{
}

void TSimJig::RangeSelectedOnAllChannels(uint32_t rangeArgument)
{
    TSimJigSource source;
    if (rangeArgument == RangeBip1V)
        source = TSimJigSource::Ground;
    else if (rangeArgument == RangeUni10V)
        source = TSimJigSource::Plus10;
    else if (rangeArgument == RangeBip10V)
        source = TSimJigSource::Minus10;
    else
        return;
    // Cleared even when the source is pinned: a pin fixes only the source.
    FDacLoop = false;
    if (!FPinned)
        FSource = source;
}

void TSimJig::DacOutputWritten()
{
    FDacLoop = true;
}

double TSimJig::SourceVolts() const
{
    switch (FSource) {
    case TSimJigSource::Plus10:
        return 10.0 * (1.0 + FTraits.SourceError);
    case TSimJigSource::Minus10:
        return -10.0 * (1.0 + FTraits.SourceError);
    default:
        return 0.0;
    }
}

double TSimJig::InputVolts(uint32_t channel, const std::array<double, 4>& dacVolts) const
{
    if (FDacLoop && channel < dacVolts.size())
        return dacVolts[channel];
    const double tapError = channel < FTraits.LadderError.size() ? FTraits.LadderError[channel] : 0.0;
    return SourceVolts() * LadderFraction(channel, FMux32) * (1.0 + tapError);
}

double TSimJig::LadderFraction(uint32_t channel, bool mux32)
{
    if (mux32)
        channel %= 16;
    // Channel 16 arrives here as 0 on a submux board and gets the full source; a plain board keeps
    // 16 and gets 16 % 16 / 15 = 0 below.
    if (channel == 0)
        return 1.0;
    return static_cast<float>(channel % 16) / 15.0f;
}

} // namespace KorvexSim
