// The store against a real server: the throw-away cluster of scripts/pg-cluster, a fresh database
// for each test.
#include "records/RecordSummary.h"
#include "store/StoreCommand.h"
#include "store/StoreConnection.h"
#include "testsupport/PgTestCluster.h"
#include "testsupport/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

struct TRec {
    QString File;
    QString Start;
    QString Serial;
    QString Verdict = QStringLiteral("PASS");
    QString LastUpdate = {};
    QString RunId = {}; // the same text, the same session; empty: the file's
    QString Host = QStringLiteral("sim-64");
    QString Station = QStringLiteral("bench-7");
    std::vector<QStringList> Attempts = {{QStringLiteral("PASS")}, {QStringLiteral("FAIL"), QStringLiteral("PASS")}};
    QString Line = QStringLiteral("Unip Gnd: Passed");
    bool Complete = true;
};

QJsonObject Record(const TRec& r)
{
    static const QStringList titles{QStringLiteral("Barcode"), QStringLiteral("DIO Pullup"),
                                    QStringLiteral("A/D SE Ground")};
    const QString last = r.LastUpdate.isEmpty() ? r.Start : r.LastUpdate;
    QJsonArray tests;
    for (size_t i = 0; i < r.Attempts.size(); ++i) {
        QJsonArray attempts;
        for (const QString& outcome : r.Attempts[i]) {
            const QJsonObject measurement{{QStringLiteral("name"), QStringLiteral("Ch 0 gnd")},
                                          {QStringLiteral("value"), outcome == u"PASS" ? 0.001 : 0.5},
                                          {QStringLiteral("unit"), QStringLiteral("V")},
                                          {QStringLiteral("low"), -0.01},
                                          {QStringLiteral("high"), QJsonValue()},
                                          {QStringLiteral("pass"), outcome == u"PASS"}};
            attempts.append(QJsonObject{{QStringLiteral("start"), r.Start},
                                        {QStringLiteral("end"), outcome == u"RUNNING" ? QJsonValue() : r.Start},
                                        {QStringLiteral("startedBy"), QStringLiteral("single")},
                                        {QStringLiteral("options"), QJsonObject{{QStringLiteral("halvecor"), false}}},
                                        {QStringLiteral("outcome"), outcome},
                                        {QStringLiteral("lines"), QJsonArray{r.Line}},
                                        {QStringLiteral("measurements"), QJsonArray{measurement}}});
        }
        const QString outcome = r.Attempts[i].isEmpty() ? QStringLiteral("NOT_RUN") : r.Attempts[i].last();
        tests.append(QJsonObject{{QStringLiteral("panel"), qint64(i)},
                                 {QStringLiteral("title"), titles[qsizetype(i)]},
                                 {QStringLiteral("outcome"), outcome},
                                 {QStringLiteral("attempts"), attempts}});
    }
    const auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    const QUuid runId = QUuid::createUuidV5(QUuid(), r.RunId.isEmpty() ? r.File : r.RunId);
    return QJsonObject{{QStringLiteral("schema"), QStringLiteral("korvextest-record")},
                       {QStringLiteral("schemaVersion"), 1},
                       {QStringLiteral("runId"), runId.toString(QUuid::WithoutBraces)},
                       {QStringLiteral("software"),
                        QJsonObject{{QStringLiteral("name"), QStringLiteral("korvextest")},
                                    {QStringLiteral("version"), QStringLiteral("0.1")}}},
                       {QStringLiteral("station"),
                        QJsonObject{{QStringLiteral("hostName"), r.Station},
                                    {QStringLiteral("login"), QStringLiteral("ada")},
                                    {QStringLiteral("library"), QStringLiteral("libKorvexDrv.so")}}},
                       {QStringLiteral("board"),
                        QJsonObject{{QStringLiteral("host"), r.Host},
                                    {QStringLiteral("profile"),
                                     QJsonObject{{QStringLiteral("channels"), 64},
                                                 {QStringLiteral("submux32"), false},
                                                 {QStringLiteral("differentialApplies"), true},
                                                 {QStringLiteral("hasDacs"), true},
                                                 {QStringLiteral("featuresUnread"), false}}},
                                    {QStringLiteral("serial"), orNull(r.Serial)},
                                    {QStringLiteral("model"), QStringLiteral("Korvex-O16-64")}}},
                       {QStringLiteral("start"), r.Start},
                       {QStringLiteral("lastUpdate"), last},
                       {QStringLiteral("end"), r.Complete ? QJsonValue(last) : QJsonValue()},
                       {QStringLiteral("complete"), r.Complete},
                       {QStringLiteral("verdict"), r.Verdict},
                       {QStringLiteral("tests"), tests},
                       {QStringLiteral("testAllRuns"), QJsonArray()},
                       {QStringLiteral("writeErrors"), QJsonArray()}};
}

