// The C interface of the board library KorvexDrv. The station never links against it: it loads
// the library at run time (KorvexBinding.h). Our simulated board (sim/) implements it too.
#ifndef KORVEXDRV_H
#define KORVEXDRV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opaque connection to one board; null means "no device".
typedef struct KorvexDevice* KorvexHandle;

#if defined(_WIN32)
#define KORVEXDRV_EXPORT __declspec(dllexport)
#else
#define KORVEXDRV_EXPORT __attribute__((visibility("default")))
#endif

// Every function but ConnectA returns a status: 0 = success, anything else an error number.
#define KORVEX_FUNCTION(Name, Result, Params, Args) KORVEXDRV_EXPORT Result Name Params;
#include "KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION

#ifdef __cplusplus
}
#endif

#endif
