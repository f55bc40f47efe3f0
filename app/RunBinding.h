// The binding a running test talks through. It passes every call to the library until the board
// the test was started on is disconnected; from then on no call reaches the library (the handle
// the test holds is gone) and each answers BoardGoneStatus, so the test ends at its next call.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <cstdint>

class TRunBinding {
public:
    // What a call answers once the board has gone (a null handle from ConnectA).
    static constexpr uint32_t BoardGoneStatus = 0xFFFFFFFFu;

    // Sets up the table for one test run on library; one run at a time (the window runs one test
    // at a time, all on its own thread).
    explicit TRunBinding(const TKorvexDrv& library);
    ~TRunBinding();
    TRunBinding(const TRunBinding&) = delete;
    TRunBinding& operator=(const TRunBinding&) = delete;

    // The table to give the test.
    const TKorvexDrv& Drv() const { return FDrv; }
    // From now on no call of this run reaches the library.
    void BoardGone();
    bool Gone() const;

private:
    TKorvexDrv FDrv;
};
