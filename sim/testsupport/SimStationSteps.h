// Copies of the station's board tests, re-done in a few lines each against the simulated library,
// so the model can be checked against what each test expects: same calls, same arithmetic, same
// limits. Each step reports what would make the station's test fail. A copy goes once the
// station's own procedure is tested end to end on the built library.
#pragma once

#include "sim/SimProfile.h"

#include "devicelib/KorvexDrv.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace KorvexSimTest {

struct TStepReport {
    std::vector<std::string> Failures;
    bool Passed() const { return Failures.empty(); }
};

std::string Describe(const TStepReport& report);

// The four jig-driven input tests; SE Unipolar includes its channel-1 sweep over the range indexes.
enum class TInputTest { SeGround, SeUnipolar, SeBipolar, Differential };
TStepReport InputTest(KorvexHandle handle, const KorvexSim::TSimProfile& profile, TInputTest test);
double StationLadderFraction(int32_t channel, bool mux32);

struct TAdCalReport {
    TStepReport Report;
    std::array<double, 8> Scale{};
    std::array<double, 8> Offset{};
    int RangesDone = 0;
    int MostPasses = 0; // of one search
};
TAdCalReport AdCalibrate(KorvexHandle handle, uint32_t channelCount);

// A few passes of the cyclic monitor; checks that every reading is the jig's -10 V ladder.
TStepReport MonitorPasses(KorvexHandle handle, const KorvexSim::TSimProfile& profile, int passes);

} // namespace KorvexSimTest
