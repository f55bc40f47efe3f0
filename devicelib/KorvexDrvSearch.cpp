/*
 * Turns the override and the program folder into a list of places, opens them one after another
 * with the opener it is given, and fills the function table from the first that opens. Only
 * OpenLibrary touches real files, so the search runs just as well on fakes. The table is written
 * only after a library has opened, and then ends up complete or all null.
 */
#include "KorvexDrvSearch.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

QString KorvexDrvFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("KorvexDrv.dll");
#elif defined(Q_OS_DARWIN)
    return QStringLiteral("libKorvexDrv.dylib");
#else
    return QStringLiteral("libKorvexDrv.so");
#endif
}

QList<TKorvexDrvPlace> KorvexDrvPlaces(const QString& overrideFile, const QString& exeDir)
{
    // A variable set to nothing counts as unset, so the normal two places are searched.
    if (!overrideFile.isEmpty())
        return {{QString::fromLatin1(KorvexDrvOverrideVariable), overrideFile}};
    return {
        {QStringLiteral("beside the program"), QDir(exeDir).filePath(KorvexDrvFileName())},
        // A bare name: the system's own search, where a maker's installer puts the library. Never
        // the working folder.
        {QStringLiteral("the system's library search"), KorvexDrvFileName()},
    };
}

TSymbolLookup OpenLibrary(const QString& fileName, QString& error)
{
    // The loader's own words for a missing file are long and repeat the path; this is the usual case.
    if (QDir::isAbsolutePath(fileName) && !QFileInfo::exists(fileName)) {
        error = QStringLiteral("no such file");
        return {};
    }
    // Never unloaded (the destructor leaves the library loaded), so the lookup stays valid.
    auto library = std::make_shared<QLibrary>(fileName);
    if (!library->load()) {
        error = library->errorString();
        return {};
    }
    // The lookup holds a share of the QLibrary object, which therefore lives as long as any copy
    // of the lookup.
    return [library](const char* name) { return reinterpret_cast<void*>(library->resolve(name)); };
}

namespace {

QString Line(const TKorvexDrvPlace& place)
{
    return QStringLiteral("%1 (%2)").arg(place.Where, place.FileName);
}

} // namespace

bool FindKorvexDrv(const QList<TKorvexDrvPlace>& places, const TLibraryOpener& open, TKorvexDrv& drv, QString& error,
                   QString* loadedFrom)
{
    QStringList tried;
    for (const TKorvexDrvPlace& place : places) {
        QString said;
        const TSymbolLookup lookup = open(place.FileName, said);
        if (!lookup) {
            tried << QStringLiteral("%1: %2").arg(Line(place), said);
            continue;
        }
        const QStringList missing = ResolveKorvexDrv(drv, lookup);
        if (!missing.isEmpty()) {
            error = QStringLiteral("The board library KorvexDrv found %1 lacks these functions:\n%2")
                        .arg(Line(place), missing.join(QStringLiteral(", ")));
            // The functions that were found are already bound by now; clearing them keeps a caller
            // from using half a table.
            drv = {};
            return false;
        }
        if (loadedFrom)
            *loadedFrom = Line(place);
        return true;
    }
    // The label is compared as well as the count, since the hint is only true for the override.
    const bool overridden = places.size() == 1 && places.front().Where == QLatin1String(KorvexDrvOverrideVariable);
    const QString hint = overridden ? QStringLiteral("While %1 is set, the station looks nowhere else.")
                                    : QStringLiteral("To use a library kept elsewhere, set %1 to its file.");
    // Both texts go in with one arg call, so a "%1" inside a path or a loader message is not taken
    // for a placeholder.
    error = QStringLiteral("The board library KorvexDrv could not be loaded. The station looked here, in this "
                           "order:\n\n%1\n\n%2")
                .arg(tried.join(u'\n'), hint.arg(QLatin1String(KorvexDrvOverrideVariable)));
    return false;
}
