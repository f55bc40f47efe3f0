// The store against a real server: the throw-away cluster of scripts/pg-cluster, a fresh database
// for each test.
#include "records/RecordReader.h"
#include "records/RecordSummary.h"
#include "records/ReportCommand.h"
#include "store/StoreCommand.h"
#include "store/StoreConnection.h"
#include "store/StorePush.h"
#include "testsupport/PgDatabaseTest.h"
#include "testsupport/QStringPrinter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Describes one record file in short form; Record turns it into the full JSON. Some cases fill it
// by position and others by designated names, so the order of the fields is part of its use: a
// field put in the middle shifts the values of the positional ones, and designated names must
// follow the declaration order too.
struct TRec {
    // Path relative to the folder handed to WriteRecords, subfolder included. It also seeds the
    // run id when RunId is empty, so renaming a file then makes another session of it.
    QString File;
    QString Start;
    // Empty becomes a JSON null in the record, which the store's queries see as a null serial.
    QString Serial;
    // Written as given and not worked out from Attempts, so a case that wants the two to agree
    // must set both.
    QString Verdict = QStringLiteral("PASS");
    // Empty: Start is taken, as if the session had been written once and not touched since.
    QString LastUpdate = {};
    QString RunId = {}; // the same text, the same session; empty: the file's
    QString Host = QStringLiteral("sim-64");
    QString Station = QStringLiteral("bench-7");
    // The outer index is the panel, the inner list that test's outcomes in the order they were
    // run. The default makes two tests with one and two attempts, three in all, which is where the
    // row counts in the tests below come from. An empty inner list is a test that did not run.
    std::vector<QStringList> Attempts = {{QStringLiteral("PASS")}, {QStringLiteral("FAIL"), QStringLiteral("PASS")}};
    // The one log line that is put into each attempt of the record.
    QString Line = QStringLiteral("Unip Gnd: Passed");
    // When false, the record's end is null while lastUpdate keeps its value, as for a session cut
    // short.
    bool Complete = true;
};

