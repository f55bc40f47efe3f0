// The station's sender against a real server that is down, comes up, or holds another schema:
// every record arrives once, in its newest state, and the caller never waits on the network.
#include "store/StoreSchema.h"
#include "store/StoreSender.h"
#include "testsupport/PgTestCluster.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordBuilder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Short waits between tries, so that a test sees several of them.
const TStoreSenderTiming Quick{20ms, 200ms};

// A hang check, never a measure of speed: far beyond what any of these waits needs.
constexpr int HangMs = 120000;

// A cluster of the test's own, which it may stop and start again (the shared one serves other
// tests at the same time), schema made.
class TDownCluster {
public:
    bool Start(QString& why)
    {
        if (!FCluster.Start(why))
            return false;
        TStoreConnection connection;
        TStoreFault fault = TStoreFault::None;
        return connection.Open(FCluster.Conninfo(), fault, why) && InitStoreSchema(connection, why, fault);
    }
    bool Pause(QString& why) { return FCluster.Run(QStringLiteral("pause"), why); }
    bool Resume(QString& why) { return FCluster.Run(QStringLiteral("resume"), why); }
    const QString& Conninfo() const { return FCluster.Conninfo(); }

private:
    TPgOwnCluster FCluster;
};

// The first column of each row, as text.
QStringList Query(const QString& conninfo, const char* sql)
{
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    EXPECT_TRUE(connection.Open(conninfo, fault, why)) << why.toStdString();
    const TPgResult result = connection.Exec(sql);
    EXPECT_TRUE(result.Ok()) << result.Message().toStdString();
    QStringList rows;
    for (int row = 0; row < result.Rows(); ++row)
        rows << result.Text(row, 0);
    return rows;
}

TBuiltRecord Session(int number, const QString& lastUpdate, const QString& verdict = QStringLiteral("PASS"))
{
    TBuiltRecord record;
    record.RunId = QStringLiteral("session-%1").arg(number);
    record.Start = QStringLiteral("2026-12-17T10:00:00.000Z");
    record.LastUpdate = lastUpdate;
    record.Verdict = verdict;
    record.Serial = QStringLiteral("SN%1").arg(number);
    record.Model = QStringLiteral("Korvex-O16-64");
    record.Tests = {{QStringLiteral("Barcode"), {{record.Start, verdict}}}};
    return record;
}

// As the station commits a record: the whole file, then the sender told.
QString Commit(const QString& dir, int number, const QString& lastUpdate,
               const QString& verdict = QStringLiteral("PASS"))
{
    const QString relative = QStringLiteral("2026-12-17/SN%1.json").arg(number);
    QDir().mkpath(dir + QStringLiteral("/2026-12-17"));
    QFile file(dir + u'/' + relative);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(BuiltRecordJson(Session(number, lastUpdate, verdict)));
    return relative;
}

bool WaitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer hang(HangMs);
    while (!done() && !hang.hasExpired()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    QCoreApplication::processEvents();
    return done();
}

// What the sender reports, as the window would see it.
struct TReports {
    explicit TReports(TStoreSender& sender)
    {
        QObject::connect(&sender, &TStoreSender::ReasonLine, [this](const QString& line) { Lines << line; });
        QObject::connect(&sender, &TStoreSender::BacklogChanged, [this](int waiting, qint64) { Waiting = waiting; });
    }
    QStringList Lines;
    int Waiting = -1;
};

const QString Early = QStringLiteral("2026-12-17T10:05:00.000Z");
const QString Late = QStringLiteral("2026-12-17T10:09:00.000Z");

class StoreSender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        QString why;
        ASSERT_TRUE(FCluster.Start(why)) << why.toStdString();
    }
    void Pause()
    {
        QString why;
        ASSERT_TRUE(FCluster.Pause(why)) << why.toStdString();
    }
    void Resume()
    {
        QString why;
        ASSERT_TRUE(FCluster.Resume(why)) << why.toStdString();
    }
    QString Dir() const { return FFolder.path(); }
    // Each session's serial, verdict and lastUpdate as the store holds them, and how many rows.
    QStringList Stored() const
    {
        return Query(FCluster.Conninfo(),
                     "SELECT serial || ' ' || verdict || ' ' || to_char(last_update, 'HH24:MI') "
                     "FROM board_session ORDER BY serial");
    }

    QTemporaryDir FFolder;
    TDownCluster FCluster;
};

