/*
 * Stands in for the board library: a table of C functions forwards to the fake registered in
 * ActiveFake, which logs each call as text and then answers it. The answer comes from the hook in
 * On if one is set, otherwise from the status stored by FailWith, with 0 as the default. The log,
 * statuses and scan list share FMutex, so calls may arrive on a different thread from the one that
 * inspects them.
 */
#include "FakeKorvexDrv.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

std::atomic<TFakeKorvexDrv*> ActiveFake{nullptr};

std::string FormatArg(KorvexHandle h)
{
    if (!h)
        return "null";
    return h == TFakeKorvexDrv::Handle ? "h" : "handle?";
}
std::string FormatArg(const char* text)
{
    return text ? "\"" + std::string(text) + "\"" : "null";
}
// A non-const char pointer is taken as an output buffer: its contents may not be set yet, so only
// its presence is logged.
std::string FormatArg(char* text)
{
    return text ? "buffer" : "null";
}
// Ten significant digits without trailing zeros: -3.0 is logged as "-3" and 0.995 as "0.995".
std::string FormatArg(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}
// Widening exposes float rounding: 1.25f gives "1.25", but 0.1f gives "0.1000000015".
std::string FormatArg(float v)
{
    return FormatArg(static_cast<double>(v));
}
template <typename T> std::string FormatArg(T v)
{
    if constexpr (std::is_pointer_v<T>)
        return v ? "ptr" : "null";
    else
        return std::to_string(v);
}

// Strips the parentheses from Args, so that the arguments can follow the function name in the call
// to Log.
#define UNPAREN(...) __VA_ARGS__
#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    Result Fake_##Name Params                                                                                          \
    {                                                                                                                  \
        TFakeKorvexDrv* fake = ActiveFake.load();                                                                      \
        if (!fake) {                                                                                                   \
            std::fprintf(stderr, "no TFakeKorvexDrv alive for " #Name "\n");                                           \
            std::abort();                                                                                              \
        }                                                                                                              \
        return fake->Call_##Name Args;                                                                                 \
    }
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION

} // namespace

KorvexHandle const TFakeKorvexDrv::Handle = reinterpret_cast<KorvexHandle>(static_cast<uintptr_t>(0x4B0));

TFakeKorvexDrv::TFakeKorvexDrv()
{
#define KORVEX_FUNCTION(Name, Result, Params, Args) FDrv.Name = &Fake_##Name;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    ActiveFake.store(this);
    // A hook replaces the default answer entirely, so this one has to ask StatusOf itself for
    // FailWith to keep working. A test that installs its own hook here takes over that duty.
    On.GetDeviceFeatures = [this](KorvexHandle, uint32_t size, uint8_t* features) {
        const uint32_t status = StatusOf("GetDeviceFeatures");
        if (status == 0 && features && size >= 1)
            *features = Features;
        return status;
    };
    On.ScanForDevicesA = [this](uint32_t size, char* buffer, uint32_t* length) {
        const uint32_t status = StatusOf("ScanForDevicesA");
        if (status != 0 || !length)
            return status;
        std::string list;
        {
            std::lock_guard lock(FMutex);
            list = FScanList;
        }
        *length = static_cast<uint32_t>(list.size());
        // The length reports the full list even when nothing is copied: a 10-byte list with size 8
        // sets the length to 10 and leaves the buffer untouched, while size 10 fits. No
        // terminating zero is written.
        if (buffer && list.size() <= size)
            list.copy(buffer, list.size());
        return status;
    };
}

TFakeKorvexDrv::~TFakeKorvexDrv()
{
    // Unregisters only if this fake is still the active one; a newer fake that has replaced it
    // stays registered.
    TFakeKorvexDrv* self = this;
    ActiveFake.compare_exchange_strong(self, nullptr);
}

void TFakeKorvexDrv::FailWith(const std::string& name, uint32_t status)
{
    std::lock_guard lock(FMutex);
    // The status holds for every later call of that name until it is overwritten; storing 0
    // restores success.
    FStatus[name] = status;
}

void TFakeKorvexDrv::SetScanList(const std::string& list)
{
    std::lock_guard lock(FMutex);
    FScanList = list;
}

uint32_t TFakeKorvexDrv::StatusOf(const char* name) const
{
    std::lock_guard lock(FMutex);
    auto it = FStatus.find(name);
    return it == FStatus.end() ? 0 : it->second;
}

std::vector<std::string> TFakeKorvexDrv::Calls() const
{
    std::lock_guard lock(FMutex);
    return FCalls;
}

std::vector<std::string> TFakeKorvexDrv::CallsOf(const std::string& name) const
{
    std::vector<std::string> result;
    // The parenthesis is part of the match, so "ADC_SetRange" does not pick up "ADC_SetRangeCal(h,
    // 3, 0.995, -1.5)". Calls() returns a copy, so the lock is not held during the search.
    for (const std::string& call : Calls())
        if (call.compare(0, name.size() + 1, name + "(") == 0)
            result.push_back(call);
    return result;
}

void TFakeKorvexDrv::ClearCalls()
{
    std::lock_guard lock(FMutex);
    FCalls.clear();
}

template <typename... A> void TFakeKorvexDrv::Log(const char* name, A... args)
{
    std::string line = std::string(name) + "(";
    bool first = true;
    ((line += (first ? "" : ", ") + FormatArg(args), first = false), ...);
    line += ")";
    std::lock_guard lock(FMutex);
    FCalls.push_back(std::move(line));
}

namespace {
// A handle result cannot carry a status, so any nonzero status becomes a null handle.
template <typename Result> Result DefaultResult(uint32_t status)
{
    if constexpr (std::is_same_v<Result, KorvexHandle>)
        return status ? nullptr : TFakeKorvexDrv::Handle;
    else
        return status;
}
} // namespace

// Logging comes first, so failed calls are recorded too. Log has released the mutex by the time
// the hook runs, which lets a hook use StatusOf or Calls without deadlock.
#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    Result TFakeKorvexDrv::Call_##Name Params                                                                          \
    {                                                                                                                  \
        Log(#Name, UNPAREN Args);                                                                                      \
        if (On.Name)                                                                                                   \
            return On.Name Args;                                                                                       \
        return DefaultResult<Result>(StatusOf(#Name));                                                                 \
    }
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