void WriteRecords(const QString& dir, const std::vector<TRec>& records)
{
    for (const TRec& r : records) {
        const QString path = dir + u'/' + r.File;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(QJsonDocument(Record(r)).toJson());
    }
}

struct TRun {
    int Status;
    QString Output;
    QString Errors;
};

TRun Records(const QStringList& arguments)
{
    TRun run{};
    run.Status = IsStoreCommand(arguments) ? StoreCommand(arguments, run.Output, run.Errors)
                                           : RecordsCommand(arguments, run.Output, run.Errors);
    return run;
}

class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TPgTestCluster& cluster = TPgTestCluster::Shared();
        ASSERT_TRUE(cluster.Ready()) << cluster.Why().toStdString();
        QString why;
        FDatabase = cluster.NewDatabase(why);
        ASSERT_FALSE(FDatabase.isEmpty()) << why.toStdString();
        FConninfo = cluster.Conninfo(FDatabase);
        ASSERT_TRUE(FFolder.isValid());
    }

    void Init()
    {
        const TRun init = Records({QStringLiteral("db-init"), FConninfo});
        ASSERT_EQ(init.Status, 0) << init.Errors.toStdString();
    }

    TRun Push(const QString& dir) { return Records({QStringLiteral("push"), dir, QStringLiteral("--db"), FConninfo}); }

    // The first column of each row of sql, as text (null: "<null>").
    QStringList Query(const char* sql, const std::vector<QString>& parameters = {})
    {
        TStoreConnection connection;
        TStoreFault fault = TStoreFault::None;
        QString why;
        EXPECT_TRUE(connection.Open(FConninfo, fault, why)) << why.toStdString();
        const TPgResult result = connection.Exec(sql, parameters);
        EXPECT_TRUE(result.Ok()) << result.Message().toStdString();
        QStringList rows;
        for (int row = 0; row < result.Rows(); ++row)
            rows << (result.IsNull(row, 0) ? QStringLiteral("<null>") : result.Text(row, 0));
        return rows;
    }

    QString FDatabase;
    QString FConninfo;
    QTemporaryDir FFolder;
};

const std::vector<TRec> ThreeBoards{
    {QStringLiteral("2026-12-17/a.json"), QStringLiteral("2026-12-17T10:00:00.000Z"), QStringLiteral("SN1")},
    {QStringLiteral("2026-12-17/b.json"), QStringLiteral("2026-12-17T11:00:00.000Z"), QStringLiteral("SN2"),
     QStringLiteral("FAIL")},
    {QStringLiteral("2026-12-18/c.json"), QStringLiteral("2026-12-18T09:00:00.000Z"), {}},
};

TEST_F(Store, DbInitTwiceChangesNothingTheSecondTime)
{
    const TRun first = Records({QStringLiteral("db-init"), FConninfo});
    ASSERT_EQ(first.Status, 0) << first.Errors.toStdString();
    EXPECT_EQ(first.Errors, QStringLiteral("korvextest-records: schema version 1 created\n"));
    const QStringList tables
        = Query("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public'");
    const TRun second = Records({QStringLiteral("db-init"), FConninfo});
    EXPECT_EQ(second.Status, 0);
    EXPECT_EQ(second.Errors, QStringLiteral("korvextest-records: schema version 1 already there, nothing changed\n"));
    EXPECT_EQ(Query("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public'"),
              tables);
    EXPECT_EQ(Query("SELECT count(*) FROM korvex_schema"), QStringList{QStringLiteral("1")});
}

