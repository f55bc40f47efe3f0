/*
 * Routes calls made through a table of plain C function pointers into the virtual functions of one
 * layer object, and from there by default to the library table copied at construction. A table
 * entry finds the layer through Current; the default function wraps the library call in a lambda
 * and hands it to Around. The layer must outlive every call made through its table.
 */
#include "DrvInterposer.h"

#include <cassert>
#include <type_traits>

namespace {

TDrvInterposer* Current = nullptr;

// The C entry points of the table: each lands in the current layer's function of its name.
struct TEntry {
// Dispatch is virtual, so overrides in a derived class are reached although the base constructor
// filled the table.
#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    static Result Name Params                                                                                          \
    {                                                                                                                  \
        return Current->Name Args;                                                                                     \
    }
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
};

} // namespace

TDrvInterposer::TDrvInterposer(const TKorvexDrv& inner) : FInner(inner)
{
    assert(Current == nullptr);
    Current = this;
#define KORVEX_FUNCTION(Name, Result, Params, Args) FDrv.Name = &TEntry::Name;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
}

TDrvInterposer::~TDrvInterposer()
{
    Current = nullptr;
}

uint32_t TDrvInterposer::Around(const char*, const std::function<uint32_t()>& call)
{
    return call();
}

namespace {

// ConnectA answers a handle, not a status: it goes straight to the library.
template <typename Result, typename Call> Result Pass(TDrvInterposer& layer, const char* name, const Call& call)
{
    if constexpr (std::is_same_v<Result, uint32_t>)
        return layer.AroundCall(name, call);
    else
        return call();
}

} // namespace

// The call goes to FInner, since FDrv would lead back into this layer and recurse. The lambda
// captures the parameters by reference, so it is valid only until this function returns.
#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    Result TDrvInterposer::Name Params                                                                                 \
    {                                                                                                                  \
        return Pass<Result>(*this, #Name, [&] { return FInner.Name Args; });                                           \
    }
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
