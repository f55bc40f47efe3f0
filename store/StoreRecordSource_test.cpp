// The reports read from the line's store against a real server: the same records pushed to the
// store and kept in a folder give the same pages and the same measurements CSV, and a stored row
// that is no record is named and skipped.
#include "records/ReportCommand.h"
#include "store/StoreCommand.h"
#include "testsupport/PgDatabaseTest.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

TBuiltAttempt Attempt(const char* start, const char* outcome, std::vector<TBuiltMeasurement> measurements,
                      QStringList lines = {})
{
    return {QLatin1String(start), QLatin1String(outcome), std::move(measurements), QStringLiteral("test_all"),
            std::move(lines)};
}

// The limits are fixed at -0.01 and 0.01, but pass is the caller's word and is not worked out from
// them. A default QJsonValue stands for a measurement without a value.
TBuiltMeasurement Figure(const char* name, QJsonValue value, bool pass)
{
    return {QLatin1String(name), value, -0.01, 0.01, pass};
}

// Every board starts with a passing test that has no measurements, so the figures in the CSV can
// come only from the attempts given in ground. The serial alone is read as UTF-8.
TBuiltRecord Board(const char* runId, const char* serial, const char* start, const char* verdict,
                   std::vector<TBuiltAttempt> ground, const char* station = "bench-1", const char* model = "KX-64")
{
    TBuiltRecord record{QLatin1String(runId),
                        QLatin1String(start),
                        QLatin1String(verdict),
                        QString::fromUtf8(serial),
                        QLatin1String(model),
                        {{QStringLiteral("DIO Pullup"), {Attempt(start, "PASS", {})}},
                         {QStringLiteral("A/D SE Ground"), std::move(ground)}}};
    record.Station = QLatin1String(station);
    return record;
}

// Holds the same records twice, as files in a results folder and as rows pushed from that folder,
// so that each test can set one way of reading against the other. The five files make four
// sessions, since two of them share the run id run-d.
class StoreReport : public TPgDatabaseTest {
protected:
    void SetUp() override
    {
        TPgDatabaseTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // the set-up would go on with no database.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(FTemp.isValid());
        FDir = FTemp.path() + QStringLiteral("/results");
        QString output, errors;
        // The tables must exist before the push at the end can fill them.
        ASSERT_EQ(StoreCommand({QStringLiteral("db-init"), FConninfo}, output, errors), 0) << errors.toStdString();
        // Two days, two stations, two models; a failure retested; a serial not known; a line
        // holding a NUL (the store keeps that record's exact text); a serial with markup; a
        // session renamed when its serial became known, its earlier file left behind (and read
        // first: its rows give way to the later state's).
        Write(QStringLiteral("2026-03-01/a.json"),
              Board("run-a", "SN1", "2026-03-01T08:00:00.000Z", "PASS",
                    {Attempt("2026-03-01T08:00:02.000Z", "PASS",
                             {Figure("channel 0", 0.001, true), Figure("channel 1", 0.0025, true)})}));
        // QStringLiteral takes its length from the literal, so the NUL stays inside the line and
        // does not end it.
        Write(QStringLiteral("2026-03-01/b.json"),
              Board("run-b", "<b>SN2</b>", "2026-03-01T09:00:00.000Z", "PASS",
                    {Attempt("2026-03-01T09:00:02.000Z", "FAIL",
                             {Figure("channel 0", 0.5, false), Figure("channel 1", QJsonValue(), false)},
                             {QStringLiteral("read \u0000 back")}),
                     Attempt("2026-03-01T09:01:00.000Z", "PASS", {Figure("channel 0", -0.004, true)})},
                    "bench-2"));
        Write(QStringLiteral("2026-03-02/c.json"),
              Board("run-c", "", "2026-03-02T10:00:00.000Z", "FAIL",
                    {Attempt("2026-03-02T10:00:02.000Z", "FAIL", {Figure("channel 0", 0.02, false)})}, "bench-1",
                    "KX-16"));
        // The same run id as the record written after it, with an earlier lastUpdate and no
        // serial. Only one of the two states may show up in a report: 11:00:01 gives way to
        // 11:05:00.
        TBuiltRecord early
            = Board("run-d", "", "2026-03-02T11:00:00.000Z", "FAIL",
                    {Attempt("2026-03-02T11:00:01.000Z", "RUNNING", {Figure("channel 0", 0.003, true)})});
        early.LastUpdate = QStringLiteral("2026-03-02T11:00:01.000Z");
        early.Complete = false;
        Write(QStringLiteral("2026-03-02/d1-host.json"), early);
        TBuiltRecord late = Board("run-d", "SN4", "2026-03-02T11:00:00.000Z", "PASS",
                                  {Attempt("2026-03-02T11:00:02.000Z", "PASS", {Figure("channel 0", 1e-05, true)})});
        late.LastUpdate = QStringLiteral("2026-03-02T11:05:00.000Z");
        Write(QStringLiteral("2026-03-02/d2-SN4.json"), late);
        ASSERT_EQ(StoreCommand({QStringLiteral("push"), FDir, QStringLiteral("--db"), FConninfo}, output, errors), 0)
            << errors.toStdString();
    }