// Builds the whole record as the JSON a station's file holds. Each attempt gets exactly one
// measurement, so the number of measurements equals the number of attempts; several tests count on
// that.
QJsonObject Record(const TRec& r)
{
    // Indexed by panel below, so a TRec may hold at most three tests; a fourth needs a title here
    // first.
    static const QStringList titles{QStringLiteral("Barcode"), QStringLiteral("DIO Pullup"),
                                    QStringLiteral("A/D SE Ground")};
    const QString last = r.LastUpdate.isEmpty() ? r.Start : r.LastUpdate;
    QJsonArray tests;
    for (size_t i = 0; i < r.Attempts.size(); ++i) {
        QJsonArray attempts;
        for (const QString& outcome : r.Attempts[i]) {
            // The figure follows the outcome: 0.001 for PASS, 0.5 for anything else, RUNNING and
            // INTERRUPTED included. The upper limit is null on purpose of the shape: queries on it
            // must cope with a measurement bounded on one side, here from -0.01 up.
            const QJsonObject measurement{{QStringLiteral("name"), QStringLiteral("Ch 0 gnd")},
                                          {QStringLiteral("value"), outcome == u"PASS" ? 0.001 : 0.5},
                                          {QStringLiteral("unit"), QStringLiteral("V")},
                                          {QStringLiteral("low"), -0.01},
                                          {QStringLiteral("high"), QJsonValue()},
                                          {QStringLiteral("pass"), outcome == u"PASS"}};
            // An attempt still RUNNING has no end; the others end at the moment they start, as no
            // test here looks at durations.
            attempts.append(QJsonObject{{QStringLiteral("start"), r.Start},
                                        {QStringLiteral("end"), outcome == u"RUNNING" ? QJsonValue() : r.Start},
                                        {QStringLiteral("startedBy"), QStringLiteral("single")},
                                        {QStringLiteral("options"), QJsonObject{{QStringLiteral("halvecor"), false}}},
                                        {QStringLiteral("outcome"), outcome},
                                        {QStringLiteral("lines"), QJsonArray{r.Line}},
                                        {QStringLiteral("measurements"), QJsonArray{measurement}}});
        }
        // The last attempt decides the test: {FAIL, PASS} gives PASS, {FAIL, PASS, FAIL} gives
        // FAIL. The check for an empty list also keeps last() from being called on one, which Qt
        // does not allow.
        const QString outcome = r.Attempts[i].isEmpty() ? QStringLiteral("NOT_RUN") : r.Attempts[i].last();
        tests.append(QJsonObject{{QStringLiteral("panel"), qint64(i)},
                                 {QStringLiteral("title"), titles[qsizetype(i)]},
                                 {QStringLiteral("outcome"), outcome},
                                 {QStringLiteral("attempts"), attempts}});
    }
    const auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    // A version 5 UUID is computed from its text, so the same text gives the same id on each run.
    // That lets a rewritten file count as a later state of its session, and lets two files with
    // the same RunId be one session.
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

// Writes the records below dir, replacing files of the same name and leaving other files there
// alone. A failed ASSERT in a helper such as this returns from the helper and marks the test
// failed, but the calling test carries on.
void WriteRecords(const QString& dir, const std::vector<TRec>& records)
{
    for (const TRec& r : records) {
        const QString path = dir + u'/' + r.File;
        // File may name a day's folder, as in 2026-12-17/a.json, and QFile does not create missing
        // folders itself.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(QJsonDocument(Record(r)).toJson());
    }
}

// What a command line leaves behind: exit status, standard output and error text, kept apart so
// that tests can check that a failure prints no table.
struct TRun {
    int Status;
    QString Output;
    QString Errors;
};

// Runs a command line inside the test process. Arguments that IsStoreCommand claims go to the
// store's commands, the rest to the folder's, so one helper serves both sides of a comparison.
TRun Records(const QStringList& arguments)
{
    TRun run{};
    run.Status = IsStoreCommand(arguments) ? StoreCommand(arguments, run.Output, run.Errors)
                                           : RecordsCommand(arguments, run.Output, run.Errors);
    return run;
}

// Gives each test its own database and record folder. The schema is not made here: a test calls
// Init for the current one or MakeVersion for an older one, and the fault cases may want none.
class Store : public TPgDatabaseTest {
protected:
    // The base class goes first, as it provides the database that FConninfo and FDatabase stand
    // for.
    void SetUp() override
    {
        TPgDatabaseTest::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        // QTemporaryDir reports a folder it could not create through isValid and not by an
        // exception.
        ASSERT_TRUE(FFolder.isValid());
    }

    // Runs db-init, which makes the schema in an empty database and brings an older one up to the
    // current version. The tests of upgrades call it after MakeVersion for the second use.
    void Init()
    {
        const TRun init = Records({QStringLiteral("db-init"), FConninfo});
        ASSERT_EQ(init.Status, 0) << init.Errors.toStdString();
    }

    // Sends the whole folder, files pushed before included, so a repeated call also tests how
    // sessions already stored are handled.
    TRun Push(const QString& dir) { return Records({QStringLiteral("push"), dir, QStringLiteral("--db"), FConninfo}); }

    // The database as an earlier version of the program made it: that version's schema alone.
    void MakeVersion(int version)
    {
        // What is created after SET ROLE belongs to korvex, whatever role Admin connects with. The
        // version table is made here by hand, before the scripts run, because the inserts below
        // need it.
        QString sql = QStringLiteral("SET ROLE korvex; CREATE TABLE korvex_schema (version integer PRIMARY KEY,"
                                     " applied timestamptz NOT NULL DEFAULT now());");
        const QDir dir(QStringLiteral(KORVEX_SOURCE_DIR "/store/sql"));
        // Sorted by name, because the position in the list is the version: files[0] makes version
        // 1, files[1] brings it to 2. New scripts must therefore have names that sort after the
        // present ones.
        const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        // Stops before files[i] could run past the end when the folder is missing or holds too few
        // scripts.
        ASSERT_GE(files.size(), version);
        // Runs the scripts one after another and notes a row for each, so version 3 leaves the
        // rows 1, 2 and 3, in the same way as the five rows a new version 5 store has.
        for (int i = 0; i < version; ++i) {
            QFile file(dir.filePath(files[i]));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The leading semicolon ends a script whose last statement has none; after one that
            // has, it is an empty statement. arg applies to the INSERT text alone, so a percent
            // sign and digit inside a script stay as they are.
            sql += QString::fromUtf8(file.readAll())
                + QStringLiteral("; INSERT INTO korvex_schema VALUES (%1);").arg(i + 1);
        }
        QString why;
        // All the scripts go over in one call, so the first error in any of them ends up in why.
        ASSERT_TRUE(TPgTestCluster::Shared().Admin(FDatabase, sql, why)) << why.toStdString();
    }

    // The first column of each row of sql, as text (null: "<null>").
    QStringList Query(const char* sql, const std::vector<QString>& parameters = {})
    {
        // A new connection for each call, so a query sees what other connections have committed
        // and nothing of their open transactions.
        TStoreConnection connection;
        TStoreFault fault = TStoreFault::None;
        QString why;
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(connection.Open(FConninfo, fault, why)) << why.toStdString();
        const TPgResult result = connection.Exec(sql, parameters);
        EXPECT_TRUE(result.Ok()) << result.Message().toStdString();
        QStringList rows;
        for (int row = 0; row < result.Rows(); ++row)
            rows << (result.IsNull(row, 0) ? QStringLiteral("<null>") : result.Text(row, 0));
        return rows;
    }

    // Its destructor deletes the folder with all that is in it, and gtest makes a new fixture
    // object for each test, so no test finds another's records.
    QTemporaryDir FFolder;
};

// The standard set: three sessions on two days, with different start times so that ordering by
// start_time is fixed. The second failed and the third has no serial. With the default attempts,
// each gives two tests, three attempts and three measurements, hence 6, 9 and 9 rows for the set.
const std::vector<TRec> ThreeBoards{
    {QStringLiteral("2026-12-17/a.json"), QStringLiteral("2026-12-17T10:00:00.000Z"), QStringLiteral("SN1")},
    {QStringLiteral("2026-12-17/b.json"), QStringLiteral("2026-12-17T11:00:00.000Z"), QStringLiteral("SN2"),
     QStringLiteral("FAIL")},
    {QStringLiteral("2026-12-18/c.json"), QStringLiteral("2026-12-18T09:00:00.000Z"), {}},
};

TEST_F(Store, DbInitTwiceChangesNothingTheSecondTime)
{
    // Calls Records and not Init, since the message is what is being tested.
    const TRun first = Records({QStringLiteral("db-init"), FConninfo});
    ASSERT_EQ(first.Status, 0) << first.Errors.toStdString();
    EXPECT_EQ(first.Errors, QStringLiteral("korvextest-records: schema version 5 created\n"));
    // string_agg folds the sorted table names into one row, so a table added or lost by the second
    // run shows up in a plain comparison.
    const QStringList tables
        = Query("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public'");
    const TRun second = Records({QStringLiteral("db-init"), FConninfo});
    EXPECT_EQ(second.Status, 0);
    EXPECT_EQ(second.Errors, QStringLiteral("korvextest-records: schema version 5 already there, nothing changed\n"));
    EXPECT_EQ(Query("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public'"),
              tables);
    // One row for each version up to the current one. A second db-init that noted its version
    // again would make six, or break the primary key.
    EXPECT_EQ(Query("SELECT count(*) FROM korvex_schema"), QStringList{QStringLiteral("5")});
}

// A database made by the first version: db-init brings it up, and records go in by the new way.
TEST_F(Store, DbInitBringsTheFirstVersionUp)
{
    // Only the first script has run, so the upgrade has to go through versions 2 to 5 in one call.
    MakeVersion(1);
    const TRun init = Records({QStringLiteral("db-init"), FConninfo});
    ASSERT_EQ(init.Status, 0) << init.Errors.toStdString();
    EXPECT_EQ(init.Errors, QStringLiteral("korvextest-records: schema version 1 brought up to 5\n"));
    WriteRecords(FFolder.path(), ThreeBoards);
    const TRun push = Push(FFolder.path());
    EXPECT_EQ(push.Status, 0) << push.Errors.toStdString();
    // Three sessions with three attempts each and one measurement in each attempt: 9.
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("9")});
}

