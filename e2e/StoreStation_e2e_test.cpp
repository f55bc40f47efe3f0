// Stations sending their records to the line's store, against a real server: four station
// processes testing at once into one database, the program started while the server is down, and
// a store it cannot use (a wrong password, a missing database) while testing goes on. The window's
// line about records that wait, on the station's real windows.
#include "StationOnSim.h"

#include "app/MainUnit.h"
#include "app/PanelTable.h"
#include "records/ResultsRecord.h"
#include "station/NumberFormats.h"
#include "store/StoreSchema.h"
#include "store/StoreSender.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/PgTestCluster.h"
#include "testsupport/ProbedStation.h"
#include "testsupport/RecordFiles.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A hang check, never a measure of speed.
constexpr int HangMs = 300000;

// What a results folder holds: «run id station lastUpdate verdict» of each record.
QStringList FolderSessions(const QString& dir)
{
    QStringList sessions;
    for (const QString& file : FilesUnder(dir)) {
        const QJsonObject r = ReadRecord(dir + u'/' + file);
        sessions << QStringList{r[u"runId"].toString(), r[u"station"].toObject()[u"hostName"].toString(),
                                r[u"lastUpdate"].toString(), r[u"verdict"].toString()}
                        .join(u' ');
    }
    sessions.sort();
    return sessions;
}

// The same from the store, of one station or (none named) of all; a failure when it cannot be asked.
QStringList StoreSessions(const QString& conninfo, const QString& station = {})
{
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    if (!connection.Open(conninfo, fault, why)) {
        ADD_FAILURE() << why.toStdString();
        return {};
    }
    const TPgResult result = connection.Exec(
        "SELECT run_id::text || ' ' || station_host || ' ' || (record->>'lastUpdate') || ' ' || verdict "
        "FROM board_session WHERE $1::text IS NULL OR station_host = $1",
        {station});
    EXPECT_TRUE(result.Ok()) << result.Message().toStdString();
    QStringList rows;
    for (int row = 0; row < result.Rows(); ++row)
        rows << result.Text(row, 0);
    rows.sort();
    return rows;
}

testing::AssertionResult InitSchema(const QString& conninfo)
{
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    if (!connection.Open(conninfo, fault, why) || !InitStoreSchema(connection, why, fault))
        return testing::AssertionFailure() << why.toStdString();
    return testing::AssertionSuccess();
}

// A database of the shared cluster with the schema made; its connection string.
QString NewStore()
{
    const TPgTestCluster& cluster = TPgTestCluster::Shared();
    if (!cluster.Ready()) {
        ADD_FAILURE() << cluster.Why().toStdString();
        return {};
    }
    QString why;
    const QString database = cluster.NewDatabase(why);
    if (database.isEmpty()) {
        ADD_FAILURE() << why.toStdString();
        return {};
    }
    const QString conninfo = cluster.Conninfo(database);
    EXPECT_TRUE(InitSchema(conninfo));
    return conninfo;
}

// A cluster of the test's own, schema made, that it may stop and start again (the shared one
// serves other tests at the same time).
class TDownCluster {
public:
    testing::AssertionResult Start()
    {
        QString why;
        if (!FCluster.Start(why))
            return testing::AssertionFailure() << why.toStdString();
        return InitSchema(FCluster.Conninfo());
    }
    testing::AssertionResult Run(const char* action)
    {
        QString why;
        if (!FCluster.Run(QLatin1String(action), why))
            return testing::AssertionFailure() << why.toStdString();
        return testing::AssertionSuccess();
    }
    const QString& Conninfo() const { return FCluster.Conninfo(); }

private:
    TPgOwnCluster FCluster;
};

// Polls until done() holds, the event loop running; a hang check only.
bool WaitUntil(const std::function<bool()>& done)
{
    return PumpUntil(done, std::chrono::milliseconds(HangMs));
}

// ---- Four stations at once: each a process of its own ----

