#include "RunBinding.h"

#include <type_traits>

namespace {

// The run in progress: the library it passes calls to, and whether its board has gone. The
// table's entries are plain function pointers, so the state they read is the one run's.
const TKorvexDrv* Library = nullptr;
bool RunBoardGone = false;

template <typename Result> Result Refused()
{
    if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else
        return TRunBinding::BoardGoneStatus;
}

#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    Result Guarded##Name Params                                                                                        \
    {                                                                                                                  \
        if (RunBoardGone || !Library || !Library->Name)                                                                \
            return Refused<Result>();                                                                                  \
        return Library->Name Args;                                                                                     \
    }
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION

} // namespace

TRunBinding::TRunBinding(const TKorvexDrv& library)
{
    Library = &library;
    RunBoardGone = false;
#define KORVEX_FUNCTION(Name, Result, Params, Args) FDrv.Name = library.Name ? &Guarded##Name : nullptr;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
}

TRunBinding::~TRunBinding()
{
    Library = nullptr;
    RunBoardGone = false;
}

void TRunBinding::BoardGone()
{
    RunBoardGone = true;
}

bool TRunBinding::Gone() const
{
    return RunBoardGone;
}
