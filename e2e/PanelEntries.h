// The station's test panels in the order of the main window's panel table, for the programs and
// tests that read them by number.
#pragma once

#include <cstddef>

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