// A store of version 4 holding measurements: db-init keys them by run id alone, and a later state
// of a session still takes the place of its measurements.
TEST_F(Store, DbInitKeepsTheMeasurementsOfVersion4)
{
    MakeVersion(4);
    // A copy, since the first record is changed further down to play a later state of its session.
    std::vector<TRec> records = ThreeBoards;
    WriteRecords(FFolder.path(), records);
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    ASSERT_TRUE(connection.Open(FConninfo, fault, why)) << why.toStdString();
    std::vector<TPreparedRecord> prepared;
    QStringList warnings;
    // The records are prepared and put by direct calls, not by the push command, so that they are
    // stored while the schema is still at version 4. Each file is read and prepared as the reader
    // comes to it, and the batch is sent afterwards.
    ForEachRecordFile(FFolder.path(), warnings,
                      [&](const TRecordFile& file) { prepared.push_back(PrepareRecord(file.Record, file.Shown)); });
    // One result for each record, all of them new. A result missing from the list would pass this
    // loop; the count of 9 after the upgrade catches it.
    for (const TPutResult& put : PutBatch(connection, prepared))
        EXPECT_EQ(put.Put, TPut::Added) << put.Why.toStdString();
    // The upgrade from 4 to 5 runs on a table that holds rows, which an upgrade of an empty
    // database would not test.
    Init();
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("9")});
    // Compares the full list of indexes, so an old key left beside measurement_run fails the test
    // as well as a missing new one.
    EXPECT_EQ(Query("SELECT indexname FROM pg_indexes WHERE tablename = 'measurement'"),
              QStringList{QStringLiteral("measurement_run")});
    // Later than the 10:00 the record had through its Start, and File is unchanged, so this is a
    // newer state of the same session.
    records[0].LastUpdate = QStringLiteral("2026-12-17T10:30:00.000Z");
    // Down from three attempts to one. If the upgrade had lost the link between a session and its
    // measurements, the old three would stay and the count would be 10.
    records[0].Attempts = {{QStringLiteral("PASS")}};
    WriteRecords(FFolder.path(), records);
    const TRun push = Push(FFolder.path());
    EXPECT_EQ(push.Status, 0) << push.Errors.toStdString();
    // Two of the three files are unchanged and must be passed over, which shows that the
    // comparison with stored states works on rows an older version wrote.
    EXPECT_TRUE(push.Errors.contains(QStringLiteral("1 sent (0 new, 1 replacing an older state), 2 already there")))
        << push.Errors.toStdString();
    // One measurement for the shortened session and three for each of the other two: 1 + 3 + 3 =
    // 7.
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("7")});
}

TEST_F(Store, PushTwiceKeepsOneRowPerSession)
{
    Init();
    WriteRecords(FFolder.path(), ThreeBoards);
    // The first push must report all three sessions as new; the second reads the very same files
    // and must send none, yet still succeed.
    const TRun first = Push(FFolder.path());
    EXPECT_EQ(first.Status, 0) << first.Errors.toStdString();
    EXPECT_TRUE(first.Errors.contains(QStringLiteral("3 sent (3 new, 0 replacing an older state), 0 already there")))
        << first.Errors.toStdString();
    const TRun second = Push(FFolder.path());
    EXPECT_EQ(second.Status, 0) << second.Errors.toStdString();
    EXPECT_TRUE(second.Errors.contains(QStringLiteral("0 sent (0 new, 0 replacing an older state), 3 already there")))
        << second.Errors.toStdString();
    // The counts are taken after the second push, so a session stored twice would show as 6 here,
    // and its tests and attempts would double likewise.
    EXPECT_EQ(Query("SELECT count(*) FROM board_session"), QStringList{QStringLiteral("3")});
    // Two tests, three attempts, one measurement each, per session.
    EXPECT_EQ(Query("SELECT count(*) FROM session_test"), QStringList{QStringLiteral("6")});
    EXPECT_EQ(Query("SELECT count(*) FROM test_attempt"), QStringList{QStringLiteral("9")});
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("9")});
    // Query returns the first column alone, so the fields are joined into one text. Without
    // coalesce a null serial would make the whole joined text null. The source file is expected as
    // the path below the pushed folder, without the folder itself.
    EXPECT_EQ(Query("SELECT coalesce(serial, '<none>') || ' ' || verdict || ' ' || board_host || ' ' || "
                    "station_host || ' ' || source_file FROM board_session ORDER BY start_time"),
              (QStringList{QStringLiteral("SN1 PASS sim-64 bench-7 2026-12-17/a.json"),
                           QStringLiteral("SN2 FAIL sim-64 bench-7 2026-12-17/b.json"),
                           QStringLiteral("<none> PASS sim-64 bench-7 2026-12-18/c.json")}));
    // Panel 1 has the attempts FAIL then PASS, so its values are 0.5 and then 0.001, in attempt
    // order. The null upper limit is cast to text so that coalesce can put a dash in its place.
    EXPECT_EQ(
        Query("SELECT name || ' ' || value || ' ' || unit || ' ' || low || ' ' || coalesce(high::text, '-') "
              "|| ' ' || outcome FROM measurement m JOIN board_session s USING (run_id) "
              "WHERE serial = 'SN1' AND panel = 1 ORDER BY attempt"),
        (QStringList{QStringLiteral("Ch 0 gnd 0.5 V -0.01 - FAIL"), QStringLiteral("Ch 0 gnd 0.001 V -0.01 - PASS")}));
}

