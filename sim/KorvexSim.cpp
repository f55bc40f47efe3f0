#include "devicelib/KorvexDrv.h"

#define KORVEX_FUNCTION(Name, Result, Params, Args) \
    extern "C" Result Name Params { return Result{}; }
#include "devicelib/KorvexDrvFunctions.h"
