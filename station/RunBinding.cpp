#include "RunBinding.h"

#include <array>
#include <type_traits>
#include <utility>

namespace {

// The table's entries are plain function pointers, which carry no object: each live binding takes
// a slot, and the entries of that slot find their binding here. The last slot stays empty, for a
// binding beyond MaxAlive. The station's thread (the window's) alone makes bindings and calls through them.
std::array<const TRunBinding*, TRunBinding::MaxAlive + 1> Alive{};

template <typename Result> Result Refused()
{
    if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else
        return TRunBinding::BoardGoneStatus;
}

template <size_t Slot> struct TSlotEntries {
#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    static Result Name Params                                                                                          \
    {                                                                                                                  \
        const TRunBinding* run = Alive[Slot];                                                                          \
        if (!run || run->Gone() || !run->Library().Name)                                                               \
            return Refused<Result>();                                                                                  \
        return run->Library().Name Args;                                                                               \
    }
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION

    static TKorvexDrv Table(const TKorvexDrv& library)
    {
        TKorvexDrv drv;
#define KORVEX_FUNCTION(Name, Result, Params, Args) drv.Name = library.Name ? &Name : nullptr;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
        return drv;
    }
};

template <size_t... Slots> TKorvexDrv SlotTable(size_t slot, const TKorvexDrv& library, std::index_sequence<Slots...>)
{
    using TMaker = TKorvexDrv (*)(const TKorvexDrv&);
    static constexpr TMaker makers[] = {&TSlotEntries<Slots>::Table...};
    return makers[slot](library);
}

} // namespace

TRunBinding::TRunBinding(const TKorvexDrv& library) : FLibrary(library), FSlot(MaxAlive)
{
    for (size_t i = 0; i < MaxAlive; ++i)
        if (!Alive[i]) {
            FSlot = i;
            Alive[i] = this;
            break;
        }
    FDrv = SlotTable(FSlot, library, std::make_index_sequence<MaxAlive + 1>());
}

TRunBinding::~TRunBinding()
{
    if (FSlot < MaxAlive)
        Alive[FSlot] = nullptr;
}