// One station of the line, run by its test below as a process of its own: Test All on sim-64 with
// the operator at the bench, then a second session on sim-16, each record sent to the store; it
// ends once the store holds them all. Disabled in the suite; the line's test starts it.
TEST(StoreStationChild, DISABLED_TestsIntoTheStore)
{
    const QString dir = qEnvironmentVariable("KORVEX_CHILD_RESULTS");
    const QString db = qEnvironmentVariable("KORVEX_CHILD_DB");
    const QString name = qEnvironmentVariable("KORVEX_CHILD_STATION");
    ASSERT_FALSE(dir.isEmpty() || db.isEmpty() || name.isEmpty()) << "started by the line's test only";
    qputenv("KORVEXSIM_SCAN_DELAY_MS", "0");
    DecimalSeparator = QLatin1Char('.');
    StationOnSim station;
    KeepResultsRecord(station.Windows, dir, QStringLiteral("libKorvexDrv.so"), name);
    SendRecordsToStore(station.Windows, dir, db);
    ASSERT_TRUE(station.Connect(QStringLiteral("sim-64"), false));
    EXPECT_FALSE(station.TestAll(BenchFor(QStringLiteral("sim-64")))->TimedOut);
    Controls(*station.Form).DisconnectButton->click();
    ASSERT_TRUE(station.Connect(QStringLiteral("sim-16"), false));
    EXPECT_FALSE(station.TestOne(CalibrationVoltages, BenchFor(QStringLiteral("sim-16")))->TimedOut);
    Controls(*station.Form).DisconnectButton->click();
    EXPECT_TRUE(WaitUntil([&station] { return station.Windows.Sender->Waiting() == 0; }));
    CloseStore(station.Windows);
}

// Four stations testing at once into one database: the store holds exactly each station's
// sessions in their last state, none overwritten by another's, and the one board (its serial)
// tested on every station shows a session of each.
TEST(StoreStations, FourTestingAtOnceKeepEachOthersSessions)
{
    const QString conninfo = NewStore();
    ASSERT_FALSE(conninfo.isEmpty());
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QStringList names{QStringLiteral("line3-bench1"), QStringLiteral("line3-bench2"),
                            QStringLiteral("line3-bench3"), QStringLiteral("line3-bench4")};
    std::vector<std::unique_ptr<QProcess>> stations;
    for (const QString& name : names) {
        auto station = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORVEX_CHILD_RESULTS"), temp.filePath(name));
        env.insert(QStringLiteral("KORVEX_CHILD_DB"), conninfo);
        env.insert(QStringLiteral("KORVEX_CHILD_STATION"), name);
        station->setProcessEnvironment(env);
        station->setProcessChannelMode(QProcess::MergedChannels);
        station->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=StoreStationChild.DISABLED_TestsIntoTheStore"),
                        QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(station->waitForStarted(10000)) << station->errorString().toStdString();
        stations.push_back(std::move(station));
    }
    // One bound for all four: on a loaded machine (a sanitizer build, two cores) they share it.
    const QDeadlineTimer hang(std::chrono::seconds(840));
    for (size_t i = 0; i < stations.size(); ++i) {
        QProcess& station = *stations[i];
        EXPECT_TRUE(station.waitForFinished(int(std::max<qint64>(1, hang.remainingTime()))))
            << names[int(i)].toStdString();
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 0) << names[int(i)].toStdString() << ":\n" << station.readAll().toStdString();
    }

    QStringList all;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QStringList folder = FolderSessions(temp.filePath(name));
        EXPECT_EQ(folder.size(), 2);
        for (const QString& session : folder)
            EXPECT_EQ(session.section(u' ', 1, 1), name) << "the record names its station";
        EXPECT_EQ(StoreSessions(conninfo, name), folder);
        all << folder;
    }
    all.sort();
    EXPECT_EQ(StoreSessions(conninfo), all) << "nothing more in the store";

    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    ASSERT_TRUE(connection.Open(conninfo, fault, why)) << why.toStdString();
    const TPgResult board = connection.Exec(
        "SELECT count(*), count(DISTINCT station_host) FROM board_session WHERE serial = $1 AND board_host = 'sim-64'",
        {Serial});
    ASSERT_TRUE(board.Ok()) << board.Message().toStdString();
    EXPECT_EQ(board.Text(0, 0), QStringLiteral("4"));
    EXPECT_EQ(board.Text(0, 1), QStringLiteral("4"));
}