    // An ASSERT here leaves only this helper, not the SetUp that called it. The file is flushed
    // and closed when it goes out of scope, so each record is whole on disk before the push reads
    // the folder.
    void Write(const QString& name, const TBuiltRecord& record)
    {
        const QString path = FDir + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BuiltRecordJson(record));
    }

    // The command as korvextest-records runs it: its output, errors and status.
    struct TRun {
        int Status;
        QByteArray Output;
        QString Errors;
    };
    // Folder and database runs share this one entry, so a test compares them by changing nothing
    // but the arguments. The output is collected in memory.
    static TRun Run(const QStringList& arguments)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TRun run{};
        run.Status = IsStoreReportCommand(arguments) ? StoreReportCommand(arguments, buffer, run.Errors)
                                                     : ReportCommand(arguments, buffer, run.Errors);
        run.Output = buffer.data();
        return run;
    }

    // Every file of a written site, by its path in the site.
    static std::map<QString, QByteArray> Site(const QString& out)
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
            // returns void.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[QDir(out).relativeFilePath(path)] = file.readAll();
        }
        return files;
    }

    // Removed with everything in it when the test ends. The sites are written beside the results
    // folder, not inside it, so no run takes another's pages for results.
    QTemporaryDir FTemp;
    QString FDir;
};