// Down for a whole shift when the sender starts: hundreds of sessions, each written twice, the
// second state newer; then the server comes up and each arrives once, in its newest state. The
// reason is said once, not at each of the many retries, and once more when sending resumes.
TEST_F(StoreSender, ServerDownAtStartThenUpEveryRecordArrivesOnceNewest)
{
    Pause();
    TStoreSender sender(Dir(), FCluster.Conninfo(), Quick);
    TReports reports(sender);
    constexpr int sessions = 300;
    QStringList expected;
    for (int i = 0; i < sessions; ++i) {
        sender.RecordWritten(Commit(Dir(), i, Early, QStringLiteral("FAIL")));
        sender.RecordWritten(Dir() + u'/' + Commit(Dir(), i, Late)); // the absolute path serves too
        expected << QStringLiteral("SN%1 PASS 10:09").arg(i);
    }
    expected.sort();
    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == sessions && !reports.Lines.isEmpty(); }));
    std::this_thread::sleep_for(500ms); // several retries, each failing the same way
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.Lines.size(), 1) << reports.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(reports.Lines[0].contains(QLatin1String("unreachable"))) << reports.Lines[0].toStdString();
    EXPECT_EQ(sender.Waiting(), sessions);

    Resume();
    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0; }));
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(reports.Lines.size(), 2) << reports.Lines.join(u'\n').toStdString();
    EXPECT_EQ(sender.OldestWaitMs(), 0);
}

// A new sender on the folder the last one left: what the store lacks, or holds in an older
// state, goes; what it holds already stays as it is. Nothing is kept but the folder.
TEST_F(StoreSender, ANewSenderSendsWhatTheLastOneLeft)
{
    {
        TStoreSender sender(Dir(), FCluster.Conninfo(), Quick);
        TReports reports(sender);
        sender.RecordWritten(Commit(Dir(), 1, Late));
        sender.RecordWritten(Commit(Dir(), 2, Early, QStringLiteral("FAIL")));
        ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0; }));
        Pause();
        sender.RecordWritten(Commit(Dir(), 2, Late)); // newer than the store's
        sender.RecordWritten(Commit(Dir(), 3, Late)); // not in the store at all
        ASSERT_TRUE(WaitUntil([&] { return !reports.Lines.isEmpty(); }));
        // Closing while the server is down: the records stay in the folder.
        sender.Close(200ms);
        EXPECT_EQ(sender.Waiting(), 2);
    }
    Resume();
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("SN1 PASS 10:09"), QStringLiteral("SN2 FAIL 10:05")}));
    TStoreSender next(Dir(), FCluster.Conninfo(), Quick);
    TReports reports(next);
    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0 && Stored().size() == 3; }));
    EXPECT_EQ(Stored(),
              (QStringList{QStringLiteral("SN1 PASS 10:09"), QStringLiteral("SN2 PASS 10:09"),
                           QStringLiteral("SN3 PASS 10:09")}));
}

// Closed while the records wait out a long back-off, the server up again meanwhile: they are sent
// before the thread ends (the bound here is a hang check, far above what sending them takes).
TEST_F(StoreSender, CloseSendsWhatWaitsWithinItsBound)
{
    Pause();
    TStoreSender sender(Dir(), FCluster.Conninfo(), {1h, 1h});
    TReports reports(sender);
    ASSERT_TRUE(WaitUntil([&] { return !reports.Lines.isEmpty(); }));
    Resume();
    QStringList expected;
    for (int i = 0; i < 50; ++i) {
        sender.RecordWritten(Commit(Dir(), i, Late));
        expected << QStringLiteral("SN%1 PASS 10:09").arg(i);
    }
    expected.sort();
    sender.Close(std::chrono::milliseconds(HangMs));
    EXPECT_EQ(sender.Waiting(), 0);
    EXPECT_EQ(Stored(), expected);
}

// The server stopped while a record's transaction is open (its session row written, its tests
// not yet: a lock the test holds keeps the transaction there): the transaction is lost with the
// connection, and once the server is back the record arrives once, in its newest state, and the
// sender goes on with the next.
TEST_F(StoreSender, ServerStoppedMidTransactionTheRecordArrivesOnceAfter)
{
    TStoreSender sender(Dir(), FCluster.Conninfo(), Quick);
    TReports reports(sender);
    sender.RecordWritten(Commit(Dir(), 1, Early, QStringLiteral("FAIL")));
    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0; }));

    TStoreConnection holder;
    TStoreFault fault = TStoreFault::None;
    QString why;
    ASSERT_TRUE(holder.Open(FCluster.Conninfo(), fault, why)) << why.toStdString();
    ASSERT_TRUE(holder.Exec("BEGIN").Ok());
    ASSERT_TRUE(holder.Exec("LOCK TABLE session_test IN ACCESS EXCLUSIVE MODE").Ok());
    sender.RecordWritten(Commit(Dir(), 1, Late));
    ASSERT_TRUE(WaitUntil([&] {
        return Query(FCluster.Conninfo(),
                     "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                     "AND datname = current_database()")
            == QStringList{QStringLiteral("1")};
    }));
    Pause();
    Resume();

    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0; }));
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("SN1 PASS 10:09")});
    EXPECT_EQ(Query(FCluster.Conninfo(), "SELECT count(*) FROM session_test"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Query(FCluster.Conninfo(), "SELECT count(*) FROM test_attempt"), QStringList{QStringLiteral("1")});
    sender.RecordWritten(Commit(Dir(), 2, Late));
    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0 && Stored().size() == 2; }));
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("SN1 PASS 10:09"), QStringLiteral("SN2 PASS 10:09")}));
}

