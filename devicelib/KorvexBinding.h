// Run-time binding of the board library: one table of function pointers, named as the library's
// functions, through which all station code talks to the board.
#pragma once

#include "KorvexDrv.h"

#include <QString>
#include <QStringList>

struct TKorvexDrv {
#define KORVEX_FUNCTION(Name, Result, Params, Args) Result(*Name) Params = nullptr;
#include "KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
};

// Every function name of the library, in table order.
QStringList KorvexFunctionNames();

// Loads KorvexDrv the station's way (KorvexDrvSearch.h): the file KORVEXDRV_LIBRARY names, else
// beside the program in exeDir, else through the system's search; resolves every function. On
// failure returns false and sets error to a text naming every place tried and what each said, or
// the functions a library lacks. loadedFrom, when given, receives where the library was found.
// The library stays loaded until the process ends.
bool LoadKorvexDrv(const QString& exeDir, TKorvexDrv& drv, QString& error, QString* loadedFrom = nullptr);

// Resolves every function of the table with lookup(name); names the ones it cannot find.
// Split out so the resolution rule can be tested without a shared library.
template <typename Lookup> QStringList ResolveKorvexDrv(TKorvexDrv& drv, Lookup lookup)
{
    QStringList missing;
#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    drv.Name = reinterpret_cast<Result(*) Params>(lookup(#Name));                                                      \
    if (!drv.Name)                                                                                                     \
        missing << QStringLiteral(#Name);
#include "KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    return missing;
}
