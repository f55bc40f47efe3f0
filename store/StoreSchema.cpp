/*
 * Compares the schema version a database holds with the newest SQL file built into the program,
 * and brings an older database up to it. InitStoreSchema does the work in a single transaction
 * under an advisory lock: it reads the version, runs each newer file and records its number, so a
 * failure leaves the database as it was. CheckStoreSchema changes nothing and accepts only an
 * equal version. Both rely on DatabaseVersion, which fills in the fault and the reason itself when
 * it returns -1.
 */
#include "StoreSchema.h"

#include <QDir>
#include <QFile>

#include <map>

namespace {

// The built-in SQL files by version: «001-initial.sql» is version 1.
std::map<int, QByteArray> SchemaFiles()
{
    // Keyed by number, so the files are applied in numeric order. Each file needs a number of its
    // own, from 1 up: a second file with the same number would replace the first, and a prefix
    // that is no number counts as 0, which is never applied.
    std::map<int, QByteArray> files;
    const QDir dir(QStringLiteral(":/korvextest/sql"));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files[name.section(u'-', 0, 0).toInt()] = file.readAll();
    }
    return files;
}

const char* const VersionTable = "CREATE TABLE IF NOT EXISTS korvex_schema ("
                                 " version integer PRIMARY KEY,"
                                 " applied timestamptz NOT NULL DEFAULT now())";

// The version the database holds: 0 for none, -1 when it cannot be read.
int DatabaseVersion(TStoreConnection& connection, QString& why, TStoreFault& fault)
{
    // to_regclass gives NULL for a missing table where a plain SELECT would raise an error, and an
    // error would abort the transaction InitStoreSchema has open.
    const TPgResult result = connection.Exec("SELECT to_regclass('korvex_schema') IS NOT NULL");
    if (!result.Ok()) {
        fault = connection.FaultOf(result);
        why = result.Message();
        return -1;
    }
    if (result.Text(0, 0) != u"t")
        return 0;
    // An empty table, as InitStoreSchema has just made it in a new database, has a NULL maximum;
    // coalesce turns that into 0.
    const TPgResult version = connection.Exec("SELECT coalesce(max(version), 0) FROM korvex_schema");
    if (!version.Ok()) {
        fault = connection.FaultOf(version);
        why = version.Message();
        return -1;
    }
    return version.Text(0, 0).toInt();
}

} // namespace

int StoreSchemaVersion()
{
    const std::map<int, QByteArray> files = SchemaFiles();
    return files.empty() ? 0 : files.rbegin()->first;
}

bool InitStoreSchema(TStoreConnection& connection, QString& what, TStoreFault& fault)
{
    const auto failed = [&](const TPgResult& result) {
        fault = connection.FaultOf(result);
        what = result.Message();
        connection.Exec("ROLLBACK");
        return false;
    };
    TPgResult result = connection.Exec("BEGIN");
    if (!result.Ok())
        return failed(result);
    // Two db-inits at once: the second waits and then finds the work done.
    result = connection.Exec("SELECT pg_advisory_xact_lock(hashtext('korvex_schema'))");
    if (!result.Ok())
        return failed(result);
    result = connection.Exec(VersionTable);
    if (!result.Ok())
        return failed(result);
    // Read only once the lock is held; a version read earlier could be out of date by the time
    // another db-init commits.
    const int had = DatabaseVersion(connection, what, fault);
    if (had < 0) {
        connection.Exec("ROLLBACK");
        return false;
    }
    const int version = StoreSchemaVersion();
    if (had > version) {
        fault = TStoreFault::Schema;
        what = QStringLiteral("the database holds schema version %1, newer than this program's %2: left as it is")
                   .arg(had)
                   .arg(version);
        connection.Exec("ROLLBACK");
        return false;
    }
    // With version 1 in the database and files 1 to 3 built in, file 1 is passed over and 2 and 3
    // run in turn.
    for (const auto& [number, sql] : SchemaFiles()) {
        if (number <= had)
            continue;
        // A file must not commit by itself: that would end the transaction, release the lock and
        // leave a half-done upgrade that no ROLLBACK undoes.
        result = connection.ExecScript(sql);
        if (!result.Ok())
            return failed(result);
        result = connection.Exec("INSERT INTO korvex_schema (version) VALUES ($1)", {QString::number(number)});
        if (!result.Ok())
            return failed(result);
    }
    result = connection.Exec("COMMIT");
    if (!result.Ok())
        return failed(result);
    fault = TStoreFault::None;
    what = had == version ? QStringLiteral("schema version %1 already there, nothing changed").arg(version)
        : had == 0        ? QStringLiteral("schema version %1 created").arg(version)
                          : QStringLiteral("schema version %1 brought up to %2").arg(had).arg(version);
    return true;
}

bool CheckStoreSchema(TStoreConnection& connection, QString& why, TStoreFault& fault)
{
    const int had = DatabaseVersion(connection, why, fault);
    if (had < 0)
        return false;
    const int version = StoreSchemaVersion();
    // A newer database is refused just as an older one is; the reason below tells the two apart,
    // and only the older one is sent to db-init.
    if (had == version)
        return true;
    fault = TStoreFault::Schema;
    why = had == 0 ? QStringLiteral("the database holds no KorvexTest schema (korvextest-records db-init makes it)")
                   : QStringLiteral("the database holds schema version %1, this program version %2%3")
                         .arg(had)
                         .arg(version)
                         .arg(had < version ? QStringLiteral(" (korvextest-records db-init brings it up)")
                                            : QStringLiteral(" (a newer program wrote it)"));
    return false;
}
