// The line's summary from the store: a database of 100,000 board sessions shaped like a 64-channel
// board's Test All, made quickly (a few sessions pushed, then copied by the server with new run
// ids, serials and times), summed up as `korvextest-records --db` does. Prints the seconds; the
// cluster is the one PGHOST and PGPASSFILE name (scripts/bench starts a throw-away one).
//
//     korvextest_store_summary_bench [sessions]     (default 100000)
#include "store/StoreCommand.h"
#include "store/StoreConnection.h"
#include "testsupport/RecordBuilder.h"
#include "testsupport/StoreBenchDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

const char* Met(bool met)
{
    return met ? "met" : "NOT met";
}

bool Check(const TPgResult& result)
{
    if (!result.Ok())
        std::fprintf(stderr, "store summary bench: %s\n", qPrintable(result.Message()));
    return result.Ok();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 100000;
    constexpr int Pushed = 50;
    QTemporaryDir folder;
    WriteTestAllFolder(folder.path(), Pushed, QStringLiteral("SUM"));
    const QString conninfo = MakeBenchDatabase("korvex_summary_bench");
    if (conninfo.isEmpty())
        return 1;
    QString errors;
    QString output;
    if (StoreCommand({QStringLiteral("push"), folder.path(), QStringLiteral("--db"), conninfo}, output, errors) != 0) {
        std::fprintf(stderr, "%s", qPrintable(errors));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    {
        // The copies keep the pushed sessions' rows but a small record of their own: the summary
        // reads the session's own columns and its tests' part, never the whole record, and a whole
        // one a copy would cost the bench minutes.
        // Their times as text in UTC, as the records write them, whatever zone the session has.
        TStoreConnection connection;
        TStoreFault fault = TStoreFault::None;
        QString why;
        if (!connection.Open(conninfo, fault, why)) {
            std::fprintf(stderr, "store summary bench: %s\n", qPrintable(why));
            return 1;
        }
        const QString copies = QString::number(sessions - Pushed);
        if (!Check(connection.Exec(
                "WITH source AS (SELECT row_number() OVER (ORDER BY run_id) - 1 AS k, station_host, login,"
                " software_name, software_version, library_file, board_host, model, serial, channels, start_time,"
                " last_update, end_time, complete, verdict, options, source_file, tests_key FROM board_session),"
                " copy AS (SELECT gen_random_uuid() AS id, n, source.* FROM generate_series(1, $1::integer) AS n"
                " JOIN source ON source.k = n % $2::integer)"
                " INSERT INTO board_session (run_id, station_host, login, software_name, software_version,"
                " library_file, board_host, model, serial, channels, start_time, last_update, end_time, complete,"
                " verdict, options, source_file, record, record_text, run_text, start_text, last_update_text,"
                " tests_key)"
                " SELECT id, station_host, login, software_name, software_version, library_file,"
                " board_host, model, serial || '-' || n, channels, start_time + n * interval '1 minute',"
                " last_update + n * interval '1 minute', end_time + n * interval '1 minute', complete, verdict,"
                " options, source_file || '-' || n, '{}', NULL, id::text,"
                " to_char((start_time + n * interval '1 minute') AT TIME ZONE 'UTC',"
                " 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"
                " to_char((last_update + n * interval '1 minute') AT TIME ZONE 'UTC',"
                " 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), tests_key"
                " FROM copy",
                {copies, QString::number(Pushed)}))
            || !Check(connection.Exec("VACUUM ANALYZE board_session")))
            return 1;
    }
    const double fillSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    output.clear();
    errors.clear();
    const std::clock_t processor = std::clock();
    const int status = StoreCommand({QStringLiteral("--db"), conninfo}, output, errors);
    const double summarySeconds = timer.nsecsElapsed() / 1e9;
    const double processorSeconds = double(std::clock() - processor) / CLOCKS_PER_SEC;
    if (status != 0) {
        std::fprintf(stderr, "%s", qPrintable(errors));
        return 1;
    }
    std::printf("The line's summary from the store: %d sessions of a 64-channel Test All\n", sessions);
    std::printf("  database filled in %.1f s; summary %.2f s (this program's processor time %.2f s), %d lines\n",
                fillSeconds, summarySeconds, processorSeconds, int(output.count(u'\n')));
    std::printf("  target: summary of %d sessions from the database at most 1 s: %s\n", sessions,
                Met(summarySeconds <= 1.0));
    return 0;
}
