#include "KorvexBinding.h"

#include <QDir>
#include <QLibrary>

QStringList KorvexFunctionNames()
{
    QStringList names;
#define KORVEX_FUNCTION(Name, Result, Params, Args) names << QStringLiteral(#Name);
#include "KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    return names;
}

bool LoadKorvexDrv(const QString& exeDir, TKorvexDrv& drv, QString& error)
{
    // Never unloaded: the library may own threads and the scan thread may still be inside it
    // while the program winds down.
    static QLibrary library;
    library.setFileName(QDir(exeDir).filePath(QStringLiteral("KorvexDrv")));
    if (!library.load()) {
        const QString besideError = library.errorString();
        library.setFileName(QStringLiteral("KorvexDrv"));
        if (!library.load()) {
            error = QStringLiteral("The board library KorvexDrv could not be loaded.\n\n%1\n%2")
                        .arg(besideError, library.errorString());
            return false;
        }
    }
    const QStringList missing = ResolveKorvexDrv(drv, [](const char* name) {
        return reinterpret_cast<void*>(library.resolve(name));
    });
    if (!missing.isEmpty()) {
        error = QStringLiteral("The board library %1 lacks these functions:\n%2")
                    .arg(library.fileName(), missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}
