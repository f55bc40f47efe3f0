// The library's functions as an enumeration, for faults that name a function (fail:Name=N).
#pragma once

#include "devicelib/KorvexDrv.h"

#include <optional>
#include <string_view>

namespace KorvexSim {

enum class TSimFunction : int {
#define KORVEX_FUNCTION(Name, Result, Params, Args) Name,
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    Count
};

inline constexpr int FunctionCount = static_cast<int>(TSimFunction::Count);

std::string_view FunctionName(TSimFunction function);
// Matches without regard to case; host names are lower-cased before they are parsed.
std::optional<TSimFunction> FunctionFromName(std::string_view name);
// ScanForDevicesA and ConnectA take no handle, so no board fault can reach them.
bool TakesHandle(TSimFunction function);

} // namespace KorvexSim