// The sender's connection dropped between two sessions (its server process ended, as a server's
// restart or an administrator does it): the next records still arrive, on a new connection.
TEST_F(StoreSender, ConnectionDroppedBetweenSessionsTheNextRecordsArrive)
{
    TStoreSender sender(Dir(), FCluster.Conninfo(), Quick);
    TReports reports(sender);
    for (int i = 0; i < 3; ++i)
        sender.RecordWritten(Commit(Dir(), i, Late));
    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0 && Stored().size() == 3; }));

    EXPECT_EQ(Query(FCluster.Conninfo(),
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                    "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                    "AND backend_type = 'client backend'"),
              QStringList{QStringLiteral("t")});
    QStringList expected;
    for (int i = 0; i < 6; ++i) {
        if (i >= 3)
            sender.RecordWritten(Commit(Dir(), i, Late));
        expected << QStringLiteral("SN%1 PASS 10:09").arg(i);
    }
    ASSERT_TRUE(WaitUntil([&] { return reports.Waiting == 0 && Stored().size() == 6; }));
    EXPECT_EQ(Stored(), expected);
}

// A server that takes the connection and never answers: neither making the sender, nor telling
// it, nor closing it waits for the connect timeout (30 s here); the record stays in the folder.
TEST(StoreSenderSilentServer, NeitherStartNorCloseWaitsForIt)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString conninfo = QStringLiteral("host=127.0.0.1 port=%1 user=korvex dbname=korvex connect_timeout=30")
                                 .arg(ntohs(address.sin_port));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const QDeadlineTimer connectTimeout(30000);
    {
        TStoreSender sender(folder.path(), conninfo, Quick);
        sender.RecordWritten(Commit(folder.path(), 1, Late));
        EXPECT_EQ(sender.Waiting(), 1);
        sender.Close(100ms);
        EXPECT_EQ(sender.Waiting(), 1);
    }
    EXPECT_FALSE(connectTimeout.hasExpired()) << "the caller waited for the silent server";
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("2026-12-17/SN1.json"))));
    ::close(listener);
}

// A database of another schema version: the sender says so once and sends nothing; the records
// wait in the folder.
TEST(StoreSenderSchema, AnotherVersionIsSaidAndNothingIsSent)
{
    const TPgTestCluster& cluster = TPgTestCluster::Shared();
    ASSERT_TRUE(cluster.Ready()) << cluster.Why().toStdString();
    QString why;
    const QString database = cluster.NewDatabase(why);
    ASSERT_FALSE(database.isEmpty()) << why.toStdString();
    const QString conninfo = cluster.Conninfo(database);
    {
        TStoreConnection connection;
        TStoreFault fault = TStoreFault::None;
        ASSERT_TRUE(connection.Open(conninfo, fault, why) && InitStoreSchema(connection, why, fault))
            << why.toStdString();
    }
    ASSERT_TRUE(cluster.Admin(
        database, QStringLiteral("INSERT INTO korvex_schema (version) VALUES (%1);").arg(StoreSchemaVersion() + 1),
        why))
        << why.toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TStoreSender sender(folder.path(), conninfo, Quick);
    TReports reports(sender);
    sender.RecordWritten(Commit(folder.path(), 1, Late));
    ASSERT_TRUE(WaitUntil([&] { return !reports.Lines.isEmpty(); }));
    std::this_thread::sleep_for(300ms); // several retries
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.Lines.size(), 1);
    EXPECT_TRUE(reports.Lines[0].contains(QLatin1String("schema"))) << reports.Lines[0].toStdString();
    EXPECT_EQ(sender.Waiting(), 1);
    EXPECT_EQ(Query(conninfo, "SELECT count(*) FROM board_session"), QStringList{QStringLiteral("0")});
}

} // namespace