// Figures written otherwise than the station writes them («0.50», «-1E-2») go in as the file has
// them: the measurement rows hold the same doubles, the record's jsonb the file's own figures, and
// the store's views read as the folder's.
TEST_F(Store, FiguresAsTheFileWritesThem)
{
    Init();
    // One session is enough, and it lets the queries below do without a condition on the serial.
    WriteRecords(FFolder.path(), {ThreeBoards[0]});
    QFile file(FFolder.path() + QStringLiteral("/2026-12-17/a.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Makes sure both texts are there, as replace does nothing and says nothing when it finds no
    // match. QJsonObject writes its keys sorted, so value comes last in a measurement and is
    // followed by a line break, not a comma.
    ASSERT_TRUE(bytes.contains("\"value\": 0.5\n") && bytes.contains("\"low\": -0.01"));
    // Edits the text itself, because going through QJsonDocument would write the numbers in its
    // own form again. The one failed attempt gets 0.50; the lower limit changes in all three
    // measurements.
    bytes.replace("\"value\": 0.5\n", "\"value\": 0.50\n").replace("\"low\": -0.01", "\"low\": -1E-2");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    const TRun push = Push(FFolder.path());
    ASSERT_EQ(push.Status, 0) << push.Errors.toStdString();
    // As doubles, 0.50 and 0.5 are the same number, and so are -1E-2 and -0.01, so the columns
    // show no trace of how the file wrote them.
    EXPECT_EQ(Query("SELECT value || ' ' || low FROM measurement WHERE panel = 1 ORDER BY attempt"),
              (QStringList{QStringLiteral("0.5 -0.01"), QStringLiteral("0.001 -0.01")}));
    // Path indexes count from 0: the second test's first attempt, the failed one. jsonb keeps
    // numbers as numeric, which preserves the trailing zero of 0.50 but prints -1E-2 without its
    // exponent, as -0.01.
    EXPECT_EQ(Query("SELECT record #>> '{tests,1,attempts,0,measurements,0,value}' || ' ' || "
                    "(record #>> '{tests,1,attempts,0,measurements,0,low}') FROM board_session"),
              QStringList{QStringLiteral("0.50 -0.01")});
    const TRun summary = Records({QStringLiteral("--db"), FConninfo, QStringLiteral("--csv")});
    EXPECT_EQ(summary.Status, 0) << summary.Errors.toStdString();
    // The folder still holds the edited file, so both summaries start from the same unusual
    // figures.
    EXPECT_EQ(summary.Output, Records({FFolder.path(), QStringLiteral("--csv")}).Output);
    // The measurements as read back from the record the store keeps.
    const auto measurements = [](const QStringList& arguments) {
        // The report commands write bytes to a device, not text to a string, so a buffer stands in
        // for the output and the comparison is made byte by byte.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString errors;
        // The same choice as in Records, for the report commands: with --db the store's, with a
        // folder the reader's.
        const int status = IsStoreReportCommand(arguments) ? StoreReportCommand(arguments, buffer, errors)
                                                           : ReportCommand(arguments, buffer, errors);
        EXPECT_EQ(status, 0) << errors.toStdString();
        return buffer.data();
    };
    const QByteArray stored
        = measurements({QStringLiteral("measurements"), QStringLiteral("--db"), FConninfo, QStringLiteral("--csv")});
    // Keeps the comparison after it from passing on two reports that are both empty or lack the
    // failed measurement.
    EXPECT_TRUE(stored.contains("0.5")) << stored.toStdString();
    EXPECT_EQ(stored, measurements({QStringLiteral("measurements"), FFolder.path(), QStringLiteral("--csv")}));
}

// A record the server refuses (here by a rule of the database's own) among others pushed in one
// go: it alone stays out, said with its file; the others go in whole.
TEST_F(Store, ARefusedRecordCostsTheOthersNothing)
{
    // The trigger below is put on board_session, so the schema has to exist first.
    Init();
    QString why;
    // Stands for a refusal that the program cannot foresee: the trigger raises an error when SN2
    // is inserted. For the third board the serial is null, the comparison yields null, and IF
    // takes that as not true, so the board goes in.
    ASSERT_TRUE(TPgTestCluster::Shared().Admin(
        FDatabase,
        QStringLiteral("CREATE FUNCTION refuse_sn2() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " IF NEW.serial = 'SN2' THEN RAISE EXCEPTION 'no SN2 here'; END IF; RETURN NEW; END; $$;"
                       " CREATE TRIGGER refuse_sn2 BEFORE INSERT ON board_session FOR EACH ROW"
                       " EXECUTE FUNCTION refuse_sn2();"),
        why))
        << why.toStdString();
    WriteRecords(FFolder.path(), ThreeBoards);
    const TRun push = Push(FFolder.path());
    // One refused record is enough for exit status 1, even though the others were stored.
    EXPECT_EQ(push.Status, 1);
    EXPECT_TRUE(push.Errors.contains(QStringLiteral("2026-12-17/b.json: not sent, refused:")))
        << push.Errors.toStdString();
    // The server's own message has to reach the user, as it is what tells why the record was
    // refused.
    EXPECT_TRUE(push.Errors.contains(QStringLiteral("no SN2 here"))) << push.Errors.toStdString();
    EXPECT_TRUE(push.Errors.contains(QStringLiteral("2 sent (2 new, 0 replacing an older state), 0 already there")))
        << push.Errors.toStdString();
    // The sessions before and after the refused one are both there, so the refusal neither undid
    // what came earlier nor stopped what came later.
    EXPECT_EQ(Query("SELECT coalesce(serial, '<none>') FROM board_session ORDER BY start_time"),
              (QStringList{QStringLiteral("SN1"), QStringLiteral("<none>")}));
    // Two sessions with three attempts each. Any part of SN2 left behind would raise this above 6.
    EXPECT_EQ(Query("SELECT count(*) FROM test_attempt"), QStringList{QStringLiteral("6")});
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("6")});
}

// One session pushed twice in two states, in either order: the later lastUpdate stays.
struct TOrderCase {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
    // no spaces.
    const char* Name;
    const char* FirstUpdate;
    const char* SecondUpdate;
    // Verdict and last_update joined as the query below returns them, so it shows which of the two
    // states survived.
    const char* Kept; // the verdict in the store at the end
    // Part of what the second push must report; the first push is checked by its exit status
    // alone.
    const char* Summary;
};

// gtest finds this by the type of its argument and uses it to print the parameter. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const TOrderCase& c, std::ostream* os)
{
    *os << c.Name;
}

class StoreOrder : public Store, public ::testing::WithParamInterface<TOrderCase> { };

TEST_P(StoreOrder, TheLaterStateWins)
{
    const TOrderCase& c = GetParam();
    Init();
    // Makes the session's state for a given update time. The times share one format, so comparing
    // them as text orders them in time: 10:50 comes after 10:30 and gives PASS, 10:10 comes before
    // and gives FAIL. The verdict thus tells the states apart in the store.
    const auto state = [](const char* update) {
        const bool later = QString::fromLatin1(update) > u"2026-12-17T10:30";
        // The file name and run id are the same in both states, so the second write replaces the
        // file and the push meets a session it already knows.
        TRec r{QStringLiteral("s.json"),    QStringLiteral("2026-12-17T10:00:00.000Z"),
               QStringLiteral("SN1"),       later ? QStringLiteral("PASS") : QStringLiteral("FAIL"),
               QString::fromLatin1(update), QStringLiteral("one session")};
        return r;
    };
    WriteRecords(FFolder.path(), {state(c.FirstUpdate)});
    ASSERT_EQ(Push(FFolder.path()).Status, 0);
    WriteRecords(FFolder.path(), {state(c.SecondUpdate)});
    const TRun second = Push(FFolder.path());
    // A state older than the stored one is passed over and counted as already there; it is not an
    // error.
    EXPECT_EQ(second.Status, 0);
    EXPECT_TRUE(second.Errors.contains(QString::fromLatin1(c.Summary))) << second.Errors.toStdString();
    // The query returns one row, so the two states did not become two sessions. The expected text
    // ends in +00 because PostgreSQL prints a timestamptz in the connection's time zone; the test
    // relies on that being UTC.
    EXPECT_EQ(Query("SELECT verdict || ' ' || last_update FROM board_session"),
              QStringList{QString::fromLatin1(c.Kept)});
    // Three attempts in either state. If a replacement added its rows without removing the old
    // ones, there would be six.
    EXPECT_EQ(Query("SELECT count(*) FROM test_attempt"), QStringList{QStringLiteral("3")});
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("3")});
}