// ---- The station program ----

// The program itself with the store's options, its probe (preloaded) connecting to sim-64 and
// pressing one panel's Test.
class StoreStationProgram : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        // Not the operator's own state folder, whatever the run's environment.
        Environment.insert(QStringLiteral("XDG_STATE_HOME"), Temp.filePath(QStringLiteral("state")));
    }

    testing::AssertionResult Start(const QStringList& arguments)
    {
        return Probed.Start(QStringLiteral(KORVEX_STATION), QStringLiteral(KORVEX_PROBE), arguments,
                            QStringLiteral("CalibrationVoltages"), Environment);
    }

    testing::AssertionResult Says(const QByteArray& line) { return Probed.Says(line); }

    // SIGTERM, the operator's close: the program ends after the store's short bound at most.
    testing::AssertionResult Ends()
    {
        if (testing::AssertionResult ended = Probed.Ends(SIGTERM); !ended)
            return ended;
        Output += Station.readAll();
        if (Station.exitStatus() != QProcess::NormalExit || Station.exitCode() != 0)
            return testing::AssertionFailure() << "ended with " << Station.exitCode() << ":\n" << Output.toStdString();
        return testing::AssertionSuccess();
    }

    QTemporaryDir Temp;
    QString Dir = Temp.path() + QStringLiteral("/results");
    QProcessEnvironment Environment;
    TProbedStation Probed;
    QProcess& Station = Probed.Process;
    QByteArray& Output = Probed.Output;
};

// The server down when the station starts: it says so, tests, and once the server is up the
// record arrives; the session's last state, committed at the close, goes within the close's bound.
TEST_F(StoreStationProgram, ServerDownAtTheStartThenUpTheRecordsArrive)
{
    TDownCluster cluster;
    ASSERT_TRUE(cluster.Start());
    ASSERT_TRUE(cluster.Run("pause"));
    ASSERT_TRUE(Start({QStringLiteral("--results"), Dir, QStringLiteral("--results-db"), cluster.Conninfo(),
                       QStringLiteral("--station"), QStringLiteral("line3-bench7")}));
    ASSERT_TRUE(Says("probe: ended: PASS"));
    ASSERT_TRUE(Says("korvextest: records not sent to the results database, unreachable: "));
    ASSERT_TRUE(cluster.Run("resume"));
    ASSERT_TRUE(Says("korvextest: the results database takes records again"));
    EXPECT_TRUE(WaitUntil([&] { return StoreSessions(cluster.Conninfo()).size() == 1; }));
    ASSERT_TRUE(Ends());
    const QStringList folder = FolderSessions(Dir);
    ASSERT_EQ(folder.size(), 1);
    EXPECT_EQ(folder.front().section(u' ', 1, 1), QStringLiteral("line3-bench7"));
    EXPECT_EQ(StoreSessions(cluster.Conninfo()), folder) << "the closed session's state, not an earlier one";
}

struct TUnusableCase {
    const char* Name;
    const char* Database;      // the database the connection string names
    const char* WrongPassword; // a password file with this password for korvex, else the cluster's
    const char* Fault;         // the fault's word on stderr
};

void PrintTo(const TUnusableCase& c, std::ostream* os)
{
    *os << c.Name;
}

class UnusableStore : public StoreStationProgram, public testing::WithParamInterface<TUnusableCase> { };

