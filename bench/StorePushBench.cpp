// Push into the line's store: a results folder of synthetic board sessions shaped like a
// 64-channel board's Test All (about 330 measurements each), pushed into an empty database of the
// cluster that PGHOST and PGPASSFILE name (scripts/bench starts a throw-away one). Prints the
// sessions a second, and the same folder only read and checked, which the push includes.
//
//     korvextest_store_bench [sessions]     (default 10000)
#include "records/RecordDocument.h"
#include "records/RecordSummary.h"
#include "store/StoreCommand.h"
#include "store/StoreConnection.h"
#include "testsupport/RecordBuilder.h"
#include "testsupport/StoreBenchDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

const char* Met(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir folder;
    WriteTestAllFolder(folder.path(), sessions, QStringLiteral("PSH"));
    // The folder at rest, as a push meets it: its written pages reach the disk now, not while the
    // push is timed.
    ::sync();

    QElapsedTimer timer;
    timer.start();
    QStringList warnings;
    int read = 0;
    ForEachRecordFile(folder.path(), warnings, [&read](const TRecordFile&) { ++read; });
    const double readSeconds = timer.nsecsElapsed() / 1e9;

    const QString conninfo = MakeBenchDatabase("korvex_push_bench");
    if (conninfo.isEmpty())
        return 1;
    QString errors;
    QString output;
    timer.restart();
    const std::clock_t processor = std::clock();
    const int status
        = StoreCommand({QStringLiteral("push"), folder.path(), QStringLiteral("--db"), conninfo}, output, errors);
    const double pushSeconds = timer.nsecsElapsed() / 1e9;
    const double processorSeconds = double(std::clock() - processor) / CLOCKS_PER_SEC;
    if (status != 0) {
        std::fprintf(stderr, "%s", qPrintable(errors));
        return 1;
    }
    const double rate = sessions / pushSeconds;
    std::printf("Push into the line's store: %d sessions of about 330 measurements each, into an empty database\n",
                sessions);
    std::printf("  the folder only read and checked: %.1f s (%.0f sessions a second)\n", readSeconds,
                read / readSeconds);
    std::printf("  push (reading included): %.1f s, %.0f sessions a second (this program's processor time %.1f s)\n",
                pushSeconds, rate, processorSeconds);
    std::printf("  target: push at least 500 sessions a second: %s\n", Met(rate >= 500));
    return 0;
}
