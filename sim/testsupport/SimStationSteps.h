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

struct TPullupReading {
    uint32_t Status = 0;
    uint32_t Word = 0; // DIO_ReadAll
    uint8_t User = 0;  // DIO3_Read, masked with 0x83
};
TPullupReading PullupReading(KorvexHandle handle);

struct TLoopbackReport {
    uint32_t Status = 0; // first library or channel error
    int AToBFailures = 0;
    int BToAFailures = 0;
    uint32_t HighErrorBits = 0;
    uint32_t LowErrorBits = 0;
    int UserDioFailures = 0;
};
TLoopbackReport LoopbackTest(KorvexHandle handle);

// Writes an ADC calibration straight from one reading of the internal sources per range (scale
// 0.9 V over reference minus ground, then the offset that zeroes ground), so the D/A copy below
// can run on a calibrated converter as it does after A/D Calibrate. False when a read fails.
bool CalibrateAdcDirectly(KorvexHandle handle, uint32_t channelCount);

struct TDaCalReport {
    TStepReport Report;
    std::array<double, 4> Scale{};
    std::array<double, 4> Offset{};
    double WorstDeviation = 0.0; // counts, over the twelve verification points
};
TDaCalReport DaCalibrate(KorvexHandle handle, uint32_t channelCount);

} // namespace KorvexSimTest
