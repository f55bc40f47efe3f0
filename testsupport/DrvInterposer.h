// A layer between the station and a loaded board library, for programs that watch or disturb the
// station's calls (chaos runs, benchmarks). The table it hands out sends every call through the
// layer's virtual function of the same name, which by default passes it to the library through
// Around(). One layer at a time: the table's functions are plain C pointers.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <cstdint>
#include <functional>

class TDrvInterposer {
public:
    explicit TDrvInterposer(const TKorvexDrv& inner);
    virtual ~TDrvInterposer();
    TDrvInterposer(const TDrvInterposer&) = delete;
    TDrvInterposer& operator=(const TDrvInterposer&) = delete;

    // The table to give the station.
    const TKorvexDrv& Drv() const { return FDrv; }
    // The library underneath.
    const TKorvexDrv& Inner() const { return FInner; }

    // One per library function; the default passes the call to the library through Around (all
    // but ConnectA, whose result is a handle). Override to look at arguments or answers.
#define KORVEX_FUNCTION(Name, Result, Params, Args) virtual Result Name Params;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION

    // Entry of the default functions into Around.
    uint32_t AroundCall(const char* name, const std::function<uint32_t()>& call)
    {
        return Around(name, call);
    }

protected:
    // Every status-returning call by default: `call` calls the library. Return its status, or
    // answer without calling it. Runs on the caller's thread (ScanForDevicesA on the scan thread).
    virtual uint32_t Around(const char* name, const std::function<uint32_t()>& call);

private:
    TKorvexDrv FInner;
    TKorvexDrv FDrv;
};
