/*
 * Maps function enumerators to their names and back through one table, Names, expanded from the
 * same macro list as the TSimFunction enumeration. That shared list is what makes an enumerator's
 * value its index in Names. Lookup by name is a linear scan that ignores case.
 */
#include "SimFunctions.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace KorvexSim {

namespace {

constexpr std::array<std::string_view, FunctionCount> Names{
#define KORVEX_FUNCTION(Name, Result, Params, Args) #Name,
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
};

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes its length from a alone and would run
    // past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string_view FunctionName(TSimFunction function)
{
    // Count and values cast from out-of-range integers give an empty name.
    const int index = static_cast<int>(function);
    return index >= 0 && index < FunctionCount ? Names[static_cast<size_t>(index)] : std::string_view{};
}

std::optional<TSimFunction> FunctionFromName(std::string_view name)
{
    for (int i = 0; i < FunctionCount; ++i)
        if (SameIgnoringCase(Names[static_cast<size_t>(i)], name))
            return static_cast<TSimFunction>(i);
    return std::nullopt;
}

bool TakesHandle(TSimFunction function)
{
    return function != TSimFunction::ScanForDevicesA && function != TSimFunction::ConnectA
        && function != TSimFunction::Count;
}

} // namespace KorvexSim
