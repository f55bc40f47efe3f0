/*
 * Starts, describes and stops PostgreSQL servers for tests by running the scripts/pg-cluster
 * program and reading the env file it leaves in the cluster's folder. The shared cluster is set up
 * once in its constructor, which reports failure through FReady and FWhy, so callers check Ready()
 * before using it. New databases on it are made through psql as the administrator but belong to
 * the role korvex, which the connection strings name. TPgOwnCluster follows the same path with a
 * temporary folder and a life of its own.
 */
#include "PgTestCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Quotes a value for a connection string. Backslashes are doubled first; the other way round,
// those put before quotes would be doubled too. For example, a\b'c becomes 'a\\b\'c'.
QString Quoted(const QString& value)
{
    return u'\'' + QString(value).replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")) + u'\'';
}

bool RunScript(const QString& action, const QString& dir, QString& why)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KORVEX_SOURCE_DIR "/scripts/pg-cluster"), {action, dir});
    // Allows the script three minutes. The wait also fails when the script could not be started,
    // and the merged channels bring its error output into why.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why = QStringLiteral("scripts/pg-cluster %1 failed: %2").arg(action, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

} // namespace

TPgTestCluster& TPgTestCluster::Shared()
{
    static TPgTestCluster cluster;
    return cluster;
}

TPgTestCluster::TPgTestCluster()
{
    FDir = qEnvironmentVariable("KORVEX_PG_CLUSTER");
    // A named folder without an env file counts as no cluster, and the process then starts its
    // own.
    if (FDir.isEmpty() || !QFile::exists(FDir + QStringLiteral("/env"))) {
        FDir = QDir::tempPath() + QStringLiteral("/korvex-pg-test-") + QUuid::createUuid().toString(QUuid::Id128);
        // Set before the start is tried, so the destructor also stops and removes a cluster whose
        // start failed halfway.
        FOwn = true;
        if (!RunScript(QStringLiteral("start"), FDir, FWhy))
            return;
    }
    QFile env(FDir + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly)) {
        FWhy = QStringLiteral("no cluster in %1: %2").arg(FDir, env.errorString());
        return;
    }
    for (const QByteArray& line : env.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QStringLiteral("PGHOST=")))
            FHost = text.mid(7);
        else if (text.startsWith(QStringLiteral("PGPORT=")))
            FPort = text.mid(7);
    }
    // Set for the whole process: connections made here and the psql children of Admin() find the
    // password through it.
    qputenv("PGPASSFILE", QFile::encodeName(FDir + QStringLiteral("/pgpass")));
    FReady = !FHost.isEmpty();
    if (!FReady)
        FWhy = QStringLiteral("%1/env names no PGHOST").arg(FDir);
}

TPgTestCluster::~TPgTestCluster()
{
    if (FOwn) {
        QString why;
        RunScript(QStringLiteral("stop"), FDir, why);
        QDir(FDir).removeRecursively();
    }
}

QString TPgTestCluster::Conninfo(const QString& database) const
{
    return QStringLiteral("host=%1 port=%2 user=korvex dbname=%3").arg(Quoted(FHost), FPort, Quoted(database));
}

bool TPgTestCluster::Admin(const QString& database, const QString& sql, QString& why) const
{
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), FHost);
    environment.insert(QStringLiteral("PGPORT"), FPort);
    environment.insert(QStringLiteral("PGUSER"), QStringLiteral("korvex_admin"));
    psql.setProcessEnvironment(environment);
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"), database});
    psql.write(sql.toUtf8());
    // psql reads the SQL from its standard input and ends only at end of file, so the channel must
    // be closed before the wait. ON_ERROR_STOP turns a failed statement into a nonzero exit code.
    psql.closeWriteChannel();
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        why = QString::fromLocal8Bit(psql.readAll());
        return false;
    }
    return true;
}

QString TPgTestCluster::NewDatabase(QString& why) const
{
    // Id128 gives 32 hex digits without dashes, so the name can stand unquoted in the SQL.
    const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
    if (!Admin(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 OWNER korvex;").arg(name), why))
        return {};
    return name;
}

bool TPgOwnCluster::Start(QString& why)
{
    if (!FDir.isValid()) {
        why = QStringLiteral("no temporary folder: %1").arg(FDir.errorString());
        return false;
    }
    if (!RunScript(QStringLiteral("start"), FDir.path(), why))
        return false;
    FStarted = true;
    QFile env(FDir.filePath(QStringLiteral("env")));
    if (!env.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no cluster in %1: %2").arg(FDir.path(), env.errorString());
        return false;
    }
    QString host;
    for (const QByteArray& line : env.readAll().split('\n'))
        if (line.startsWith("PGHOST="))
            host = QString::fromUtf8(line.mid(7));
    // The password file is named in the string itself, leaving the process-wide PGPASSFILE to the
    // shared cluster.
    FConninfo = QStringLiteral("host=%1 port=5432 user=korvex dbname=korvex passfile=%2")
                    .arg(Quoted(host), Quoted(FDir.filePath(QStringLiteral("pgpass"))));
    return true;
}

bool TPgOwnCluster::Run(const QString& action, QString& why)
{
    return RunScript(action, FDir.path(), why);
}

TPgOwnCluster::~TPgOwnCluster()
{
    QString why;
    // FDir removes its folder only after this body has run, so the server is stopped while its
    // data still exists.
    if (FStarted)
        RunScript(QStringLiteral("stop"), FDir.path(), why);
}