TEST_F(Store, PushTwiceKeepsOneRowPerSession)
{
    Init();
    WriteRecords(FFolder.path(), ThreeBoards);
    const TRun first = Push(FFolder.path());
    EXPECT_EQ(first.Status, 0) << first.Errors.toStdString();
    EXPECT_TRUE(first.Errors.contains(QStringLiteral("3 sent (3 new, 0 replacing an older state), 0 already there")))
        << first.Errors.toStdString();
    const TRun second = Push(FFolder.path());
    EXPECT_EQ(second.Status, 0) << second.Errors.toStdString();
    EXPECT_TRUE(second.Errors.contains(QStringLiteral("0 sent (0 new, 0 replacing an older state), 3 already there")))
        << second.Errors.toStdString();
    EXPECT_EQ(Query("SELECT count(*) FROM board_session"), QStringList{QStringLiteral("3")});
    // Two tests, three attempts, one measurement each, per session.
    EXPECT_EQ(Query("SELECT count(*) FROM session_test"), QStringList{QStringLiteral("6")});
    EXPECT_EQ(Query("SELECT count(*) FROM test_attempt"), QStringList{QStringLiteral("9")});
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("9")});
    EXPECT_EQ(Query("SELECT coalesce(serial, '<none>') || ' ' || verdict || ' ' || board_host || ' ' || "
                    "station_host || ' ' || source_file FROM board_session ORDER BY start_time"),
              (QStringList{QStringLiteral("SN1 PASS sim-64 bench-7 2026-12-17/a.json"),
                           QStringLiteral("SN2 FAIL sim-64 bench-7 2026-12-17/b.json"),
                           QStringLiteral("<none> PASS sim-64 bench-7 2026-12-18/c.json")}));
    EXPECT_EQ(
        Query("SELECT name || ' ' || value || ' ' || unit || ' ' || low || ' ' || coalesce(high::text, '-') "
              "|| ' ' || outcome FROM measurement m JOIN board_session s USING (run_id) "
              "WHERE serial = 'SN1' AND panel = 1 ORDER BY attempt"),
        (QStringList{QStringLiteral("Ch 0 gnd 0.5 V -0.01 - FAIL"), QStringLiteral("Ch 0 gnd 0.001 V -0.01 - PASS")}));
}

// One session pushed twice in two states, in either order: the later lastUpdate stays.
struct TOrderCase {
    const char* Name;
    const char* FirstUpdate;
    const char* SecondUpdate;
    const char* Kept; // the verdict in the store at the end
    const char* Summary;
};

void PrintTo(const TOrderCase& c, std::ostream* os)
{
    *os << c.Name;
}

class StoreOrder : public Store, public ::testing::WithParamInterface<TOrderCase> { };

TEST_P(StoreOrder, TheLaterStateWins)
{
    const TOrderCase& c = GetParam();
    Init();
    const auto state = [](const char* update) {
        const bool later = QString::fromLatin1(update) > u"2026-12-17T10:30";
        TRec r{QStringLiteral("s.json"),    QStringLiteral("2026-12-17T10:00:00.000Z"),
               QStringLiteral("SN1"),       later ? QStringLiteral("PASS") : QStringLiteral("FAIL"),
               QString::fromLatin1(update), QStringLiteral("one session")};
        return r;
    };
    WriteRecords(FFolder.path(), {state(c.FirstUpdate)});
    ASSERT_EQ(Push(FFolder.path()).Status, 0);
    WriteRecords(FFolder.path(), {state(c.SecondUpdate)});
    const TRun second = Push(FFolder.path());
    EXPECT_EQ(second.Status, 0);
    EXPECT_TRUE(second.Errors.contains(QString::fromLatin1(c.Summary))) << second.Errors.toStdString();
    EXPECT_EQ(Query("SELECT verdict || ' ' || last_update FROM board_session"),
              QStringList{QString::fromLatin1(c.Kept)});
    EXPECT_EQ(Query("SELECT count(*) FROM test_attempt"), QStringList{QStringLiteral("3")});
}

INSTANTIATE_TEST_SUITE_P(Store, StoreOrder,
                         ::testing::Values(TOrderCase{"OlderThenNewer", "2026-12-17T10:10:00.000Z",
                                                      "2026-12-17T10:50:00.000Z", "PASS 2026-12-17 10:50:00+00",
                                                      "1 sent (0 new, 1 replacing an older state)"},
                                           TOrderCase{"NewerThenOlder", "2026-12-17T10:50:00.000Z",
                                                      "2026-12-17T10:10:00.000Z", "PASS 2026-12-17 10:50:00+00",
                                                      "0 sent (0 new, 0 replacing an older state), 1 already"},
                                           TOrderCase{"SameTwice", "2026-12-17T10:50:00.000Z",
                                                      "2026-12-17T10:50:00.000Z", "PASS 2026-12-17 10:50:00+00",
                                                      "0 sent (0 new, 0 replacing an older state), 1 already"}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