// A session deleted by hand takes its tests, attempts and measurements along.
TEST_F(Store, DeletingASessionLeavesNothingOfIt)
{
    Init();
    WriteRecords(FFolder.path(), ThreeBoards);
    ASSERT_EQ(Push(FFolder.path()).Status, 0);
    QString why;
    // Deletes from board_session alone; the rows of the other tables have to follow through the
    // schema's own rules.
    ASSERT_TRUE(TPgTestCluster::Shared().Admin(FDatabase,
                                               QStringLiteral("DELETE FROM board_session WHERE serial = 'SN1';"), why))
        << why.toStdString();
    // Each session has two tests and three attempts, so 6 - 2 = 4 tests and 9 - 3 = 6 attempts and
    // measurements belong to the two that remain.
    EXPECT_EQ(Query("SELECT count(*) FROM session_test"), QStringList{QStringLiteral("4")});
    EXPECT_EQ(Query("SELECT count(*) FROM test_attempt"), QStringList{QStringLiteral("6")});
    EXPECT_EQ(Query("SELECT count(*) FROM measurement"), QStringList{QStringLiteral("6")});
}

// All three cases must end with the 10:50 state. OlderThenNewer replaces the row, NewerThenOlder
// must leave it, and SameTwice settles the tie: an equal lastUpdate counts as already there and is
// not sent again.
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

// The store cannot be used: one clear line with its kind, exit status 1, nothing sent; the
// summary says the same.
struct TFaultCase {
    const char* Name;
    // The word the error line gives for the sort of fault, right after "nothing sent," or "cannot
    // read the database,".
    const char* Kind;
    // A part of the explanation that must follow. For some cases it is the words of the server,
    // libpq or the operating system, so it also depends on their message language.
    const char* Says;
    // Makes the fault; returns the connection string to use.
    QString (*Make)(class StoreFaults& test);
};

void PrintTo(const TFaultCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The functions that make the faults are not members and cannot reach the fixture's protected
// parts, so this class offers them through public methods.
class StoreFaults : public Store, public ::testing::WithParamInterface<TFaultCase> {
public:
    QString Conninfo() const { return FConninfo; }
    QString Database() const { return FDatabase; }
    QString Folder() const { return FFolder.path(); }
    void InitSchema() { Init(); }
};

// Returns the test's connection string with a password file of this one line, in libpq's form
// host:port:database:user:password.
QString WithPasswordFile(StoreFaults& test, const QByteArray& line)
{
    // Beside the record folder and not in it, so it is no part of what push is given to read.
    const QString path = test.Folder() + QStringLiteral("/../pgpass-wrong");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(line);
    file.close();
    // On Unix libpq ignores a password file that the group or others may access. Without this, the
    // wrong password would not be tried and the case would fail with a different message.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // libpq takes the last value when a keyword occurs twice, so this passfile overrides one that
    // Conninfo may already hold. The quotes allow for spaces in the path.
    return test.Conninfo() + QStringLiteral(" passfile='%1'").arg(QFileInfo(path).absoluteFilePath());
}

TEST_P(StoreFaults, SayWhyWithOneLineAndFail)
{
    const TFaultCase& c = GetParam();
    // The fault is made before anything is pushed. The returned string may differ from FConninfo
    // or be the same, when the fault lies in the database and not in the way to it.
    const QString conninfo = c.Make(*this);
    WriteRecords(FFolder.path(), ThreeBoards);
    const QString push = QStringLiteral("korvextest-records: nothing sent, %1: ").arg(QLatin1String(c.Kind));
    const QString read
        = QStringLiteral("korvextest-records: cannot read the database, %1: ").arg(QLatin1String(c.Kind));
    // Sending and reading go through the same fault, and must name the same kind behind their own
    // opening words.
    for (const auto& [arguments, begins] :
         {std::pair{QStringList{QStringLiteral("push"), FFolder.path(), QStringLiteral("--db"), conninfo}, push},
          std::pair{QStringList{QStringLiteral("--db"), conninfo}, read}}) {
        const TRun run = Records(arguments);
        EXPECT_EQ(run.Status, 1) << arguments.front().toStdString();
        EXPECT_TRUE(run.Errors.startsWith(begins)) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.contains(QLatin1String(c.Says))) << run.Errors.toStdString();
        // Exactly one line break means one line. Messages from libpq can span several lines, so
        // this also checks that they are brought into one.
        EXPECT_EQ(run.Errors.count(u'\n'), 1) << run.Errors.toStdString();
        // A failed read must not print a summary, not even an empty table that might be taken for
        // a store without sessions.
        EXPECT_EQ(run.Output, QString());
    }
    QString why;
    // Goes through Admin, since the connection string under test does not work. It looks in the
    // test's own database and raises an error if any session is there, which makes Admin report
    // failure. to_regclass gives null for a missing table, so the cases without a schema pass as
    // well.
    EXPECT_TRUE(TPgTestCluster::Shared().Admin(
        FDatabase,
        QStringLiteral("DO $$ DECLARE n bigint := 0; BEGIN IF to_regclass('board_session') IS NOT NULL THEN "
                       "EXECUTE 'SELECT count(*) FROM board_session' INTO n; END IF; "
                       "IF n > 0 THEN RAISE 'sent'; END IF; END $$;"),
        why))
        << why.toStdString();
}

