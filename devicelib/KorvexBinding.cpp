/*
 * Names and loading both rest on the one function table; the override variable is read afresh at
 * each load, and the search does the rest.
 */
#include "KorvexBinding.h"

#include "KorvexDrvSearch.h"

QStringList KorvexFunctionNames()
{
    QStringList names;
#define KORVEX_FUNCTION(Name, Result, Params, Args) names << QStringLiteral(#Name);
#include "KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    return names;
}

bool LoadKorvexDrv(const QString& exeDir, TKorvexDrv& drv, QString& error, QString* loadedFrom)
{
    const QList<TKorvexDrvPlace> places = KorvexDrvPlaces(qEnvironmentVariable(KorvexDrvOverrideVariable), exeDir);
    return FindKorvexDrv(places, OpenLibrary, drv, error, loadedFrom);
}
