// The station's test panels, in panel order: each one's number, names, caption, designed sizes and
// the procedure its Test button and Test All run. The one place that holds them: the window lays
// its panels out from it, and the tests and the programs that run the whole station read panels
// by these numbers.
#pragma once

#include "station/Board.h"
#include "station/StationRun.h"
#include "station/TestContext.h"

#include <array>
#include <cstddef>
#include <vector>

enum TEntry : size_t {
    Barcode,
    DioPullup,
    DioLoopback,
    CalibrationVoltages,
    SEGround,
    SEUnipolar,
    SEBipolar,
    Differential,
    ADCalibrate,
    DARanges,
    DARamp,
    DACalibrate,
    EntryCount
};

struct TPanelDesign {
    TEntry Entry;
    const char* Prefix; // of the controls' names: Prefix + "GoButton", …
    const char* Title;
    int FullHeight;
    int MemoHeight;
    void (*Procedure)(TTestContext&, const TBoard&);
    // What the test writes into the board, as a test cut short may have left it («a partly
    // written calibration»); null for a test that writes nothing lasting.
    const char* PartlyWritten = nullptr;
};

// PanelDesigns[e] is entry e's panel.
extern const std::array<TPanelDesign, EntryCount> PanelDesigns;

// The station's test plan from the panels, in panel order.
std::vector<TPlannedTest> PanelPlan();
