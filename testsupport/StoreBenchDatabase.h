// The store's benchmarks: an empty database of the benchmark's own, made anew with the store's
// schema on the cluster that PGHOST and PGPASSFILE name (scripts/bench starts a throw-away one).
#pragma once

#include "store/StoreCommand.h"
#include "store/StoreConnection.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

// The connection string of the database name (the benchmark's own word, never text from outside),
// made anew; empty, said on stderr, when it cannot be.
inline QString MakeBenchDatabase(const char* name)
{
    TStoreConnection admin;
    TStoreFault fault = TStoreFault::None;
    QString why;
    QString output;
    const QString conninfo = QStringLiteral("dbname=") + QLatin1String(name);
    if (admin.Open(QStringLiteral("dbname=korvex"), fault, why)) {
        admin.Exec(QByteArray("DROP DATABASE IF EXISTS ").append(name).constData());
        const TPgResult made = admin.Exec(QByteArray("CREATE DATABASE ").append(name).constData());
        why = made.Message();
        if (made.Ok() && StoreCommand({QStringLiteral("db-init"), conninfo}, output, why) == 0)
            return conninfo;
    }
    std::fprintf(stderr, "%s: %s\n", name, qPrintable(why));
    return {};
}