// Each case spoils one thing and leaves the rest in order, so that the message can come from that
// fault alone. The kind "refused" covers both a connection string the program turns down and a
// database the server does not have.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreFaults,
    ::testing::Values(
        TFaultCase{"WrongPassword", "authentication", "password authentication failed",
                   [](StoreFaults& t) {
                       t.InitSchema();
                       // The stars match any host, port and database, so libpq finds this line for
                       // the user korvex and offers its password to the server.
                       return WithPasswordFile(t, "*:*:*:korvex:not-the-password\n");
                   }},
        TFaultCase{"NoPassword", "authentication", "no password supplied",
                   [](StoreFaults& t) {
                       t.InitSchema();
                       // The line is for another user, so libpq finds no match and has no password
                       // to send when the server asks for one.
                       return WithPasswordFile(t, "*:*:*:somebody-else:x\n");
                   }},
        TFaultCase{"PasswordOnTheCommandLine", "refused", "the connection string holds a password",
                   [](StoreFaults& t) {
                       t.InitSchema();
                       // The URI form, with a password where such strings usually carry it. The
                       // host is percent-encoded since it may be a path. Both values go in through
                       // one arg call, which does not search inserted text again, so a %2F in the
                       // host is not taken for a placeholder.
                       return QStringLiteral("postgresql://korvex:secret@/%1?host=%2")
                           .arg(t.Database(),
                                QString::fromUtf8(QUrl::toPercentEncoding(TPgTestCluster::Shared().Host())));
                   }},
        TFaultCase{"MissingDatabase", "refused", "does not exist",
                   [](StoreFaults& t) { return t.Conninfo() + QStringLiteral(" dbname=no_such_database"); }},
        TFaultCase{"NoSchema", "schema",
                   "the database holds no KorvexTest schema (korvextest-records db-init makes it)",
                   [](StoreFaults& t) { return t.Conninfo(); }},
        TFaultCase{"AnotherVersion", "schema", "the database holds schema version 6, this program version 5",
                   [](StoreFaults& t) {
                       t.InitSchema();
                       QString why;
                       // Adds version 6 above the five rows of the current schema: the highest row
                       // is the one that counts. When the program moves to a new schema version,
                       // this number and the expected message must move with it.
                       EXPECT_TRUE(TPgTestCluster::Shared().Admin(
                           t.Database(), QStringLiteral("INSERT INTO korvex_schema (version) VALUES (6);"), why))
                           << why.toStdString();
                       return t.Conninfo();
                   }},
        TFaultCase{"ServerStopped", "unreachable", "No such file or directory",
                   [](StoreFaults& t) {
                       // A socket folder where no server listens: the server of a stopped cluster.
                       QDir(t.Folder()).mkdir(QStringLiteral("no-server"));
                       // libpq takes a host that begins with a slash as the folder of a Unix
                       // socket. The folder exists but holds no socket file, hence the operating
                       // system's "No such file or directory".
                       return QStringLiteral("host='%1/no-server' dbname=korvex").arg(t.Folder());
                   }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Text from a board, a scanner or a log stays text: stored as it is (a NUL, which PostgreSQL's text
// cannot hold, as U+FFFD in the columns; the record's exact text kept beside them).
TEST_F(Store, HostileTextIsStoredAsText)
{
    Init();
    // Tries several ways out of a text at once: a quote and bracket that would end a value, a
    // comment sign, dollar quoting, a parameter number and a format sign.
    const QString injection = QStringLiteral("SN'); DROP TABLE board_session; -- \\' \"x\" $$ $1 %s");
    // Holds a real NUL and, after the 9, a backslash and a zero as two ordinary characters. The
    // first must become U+FFFD, the second must stay untouched.
    const QString withNul = QStringLiteral("SN") + QChar(0) + QStringLiteral("9\\0");
    // A hundred thousand quotes: code that escapes by doubling would have to double all of them,
    // and a length limit on the way would show as a shortened text.
    const QString longText = QString(100000, u'\'');
    const QString line = QStringLiteral("Ch 3: \t'quoted' \"double\" back\\slash ") + QChar(0) + QStringLiteral(" end");
    std::vector<TRec> records{
        {QStringLiteral("a.json"), QStringLiteral("2026-12-17T10:00:00.000Z"), injection},
        {QStringLiteral("b.json"), QStringLiteral("2026-12-17T11:00:00.000Z"), withNul},
        {QStringLiteral("c.json"), QStringLiteral("2026-12-17T12:00:00.000Z"), longText},
    };
    // The texts are spread over serial, host, station and log line, so that each of these ways
    // into the store carries some of them.
    records[0].Host = QStringLiteral("host'\\\"; --");
    records[0].Station = QStringLiteral("bench'); DELETE FROM korvex_schema; --");
    records[1].Line = line;
    records[2].Host = longText;
    WriteRecords(FFolder.path(), records);
    const TRun push = Push(FFolder.path());
    ASSERT_EQ(push.Status, 0) << push.Errors.toStdString();
    const QString fffd(QChar::ReplacementCharacter);
    // The NUL is replaced in a copy, because replace changes the string it is called on.
    EXPECT_EQ(Query("SELECT serial FROM board_session ORDER BY start_time"),
              (QStringList{injection, QString(withNul).replace(QChar(0), fffd), longText}));
    EXPECT_EQ(Query("SELECT board_host FROM board_session ORDER BY start_time"),
              (QStringList{records[0].Host, QStringLiteral("sim-64"), longText}));
    // The serial is passed as a parameter, so this also finds a row by the hostile text itself,
    // compared exactly.
    EXPECT_EQ(Query("SELECT DISTINCT station_host FROM board_session WHERE serial = $1", {injection}),
              QStringList{records[0].Station});
    // PostgreSQL arrays count from 1, so lines[1] is the first line. The session's three attempts
    // hold the same line, and DISTINCT makes one row of them; an attempt stored differently would
    // add a second.
    EXPECT_EQ(
        Query("SELECT DISTINCT lines[1] FROM test_attempt JOIN board_session s USING (run_id) WHERE s.start_time = "
              "'2026-12-17T11:00:00Z'"),
        QStringList{QString(line).replace(QChar(0), fffd)});
    // The station's text contains a DELETE on this table. Five rows left show that it was stored
    // and not run.
    EXPECT_EQ(Query("SELECT count(*) FROM korvex_schema"), QStringList{QStringLiteral("5")});
    // The summary of the store shows what the folder's shows, the NUL among it.
    EXPECT_EQ(Records({QStringLiteral("--db"), FConninfo}).Output, Records({FFolder.path()}).Output);
}

// The same records in a folder and in the store: the same summary, the same CSV tables.
struct TAgreeCase {
    const char* Name;
    // Written to the folder and pushed from there, so the folder's summary and the store's have
    // one source.
    std::vector<TRec> Records;
};

void PrintTo(const TAgreeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class StoreAgrees : public Store, public ::testing::WithParamInterface<TAgreeCase> {
protected:
    // The summary and both tables from the store, each as the folder's.
    void ExpectTheFoldersSummary();
};

// Takes the folder's output as the truth and holds the store's against it, so no expected text has
// to be kept here when the layout of the summary changes.
void StoreAgrees::ExpectTheFoldersSummary()
{
    // The plain summary, the CSV of the sessions and the CSV of the yields, since each may be
    // built and sorted in its own way.
    for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("--csv")},
                                       QStringList{QStringLiteral("--csv"), QStringLiteral("--yield")}}) {
        const TRun folder = Records(QStringList{FFolder.path()} + options);
        const TRun store = Records(QStringList{QStringLiteral("--db"), FConninfo} + options);
        EXPECT_EQ(store.Status, 0) << store.Errors.toStdString();
        EXPECT_EQ(store.Errors, QString());
        // Two empty outputs would be equal too, so the folder must have printed something.
        EXPECT_FALSE(folder.Output.isEmpty());
        EXPECT_EQ(store.Output, folder.Output) << options.join(u' ').toStdString();
    }
}

TEST_P(StoreAgrees, WithTheFolder)
{
    Init();
    WriteRecords(FFolder.path(), GetParam().Records);
    const TRun push = Push(FFolder.path());
    // Also holds where two files carry the same session: the older state is passed over, not
    // reported as a fault.
    ASSERT_EQ(push.Status, 0) << push.Errors.toStdString();
    ExpectTheFoldersSummary();
}

// Sessions an earlier version stored, then db-init bringing that store up: the rows already there
// read as the folder's.
TEST_P(StoreAgrees, WithTheFolderAfterAnUpgrade)
{
    WriteRecords(FFolder.path(), GetParam().Records);
    // Each earlier version's function that put a record.
    for (const auto& [version, put] : {std::pair{1, "SELECT korvex_put_record($1::jsonb, $2, $3)"},
                                       std::pair{2, "SELECT korvex_put_session($1::jsonb, $2, $3)"},
                                       std::pair{3, "SELECT korvex_put_session($1::jsonb, $2, $3)"},
                                       std::pair{4, "SELECT korvex_put_session($1::jsonb, $2, $3)"}}) {
        // Adds the version to the messages of failures inside this round, which would otherwise
        // look alike for all four.
        SCOPED_TRACE(version);
        // Each round needs a database without a schema, because MakeVersion creates the version
        // table and would fail on one left by the round before.
        UseNewDatabase();
        ASSERT_FALSE(HasFatalFailure());
        MakeVersion(version);
        QStringList warnings;
        // put is named again as a capture of its own, since C++17 does not let a lambda capture a
        // structured binding directly.
        ForEachRecordFile(FFolder.path(), warnings, [this, put = put](const TRecordFile& file) {
            const TPreparedRecord record = PrepareRecord(file.Record, file.Shown);
            // Calls the old version's own function, so the rows are laid out as that version did
            // it. A SELECT of a function gives one row when it succeeds; an error would give none.
            EXPECT_EQ(Query(put, {record.Stored, record.Exact, record.File}).size(), 1);
        });
        // A file the reader skipped with a warning would be missing from the store, and the
        // comparison would then blame the upgrade.
        EXPECT_EQ(warnings, QStringList());
        Init();
        // Run after the upgrade, as the summary is read through the current schema.
        ExpectTheFoldersSummary();
    }
}

// A test run once with this outcome, to keep the attempt lists below short.
const QStringList Pass{QStringLiteral("PASS")};
const QStringList Fail{QStringLiteral("FAIL")};

// Sessions that start together, written in an order other than the folder's (serial, then file)
// and told apart by nothing else the server sorts on; hosts, verdicts and tests change from one to
// the next, and one board's serial is another's host. Two are put in order one by one; forty out
// of order are more than the summary moves one by one before it sorts them all.
std::vector<TRec> StartingTogether(int count)
{
    std::vector<TRec> records;
    // Serials run against the file order: with 40, file a00 gets SN39, a01 gets SN22 and a02 gets
    // SN05, and as 17 and 40 share no factor no serial comes twice. With 2, a00 gets SN01 and a01
    // SN00. Each fifth file has no serial. A third of the sessions fail, in verdict and second
    // test alike.
    for (int i = 0; i < count; ++i)
        records.push_back({.File = QStringLiteral("a%1.json").arg(i, 2, 10, QLatin1Char('0')),
                           .Start = QStringLiteral("2026-12-17T10:00:00.000Z"),
                           .Serial = i % 5 == 4
                               ? QString()
                               : QStringLiteral("SN%1").arg(count - 1 - i * 17 % count, 2, 10, QLatin1Char('0')),
                           .Verdict = i % 3 == 0 ? QStringLiteral("FAIL") : QStringLiteral("PASS"),
                           .Host = i % 2 == 0 ? QStringLiteral("sim-64") : QStringLiteral("sim-16"),
                           .Attempts = {{QStringLiteral("PASS")}, i % 3 == 0 ? Fail : Pass}});
    // One more session, a millisecond earlier than the rest but last by file name, so the start
    // time has to outweigh the file order. Its serial is sim-64, the host of half of the others,
    // and must not be mixed up with boards known by their host.
    records.push_back({.File = QStringLiteral("b.json"),
                       .Start = QStringLiteral("2026-12-17T09:59:59.999Z"),
                       .Serial = QStringLiteral("sim-64"),
                       .Host = QStringLiteral("sim-16")});
    return records;
}

// Each case runs through both tests above, the direct push and the upgrades. In the renamed
// sessions both files have the run id text "s", so they are one session and the state of 10:09
// must win over that of 10:01, whichever file is read first. In the positional cases the last two
// values are the log line and Complete.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreAgrees,
    ::testing::Values(TAgreeCase{"ThreeBoards", ThreeBoards}, TAgreeCase{"TwoStartingTogether", StartingTogether(2)},
                      TAgreeCase{"ManyStartingTogether", StartingTogether(40)},
                      TAgreeCase{"RetestedOnAnotherStation",
                                 {{QStringLiteral("a.json"),
                                   QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   QStringLiteral("SN1"),
                                   QStringLiteral("FAIL"),
                                   {},
                                   {},
                                   QStringLiteral("sim-64"),
                                   QStringLiteral("bench-7"),
                                   {Pass, Fail}},
                                  {QStringLiteral("b.json"),
                                   QStringLiteral("2026-12-17T12:00:00.000Z"),
                                   QStringLiteral("SN1"),
                                   QStringLiteral("PASS"),
                                   {},
                                   {},
                                   QStringLiteral("sim-64"),
                                   QStringLiteral("bench-8"),
                                   {Pass, Pass}},
                                  {QStringLiteral("c.json"),
                                   QStringLiteral("2026-12-17T12:00:00.000Z"),
                                   QStringLiteral("SN2"),
                                   QStringLiteral("FAIL"),
                                   {},
                                   {},
                                   QStringLiteral("sim-16"),
                                   QStringLiteral("bench-8"),
                                   {Fail, {}}}}},
                      TAgreeCase{"CutShort",
                                 {{QStringLiteral("a.json"),
                                   QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   QStringLiteral("SN1"),
                                   QStringLiteral("INCOMPLETE"),
                                   {},
                                   {},
                                   QStringLiteral("sim-64"),
                                   QStringLiteral("bench-7"),
                                   {Pass, {QStringLiteral("RUNNING")}},
                                   QStringLiteral("x"),
                                   false},
                                  {QStringLiteral("b.json"), QStringLiteral("2026-12-17T11:00:00.000Z"), {}}}},
                      // Renamed when the serial became known: the earlier file's state is older.
                      TAgreeCase{"RenamedSession",
                                 {{QStringLiteral("host.json"),
                                   QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   {},
                                   QStringLiteral("INCOMPLETE"),
                                   QStringLiteral("2026-12-17T10:01:00.000Z"),
                                   QStringLiteral("s"),
                                   QStringLiteral("sim-64"),
                                   QStringLiteral("bench-7"),
                                   {{}, Pass},
                                   QStringLiteral("x"),
                                   false},
                                  {QStringLiteral("serial.json"),
                                   QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   QStringLiteral("SN7"),
                                   QStringLiteral("FAIL"),
                                   QStringLiteral("2026-12-17T10:09:00.000Z"),
                                   QStringLiteral("s"),
                                   QStringLiteral("sim-64"),
                                   QStringLiteral("bench-7"),
                                   {Pass, Fail}}}},
                      // The later state's file read first this time.
                      TAgreeCase{"RenamedSessionLaterFileFirst",
                                 {{.File = QStringLiteral("a-SN7.json"),
                                   .Start = QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   .Serial = QStringLiteral("SN7"),
                                   .LastUpdate = QStringLiteral("2026-12-17T10:09:00.000Z"),
                                   .RunId = QStringLiteral("s")},
                                  {.File = QStringLiteral("z-host.json"),
                                   .Start = QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   .Serial = {},
                                   .Verdict = QStringLiteral("INCOMPLETE"),
                                   .LastUpdate = QStringLiteral("2026-12-17T10:01:00.000Z"),
                                   .RunId = QStringLiteral("s"),
                                   .Attempts = {Fail, {}},
                                   .Complete = false}}},
                      // A session ended before any test, and one whose tests never ran.
                      TAgreeCase{"NoTests",
                                 {{.File = QStringLiteral("a.json"),
                                   .Start = QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   .Serial = QStringLiteral("SN1"),
                                   .Verdict = QStringLiteral("FAIL"),
                                   .Attempts = {}},
                                  {.File = QStringLiteral("b.json"),
                                   .Start = QStringLiteral("2026-12-17T11:00:00.000Z"),
                                   .Serial = QStringLiteral("SN2"),
                                   .Attempts = {{}, {}, {}}}}},
                      // A test retested until it passed and once more; one not applicable; one
                      // cut short and run again.
                      TAgreeCase{
                          "RetestedTest",
                          {{.File = QStringLiteral("a.json"),
                            .Start = QStringLiteral("2026-12-17T10:00:00.000Z"),
                            .Serial = QStringLiteral("SN1"),
                            .Verdict = QStringLiteral("FAIL"),
                            .Attempts = {{QStringLiteral("FAIL"), QStringLiteral("PASS"), QStringLiteral("FAIL")},
                                         {QStringLiteral("NOT_APPLICABLE")},
                                         {QStringLiteral("INTERRUPTED"), QStringLiteral("PASS")}}},
                           {.File = QStringLiteral("b.json"),
                            .Start = QStringLiteral("2026-12-17T11:00:00.000Z"),
                            .Serial = QStringLiteral("SN1"),
                            .Attempts = {{QStringLiteral("FAIL"), QStringLiteral("PASS")}, Pass, Pass}}}},
                      // Text from a scanner and a network: quotes, SQL, escapes, control
                      // characters and a NUL in the serial, the host and the station.
                      TAgreeCase{"HostileText",
                                 {{.File = QStringLiteral("a.json"),
                                   .Start = QStringLiteral("2026-12-17T10:00:00.000Z"),
                                   .Serial = QStringLiteral("SN'); DROP TABLE board_session; -- \\' \"x\" $$ $1 %s"),
                                   .Host = QStringLiteral("host\t'\\\"; --"),
                                   .Station = QStringLiteral("bench'); DELETE FROM korvex_schema; --")},
                                  {.File = QStringLiteral("b.json"),
                                   .Start = QStringLiteral("2026-12-17T11:00:00.000Z"),
                                   .Serial = QStringLiteral("SN") + QChar(0) + QStringLiteral("9\x1b[2J\n,=1+1"),
                                   .Verdict = QStringLiteral("FAIL"),
                                   .Host = QStringLiteral("{\"serial\": 1}|\u00e9\u4e2d")}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// --station and --since: the store's summary of what a folder of those sessions alone sums up to.
TEST_F(Store, FiltersPickTheSessions)
{
    Init();
    std::vector<TRec> records = ThreeBoards;
    // Only the second record moves to bench-8, so the station filter has something to tell apart
    // in both directions.
    records[1].Station = QStringLiteral("bench-8");
    WriteRecords(FFolder.path(), records);
    ASSERT_EQ(Push(FFolder.path()).Status, 0);
    // The options, and the sessions they must let through. The bound of --since is inclusive:
    // 11:00:00.000 keeps the session that started at that very moment, and one millisecond more
    // drops it. In the last case both filters apply together, which leaves the third session
    // alone.
    const struct {
        QStringList Options;
        std::vector<TRec> Expected;
    } cases[] = {
        {{QStringLiteral("--station"), QStringLiteral("bench-8")}, {records[1]}},
        {{QStringLiteral("--station"), QStringLiteral("bench-7")}, {records[0], records[2]}},
        {{QStringLiteral("--since"), QStringLiteral("2026-12-18")}, {records[2]}},
        {{QStringLiteral("--since"), QStringLiteral("2026-12-17T11:00:00.000Z")}, {records[1], records[2]}},
        {{QStringLiteral("--since"), QStringLiteral("2026-12-17T11:00:00.001Z"), QStringLiteral("--station"),
          QStringLiteral("bench-7")},
         {records[2]}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that it holds the expected sessions and none from the
        // case before.
        QTemporaryDir expected;
        WriteRecords(expected.path(), c.Expected);
        const TRun store = Records(QStringList{QStringLiteral("--db"), FConninfo} + c.Options);
        EXPECT_EQ(store.Status, 0) << store.Errors.toStdString();
        // The folder is summed up without any filter. The store's output must match it in full, so
        // yields and totals have to be worked out from the filtered sessions and not from the
        // whole store.
        EXPECT_EQ(store.Output, Records({expected.path()}).Output) << c.Options.join(u' ').toStdString();
    }
}

} // namespace
