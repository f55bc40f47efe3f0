// Shared pieces of the simulator's unit tests: a connection that closes itself and a table that
// calls every function of the interface.
#pragma once

#include "sim/SimProfile.h"
#include "sim/SimStatus.h"

#include "devicelib/KorvexDrv.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace KorvexSimTest {

// The profile a simulated host name starts with ("sim-64/pulldown" -> sim-64); the host must be valid.
inline const KorvexSim::TSimProfile& ProfileOf(const std::string& host)
{
    return *KorvexSim::ProfileByHostName(host.substr(0, host.find('/')));
}

class TConnection {
public:
    explicit TConnection(const std::string& host) : FHandle(ConnectA(host.c_str(), 0)) { }
    ~TConnection()
    {
        if (FHandle)
            Disconnect(FHandle);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    KorvexHandle Handle() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    // For tests that disconnect themselves.
    KorvexHandle Release()
    {
        KorvexHandle handle = FHandle;
        FHandle = nullptr;
        return handle;
    }

private:
    KorvexHandle FHandle;
};

// One function of the interface that takes a handle, called with that handle and every other
// argument zero (null pointers, zero sizes).
struct TZeroCall {
    std::string Name;
    bool TakesPointer;
    std::function<uint32_t(KorvexHandle)> Call;
};

template <typename F> struct THandleCall : std::false_type {
};

template <typename... A> struct THandleCall<uint32_t (*)(KorvexHandle, A...)> : std::true_type {
    static constexpr bool TakesPointer = (std::is_pointer_v<A> || ...);
    static uint32_t Call(uint32_t (*function)(KorvexHandle, A...), KorvexHandle handle)
    {
        return function(handle, A{}...);
    }
};

template <auto Function> void AddHandleCall(std::vector<TZeroCall>& calls, const char* name)
{
    using TCall = THandleCall<decltype(Function)>;
    if constexpr (TCall::value)
        calls.push_back({name, TCall::TakesPointer, [](KorvexHandle handle) { return TCall::Call(Function, handle); }});
}

inline std::vector<TZeroCall> EveryHandleCall()
{
    std::vector<TZeroCall> calls;
#define KORVEX_FUNCTION(Name, Result, Params, Args) AddHandleCall<&::Name>(calls, #Name);
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    return calls;
}

} // namespace KorvexSimTest