TEST_F(StoreReport, TheStoreGivesTheFoldersPagesAndCsv)
{
    // Boards is the number of sessions that pass the filter. The starts are 1 March 08:00 and
    // 09:00, then 2 March 10:00 and 11:00. Both bounds include their own moment: since 09:00 on 1
    // March keeps three, and until 10:00 on 2 March also keeps three. An until that is only a day
    // covers the whole of it, so 2026-03-01 keeps two.
    const struct {
        QStringList Filter;
        size_t Boards;
    } cases[] = {
        {{}, 4},
        {{QStringLiteral("--since"), QStringLiteral("2026-03-02")}, 2},
        {{QStringLiteral("--since"), QStringLiteral("2026-03-01T09:00:00.000Z")}, 3},
        {{QStringLiteral("--until"), QStringLiteral("2026-03-01")}, 2},
        {{QStringLiteral("--until"), QStringLiteral("2026-03-02T10:00:00.000Z")}, 3},
        {{QStringLiteral("--model"), QStringLiteral("KX-16")}, 1},
        {{QStringLiteral("--station"), QStringLiteral("bench-2")}, 1},
        {{QStringLiteral("--station"), QStringLiteral("bench-9")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter.join(u' ').toStdString());
        const QString folderOut = FTemp.path() + QStringLiteral("/folder-site");
        const QString storeOut = FTemp.path() + QStringLiteral("/store-site");
        // Both sites go before each case, or pages left by a wider filter would be counted in a
        // narrower one.
        QDir(folderOut).removeRecursively();
        QDir(storeOut).removeRecursively();
        const TRun folder
            = Run(QStringList{QStringLiteral("report"), FDir, QStringLiteral("--out"), folderOut} + c.Filter);
        const TRun store = Run(
            QStringList{QStringLiteral("report"), QStringLiteral("--db"), FConninfo, QStringLiteral("--out"), storeOut}
            + c.Filter);
        ASSERT_EQ(folder.Status, 0) << folder.Errors.toStdString();
        ASSERT_EQ(store.Status, 0) << store.Errors.toStdString();
        EXPECT_EQ(store.Errors, QString());
        const std::map<QString, QByteArray> folderSite = Site(folderOut);
        const std::map<QString, QByteArray> storeSite = Site(storeOut);
        // One page a board and the index: no filter gives 5, and the station that matches nothing
        // still gives 1.
        EXPECT_EQ(folderSite.size(), c.Boards + 1);
        // The loop below looks up the folder's pages in the store's site only. With equal sizes,
        // finding each of them also proves that the store has no page of its own.
        ASSERT_EQ(storeSite.size(), folderSite.size());
        for (const auto& [page, bytes] : folderSite) {
            ASSERT_TRUE(storeSite.count(page)) << page.toStdString();
            // Compared inside EXPECT_TRUE so that a difference prints the page's name and not two
            // whole pages.
            EXPECT_TRUE(storeSite.at(page) == bytes) << page.toStdString();
        }

        // The same filter again for the CSV, which must agree as well as the pages.
        const TRun folderCsv
            = Run(QStringList{QStringLiteral("measurements"), FDir, QStringLiteral("--csv")} + c.Filter);
        const TRun storeCsv = Run(
            QStringList{QStringLiteral("measurements"), QStringLiteral("--db"), FConninfo, QStringLiteral("--csv")}
            + c.Filter);
        EXPECT_EQ(storeCsv.Status, 0) << storeCsv.Errors.toStdString();
        EXPECT_EQ(storeCsv.Errors, QString());
        EXPECT_EQ(QString::fromUtf8(storeCsv.Output), QString::fromUtf8(folderCsv.Output));
    }
}

TEST_F(StoreReport, RowsThatAreNoRecordAreNamedAndSkipped)
{
    QString why;
    // The rows are spoiled directly on the server. For SN1 the broken text goes into record_text,
    // which the query prefers, so the intact record column does not rescue it. For SN4 record_text
    // is cleared, so the query falls back to record: valid JSON, yet no record.
    ASSERT_TRUE(TPgTestCluster::Shared().Admin(
        FDatabase,
        QStringLiteral("UPDATE board_session SET record_text = '{\"schema\": \"korvextest-rec' WHERE serial = 'SN1';"
                       "UPDATE board_session SET record = '{\"name\": \"something else\"}', record_text = NULL"
                       " WHERE serial = 'SN4';"),
        why))
        << why.toStdString();
    // In the order of the cursor, which sorts by start time: the session of 1 March comes before
    // that of 2 March.
    const QStringList skipped{
        QStringLiteral("korvextest-records: 2026-03-01/a.json in the database: skipped, not JSON: unterminated string"),
        QStringLiteral("korvextest-records: 2026-03-02/d2-SN4.json in the database: skipped, not a KorvexTest record")};
    const QString out = FTemp.path() + QStringLiteral("/site");
    const TRun report
        = Run({QStringLiteral("report"), QStringLiteral("--db"), FConninfo, QStringLiteral("--out"), out});
    // Skipped rows do not make the command fail; they are only reported.
    ASSERT_EQ(report.Status, 0) << report.Errors.toStdString();
    EXPECT_EQ(report.Errors.split(u'\n', Qt::SkipEmptyParts), skipped);
    // Four sessions less the two skipped leave two board pages, and the index makes three.
    EXPECT_EQ(Site(out).size(), 3u);
    // The warning must also stand in the index, where a reader of the site sees it without the
    // command's errors.
    QFile index(out + QStringLiteral("/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(index.readAll().contains("2026-03-02/d2-SN4.json in the database: skipped"));
    const TRun csv = Run({QStringLiteral("measurements"), QStringLiteral("--db"), FConninfo, QStringLiteral("--csv")});
    EXPECT_EQ(csv.Status, 0);
    EXPECT_EQ(csv.Errors.split(u'\n', Qt::SkipEmptyParts), skipped);
    // The spoiled session leaves no row behind, while run-b, which was not touched, must still be
    // found by the run id that RunIdFor makes of its short name.
    EXPECT_FALSE(csv.Output.contains("SN1"));
    EXPECT_TRUE(csv.Output.contains(RunIdFor(QStringLiteral("run-b")).toUtf8()));
}

// Uses the running server with a database name it does not have, so opening the connection is what
// fails. Only the start of the message is compared, as the rest carries the server's own reason,
// and no part of a CSV may have been written.
TEST_F(StoreReport, AStoreThatCannotBeReadFailsWithItsReason)
{
    const TRun run
        = Run({QStringLiteral("measurements"), QStringLiteral("--db"),
               TPgTestCluster::Shared().Conninfo(QStringLiteral("no_such_database")), QStringLiteral("--csv")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Errors.startsWith(QStringLiteral("korvextest-records: cannot read the database, ")))
        << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.isEmpty());
}

} // namespace
