// The binding a running test talks through. It passes every call to the library until the board
// the test was started on is disconnected; from then on no call reaches the library (the handle
// the test holds is gone) and each answers BoardGoneStatus, so the test ends at its next call.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <cstddef>
#include <cstdint>

class TRunBinding {
public:
    // What a call answers once the board has gone (a null handle from ConnectA).
    static constexpr uint32_t BoardGoneStatus = 0xFFFFFFFFu;
    // How many bindings may be alive at once (a test, and the barcode dialog's write inside it);
    // one beyond them refuses every call.
    static constexpr size_t MaxAlive = 8;

    // A binding of its own for one test run on library. Each keeps its own state: one binding's
    // end or board leaving does not touch another's.
    explicit TRunBinding(const TKorvexDrv& library);
    ~TRunBinding();
    TRunBinding(const TRunBinding&) = delete;
    TRunBinding& operator=(const TRunBinding&) = delete;

    // The table to give the test.
    const TKorvexDrv& Drv() const { return FDrv; }
    // From now on no call of this run reaches the library.
    void BoardGone() { FGone = true; }
    bool Gone() const { return FGone; }
    // The library the calls go to while the board is here.
    const TKorvexDrv& Library() const { return FLibrary; }

private:
    const TKorvexDrv& FLibrary;
    bool FGone = false;
    size_t FSlot;
    TKorvexDrv FDrv;
};
