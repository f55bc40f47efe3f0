// Where the station looks for the board library, in order, and what each place said when none
// gave a complete library: the words a technician reads in the start-up error.
#pragma once

#include "KorvexBinding.h"

#include <QList>
#include <QString>

#include <functional>

// Names the one library file to load instead of searching: the simulated-boards menu entry starts
// the station on our simulator with it, and a technician tries another library with it.
inline constexpr char KorvexDrvOverrideVariable[] = "KORVEXDRV_LIBRARY";

struct TKorvexDrvPlace {
    QString Where;    // the place in the technician's words
    QString FileName; // what is opened: a path, or a bare file name for the system's search
};

// The library's file name on this platform: libKorvexDrv.so, KorvexDrv.dll, libKorvexDrv.dylib.
QString KorvexDrvFileName();

// The places in search order. When overrideFile is set it is the only one: a library the
// technician named is never silently replaced by another (the simulator for hardware, say).
// Otherwise beside the program (exeDir), then the system's library search.
QList<TKorvexDrvPlace> KorvexDrvPlaces(const QString& overrideFile, const QString& exeDir);

// Opens one library: returns its symbol lookup, or an empty function and what the system said.
using TSymbolLookup = std::function<void*(const char* name)>;
using TLibraryOpener = std::function<TSymbolLookup(const QString& fileName, QString& error)>;

// The real opener (QLibrary). A library it opens stays loaded until the process ends: the library
// may own threads, and the scan thread may still be inside it while the program winds down.
TSymbolLookup OpenLibrary(const QString& fileName, QString& error);

// Tries the places in order and binds the first library that opens. One that opens but lacks
// functions ends the search with an error naming them: a wrong library is reported, not passed
// over. When none opens, error names every place tried and what each said. loadedFrom, when
// given, receives the place's words and file of the library bound.
bool FindKorvexDrv(const QList<TKorvexDrvPlace>& places, const TLibraryOpener& open, TKorvexDrv& drv, QString& error,
                   QString* loadedFrom = nullptr);