// A store the station cannot use: one clear line, testing goes on, the record waits in the
// folder (here the state folder, no --results given, named at the start).
TEST_P(UnusableStore, SaysWhyOnceAndTestingGoesOn)
{
    const TUnusableCase& c = GetParam();
    const TPgTestCluster& cluster = TPgTestCluster::Shared();
    ASSERT_TRUE(cluster.Ready()) << cluster.Why().toStdString();
    QString why;
    QString database = QLatin1String(c.Database);
    if (database.isEmpty()) {
        database = cluster.NewDatabase(why);
        ASSERT_FALSE(database.isEmpty()) << why.toStdString();
        ASSERT_TRUE(InitSchema(cluster.Conninfo(database)));
    }
    if (c.WrongPassword) {
        QFile passfile(Temp.filePath(QStringLiteral("pgpass")));
        ASSERT_TRUE(passfile.open(QIODevice::WriteOnly));
        passfile.write(QByteArray("*:*:*:korvex:") + c.WrongPassword + '\n');
        passfile.close();
        ASSERT_TRUE(passfile.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        Environment.insert(QStringLiteral("PGPASSFILE"), passfile.fileName());
    }
    const QString state = Temp.filePath(QStringLiteral("state/korvextest/results"));
    ASSERT_TRUE(Start({QStringLiteral("--results-db"), cluster.Conninfo(database)}));
    ASSERT_TRUE(Says("korvextest: records kept in " + QFile::encodeName(state)));
    ASSERT_TRUE(Says("probe: ended: PASS"));
    ASSERT_TRUE(Says(QByteArray("korvextest: records not sent to the results database, ") + c.Fault + ": "));
    ASSERT_TRUE(Ends());
    EXPECT_EQ(Output.count("korvextest: records not sent to the results database"), 1) << Output.toStdString();
    EXPECT_EQ(FolderSessions(state).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnusableStore,
                         testing::Values(TUnusableCase{"WrongPassword", "", "not-the-password", "authentication"},
                                         TUnusableCase{"MissingDatabase", "no_such_database", nullptr, "refused"}),
                         [](const testing::TestParamInfo<TUnusableCase>& info) {
                             return std::string(info.param.Name);
                         });

// ---- The window's line ----

// The geometry of every named control of the window.
std::map<QString, QRect> Geometries(QWidget* form)
{
    std::map<QString, QRect> geometries;
    for (QWidget* child : form->findChildren<QWidget*>())
        if (!child->objectName().isEmpty())
            geometries[child->objectName()] = child->geometry();
    return geometries;
}

// Records that wait past the threshold put their count in the caption (no box, no control moved);
// once the store takes them the line goes.
TEST(StoreBacklogOnTheWindow, CountShownWhileRecordsWaitAndGoneWhenTheyArrive)
{
    TDownCluster cluster;
    ASSERT_TRUE(cluster.Start());
    ASSERT_TRUE(cluster.Run("pause"));
    qputenv("KORVEXSIM_SCAN_DELAY_MS", "0");
    DecimalSeparator = QLatin1Char('.');
    QTemporaryDir temp;
    StationOnSim station;
    const QString dir = temp.filePath(QStringLiteral("results"));
    KeepResultsRecord(station.Windows, dir, QStringLiteral("libKorvexDrv.so"));
    // The threshold short, so that the test need not wait a minute.
    SendRecordsToStore(station.Windows, dir, cluster.Conninfo(), 300ms);
    ASSERT_TRUE(station.Connect(QStringLiteral("sim-64"), false));
    const std::map<QString, QRect> before = Geometries(station.Form);
    const QString connected = station.Form->windowTitle();
    EXPECT_FALSE(station.TestOne(CalibrationVoltages, BenchFor(QStringLiteral("sim-64")))->TimedOut);
    ASSERT_TRUE(WaitUntil([&station] {
        return station.Form->windowTitle().startsWith(QStringLiteral("1 record not yet in the database - "));
    })) << station.Form->windowTitle().toStdString();
    EXPECT_EQ(station.Form->windowTitle(), QStringLiteral("1 record not yet in the database - ") + connected);
    EXPECT_EQ(Geometries(station.Form), before);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isModal() && window->isVisible()) << window->objectName().toStdString();

    ASSERT_TRUE(cluster.Run("resume"));
    EXPECT_TRUE(WaitUntil([&station, &connected] { return station.Form->windowTitle() == connected; }))
        << station.Form->windowTitle().toStdString();
    EXPECT_EQ(station.Windows.Sender->Waiting(), 0);
}

} // namespace
