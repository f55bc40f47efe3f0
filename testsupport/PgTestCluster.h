// The throw-away PostgreSQL cluster of the store's tests (scripts/pg-cluster): the one CTest
// started for the run (KORVEX_PG_CLUSTER names its folder), else one of the process's own, stopped
// when the process ends. Each test takes a fresh database of its own.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TPgTestCluster {
public:
    // The cluster, started at the first call; Ready() false and Why() say when it could not be.
    static TPgTestCluster& Shared();

    bool Ready() const { return FReady; }
    const QString& Why() const { return FWhy; }
    // The socket folder the server listens in.
    const QString& Host() const { return FHost; }
    // A connection string to the database name as the role korvex (its password in the cluster's
    // password file, which PGPASSFILE names).
    QString Conninfo(const QString& database) const;
    // A new, empty database owned by korvex; empty and why on failure.
    QString NewDatabase(QString& why) const;
    // Runs SQL as the superuser in database; false and why on failure.
    bool Admin(const QString& database, const QString& sql, QString& why) const;

    ~TPgTestCluster();
    TPgTestCluster(const TPgTestCluster&) = delete;
    TPgTestCluster& operator=(const TPgTestCluster&) = delete;

private:
    TPgTestCluster();
    bool FReady = false;
    bool FOwn = false; // started by this process, stopped by it
    QString FDir;
    QString FHost;
    QString FPort;
    QString FWhy;
};

// A cluster of one test's own, in a temporary folder, that the test may pause (the server stopped
// on its data) and resume; the shared one serves other tests at the same time. Stopped and removed
// with the object. Its database korvex is empty: the test makes the schema.
class TPgOwnCluster {
public:
    TPgOwnCluster() = default;
    ~TPgOwnCluster();
    TPgOwnCluster(const TPgOwnCluster&) = delete;
    TPgOwnCluster& operator=(const TPgOwnCluster&) = delete;

    // Starts the server; false and why when it cannot.
    bool Start(QString& why);
    // scripts/pg-cluster's pause or resume (or another of its actions) on this cluster.
    bool Run(const QString& action, QString& why);
    // The database korvex as the role korvex, its password in the cluster's password file.
    const QString& Conninfo() const { return FConninfo; }

private:
    QTemporaryDir FDir;
    QString FConninfo;
    bool FStarted = false;
};
