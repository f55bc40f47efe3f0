// A scripted stand-in for the board library, for unit tests: no shared library, no board.
// Every call is logged as text ("ADC_SetRange(h, -1, 825241685)"); by default a call returns
// the status set with FailWith (0 unless set); a test takes over any function through On.
#pragma once

#include "devicelib/KorvexBinding.h"
#include "testsupport/QStringPrinter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TFakeKorvexDrv {
public:
    // The handle ConnectA returns by default; logged as "h".
    static KorvexHandle const Handle;

    // The fake becomes the one that Drv() dispatches to; one fake at a time.
    TFakeKorvexDrv();
    ~TFakeKorvexDrv();
    TFakeKorvexDrv(const TFakeKorvexDrv&) = delete;
    TFakeKorvexDrv& operator=(const TFakeKorvexDrv&) = delete;

    // A binding table whose functions land in this fake.
    const TKorvexDrv& Drv() const { return FDrv; }

    // Overrides, one per library function; an empty one means "log and return the status".
    // Set them before any other thread (the scan thread) can call: they are read without a lock.
    struct THandlers {
#define KORVEX_FUNCTION(Name, Result, Params, Args) std::function<Result Params> Name;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    } On;

    // Default status of a function (for ConnectA: any nonzero makes it return null).
    void FailWith(const std::string& name, uint32_t status);

    // Feature byte that GetDeviceFeatures reports by default.
    uint8_t Features = 0;
    // Name list that ScanForDevicesA reports by default (with the length protocol).
    void SetScanList(const std::string& list);

    // The call log, in call order (safe to read once no other thread calls).
    std::vector<std::string> Calls() const;
    // The calls of one function only.
    std::vector<std::string> CallsOf(const std::string& name) const;
    void ClearCalls();

    // Implementation detail of the dispatch table.
#define KORVEX_FUNCTION(Name, Result, Params, Args) Result Call_##Name Params;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION

private:
    template <typename... A> void Log(const char* name, A... args);
    uint32_t StatusOf(const char* name) const;

    TKorvexDrv FDrv;
    mutable std::mutex FMutex; // guards FCalls and FStatus (the scan thread calls too)
    std::vector<std::string> FCalls;
    std::map<std::string, uint32_t> FStatus;
    std::string FScanList; // guarded by FMutex too
};
