/*
 * Holds one constant row per test panel and turns the rows into the plan that a station run
 * follows. The rows are indexed by entry number, so their order is checked while compiling.
 * PanelPlan walks them in that same order, which makes a test's place in the plan equal to its
 * panel's number.
 */
#include "PanelTable.h"

#include "identity/BarcodeTest.h"
#include "procedures/adc/ADCalibrate.h"
#include "procedures/adc/ADDifferential.h"
#include "procedures/adc/ADSEBipolar.h"
#include "procedures/adc/ADSEGround.h"
#include "procedures/adc/ADSEUnipolar.h"
#include "procedures/adc/CalibrationVoltages.h"
#include "procedures/dac/DACalibrate.h"
#include "procedures/dac/DARamp.h"
#include "procedures/dac/DARanges.h"
#include "procedures/dio/DIOLoopback.h"
#include "procedures/dio/DIOPullup.h"

namespace {

// Rows that leave out the last field get a null PartlyWritten from its default. The row count is
// fixed by EntryCount, so a missing last row would be filled with zeros instead of shortening the
// table.
constexpr std::array<TPanelDesign, EntryCount> Designs = {{
    {Barcode, "Barcode", "Barcode", 193, 145, &BarcodeTest, "a partly written identity"},
    {DioPullup, "DIOPullup", "DIO Pullup", 193, 145, &DIOPullupTest},
    {DioLoopback, "DIOLoopback", "DIO Loopback", 193, 145, &DIOLoopbackTest},
    {CalibrationVoltages, "CalibrationVoltages", "Calibration Voltages", 193, 145, &CalibrationVoltagesTest},
    {SEGround, "ADSEGround", "A/D SE Ground (Bipolar)", 307, 260, &ADSEGroundTest},
    {SEUnipolar, "ADSEUnipolar", "A/D SE Unipolar", 307, 260, &ADSEUnipolarTest},
    {SEBipolar, "ADSEBipolar", "A/D SE Bipolar", 288, 244, &ADSEBipolarTest},
    {Differential, "ADDifferential", "A/D Differential (Bipolar)", 193, 145, &ADDifferentialTest},
    {ADCalibrate, "ADCalibrate", "A/D Calibrate", 193, 145, &ADCalibrateTest, "a partly written calibration"},
    {DARanges, "DARanges", "D/A Ranges", 193, 145, &DARangesTest, "partly recorded DAC ranges"},
    {DARamp, "DARamp", "D/A Ramp", 193, 145, &DARampTest},
    {DACalibrate, "DACalibrate", "D/A Calibrate", 193, 145, &DACalibrateTest, "a partly written calibration"},
}};

constexpr bool InPanelOrder()
{
    // Swapping DARanges (9) and DARamp (10) would put Entry 10 at index 9 and stop the build. A
    // missing last row stops it too: its zeroed Entry is 0, not 11.
    for (size_t i = 0; i < Designs.size(); ++i)
        if (Designs[i].Entry != i)
            return false;
    return true;
}
static_assert(InPanelOrder(), "each panel's design sits at its entry's number");

} // namespace

// A copy with external linkage, given by the header's extern declaration. It is made from a
// constant expression, so it is ready before any dynamic initialisation reads it.
const std::array<TPanelDesign, EntryCount> PanelDesigns = Designs;

std::vector<TPlannedTest> PanelPlan()
{
    // Titles are decoded as UTF-8. A design with a null Procedure still takes its place in the
    // plan, with a default-constructed TTestProcedure, so the later tests keep their numbers.
    std::vector<TPlannedTest> plan;
    for (const TPanelDesign& design : PanelDesigns)
        plan.push_back({QString::fromUtf8(design.Title),
                        design.Procedure ? TTestProcedure(design.Procedure) : TTestProcedure(), design.PartlyWritten});
    return plan;
}
