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

namespace {

QJsonObject Attempt(const QString& time, bool fail, const QJsonArray& measurements)
{
    QJsonArray lines;
    for (int i = 0; i < 20; ++i)
        lines.append(QStringLiteral("\tStep %1: reading within limits").arg(i));
    return {{QStringLiteral("start"), time},
            {QStringLiteral("end"), time},
            {QStringLiteral("startedBy"), QStringLiteral("test_all")},
            {QStringLiteral("options"), QJsonObject{{QStringLiteral("halvecor"), false}}},
            {QStringLiteral("outcome"), fail ? QStringLiteral("FAIL") : QStringLiteral("PASS")},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("measurements"), measurements}};
}

QByteArray Record(int index, const QString& serial, const QDateTime& start, bool fail, QRandomGenerator& random)
{
    const QString time = start.toString(Qt::ISODateWithMs);
    static const char* titles[] = {"Barcode",       "DIO Pullup",      "DIO Loopback",   "Calibration Voltages",
                                   "A/D SE Ground", "A/D SE Unipolar", "A/D SE Bipolar", "A/D Differential",
                                   "A/D Calibrate", "D/A Ranges",      "D/A Ramp",       "D/A Calibrate"};
    QJsonArray tests;
    for (int t = 0; t < 12; ++t) {
        const int count = t >= 4 && t <= 7 ? 64 : t == 3 || t == 8 || t == 11 ? 24 : 0;
        QJsonArray measurements;
        const bool testFails = fail && t == 4;
        for (int m = 0; m < count; ++m) {
            const double value = random.bounded(2000) / 1e6 - 0.001 + (testFails && m == 5 ? 0.5 : 0);
            measurements.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("channel %1").arg(m)},
                                            {QStringLiteral("value"), value},
                                            {QStringLiteral("unit"), QStringLiteral("V")},
                                            {QStringLiteral("low"), -0.01},
                                            {QStringLiteral("high"), 0.01},
                                            {QStringLiteral("pass"), value >= -0.01 && value <= 0.01}});
        }
        tests.append(
            QJsonObject{{QStringLiteral("panel"), t},
                        {QStringLiteral("title"), QLatin1String(titles[t])},
                        {QStringLiteral("outcome"), testFails ? QStringLiteral("FAIL") : QStringLiteral("PASS")},
                        {QStringLiteral("attempts"), QJsonArray{Attempt(time, testFails, measurements)}}});
    }
    const QJsonObject profile{{QStringLiteral("channels"), 64},
                              {QStringLiteral("submux32"), false},
                              {QStringLiteral("differentialApplies"), true},
                              {QStringLiteral("hasDacs"), true},
                              {QStringLiteral("featuresUnread"), false}};
    const QJsonObject record{{QStringLiteral("schema"), QLatin1String(RecordSchemaName)},
                             {QStringLiteral("schemaVersion"), RecordSchemaVersion},
                             {QStringLiteral("runId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {QStringLiteral("software"),
                              QJsonObject{{QStringLiteral("name"), QStringLiteral("KorvexTest")},
                                          {QStringLiteral("version"), QStringLiteral("1.0")}}},
                             {QStringLiteral("station"),
                              QJsonObject{{QStringLiteral("hostName"), QStringLiteral("bench-%1").arg(index % 3)},
                                          {QStringLiteral("login"), QStringLiteral("tech")},
                                          {QStringLiteral("library"), QStringLiteral("libKorvexDrv.so")}}},
                             {QStringLiteral("board"),
                              QJsonObject{{QStringLiteral("host"), QStringLiteral("sim-64")},
                                          {QStringLiteral("profile"), profile},
                                          {QStringLiteral("model"), QStringLiteral("Korvex-O16-64")},
                                          {QStringLiteral("serial"), serial}}},
                             {QStringLiteral("start"), time},
                             {QStringLiteral("lastUpdate"), time},
                             {QStringLiteral("end"), time},
                             {QStringLiteral("complete"), true},
                             {QStringLiteral("verdict"), fail ? QStringLiteral("FAIL") : QStringLiteral("PASS")},
                             {QStringLiteral("tests"), tests},
                             {QStringLiteral("testAllRuns"), QJsonArray{}},
                             {QStringLiteral("writeErrors"), QJsonArray{}}};
    return QJsonDocument(record).toJson();
}

// One in twenty boards fails its first session and passes the retest.
void WriteFolder(const QString& dir, int sessions)
{
    QRandomGenerator random(20261217);
    QDateTime time(QDate(2026, 1, 5), QTime(7, 0), Qt::UTC);
    for (int i = 0, board = 0; i < sessions; ++board) {
        const QString serial = QStringLiteral("PSH%1").arg(board, 6, 10, QLatin1Char('0'));
        const bool retest = board % 20 == 7 && i + 1 < sessions;
        for (int s = 0; s < (retest ? 2 : 1); ++s, ++i) {
            time = time.addSecs(150);
            const QString day = time.toString(QStringLiteral("yyyy-MM-dd"));
            QDir().mkpath(dir + u'/' + day);
            QFile f(QStringLiteral("%1/%2/%3_%4.json")
                        .arg(dir, day, time.toString(QStringLiteral("HHmmss.zzz'Z'")), serial));
            if (f.open(QIODevice::WriteOnly))
                f.write(Record(i, serial, time, retest && s == 0, random));
        }
    }
}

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
    WriteFolder(folder.path(), sessions);

    QElapsedTimer timer;
    timer.start();
    QStringList warnings;
    int read = 0;
    ForEachRecordFile(folder.path(), warnings, [&read](const TRecordFile&) { ++read; });
    const double readSeconds = timer.nsecsElapsed() / 1e9;

    // An empty database of its own, made anew.
    {
        TStoreConnection admin;
        TStoreFault fault = TStoreFault::None;
        QString why;
        if (!admin.Open(QStringLiteral("dbname=korvex"), fault, why)) {
            std::fprintf(stderr, "store bench: %s\n", qPrintable(why));
            return 1;
        }
        admin.Exec("DROP DATABASE IF EXISTS korvex_push_bench");
        const TPgResult made = admin.Exec("CREATE DATABASE korvex_push_bench");
        if (!made.Ok()) {
            std::fprintf(stderr, "store bench: %s\n", qPrintable(made.Message()));
            return 1;
        }
    }
    const QString conninfo = QStringLiteral("dbname=korvex_push_bench");
    QString output;
    QString errors;
    if (StoreCommand({QStringLiteral("db-init"), conninfo}, output, errors) != 0) {
        std::fprintf(stderr, "%s", qPrintable(errors));
        return 1;
    }
    errors.clear();
    timer.restart();
    const int status
        = StoreCommand({QStringLiteral("push"), folder.path(), QStringLiteral("--db"), conninfo}, output, errors);
    const double pushSeconds = timer.nsecsElapsed() / 1e9;
    if (status != 0) {
        std::fprintf(stderr, "%s", qPrintable(errors));
        return 1;
    }
    const double rate = sessions / pushSeconds;
    std::printf("Push into the line's store: %d sessions of about 330 measurements each, into an empty database\n",
                sessions);
    std::printf("  the folder only read and checked: %.1f s (%.0f sessions a second)\n", readSeconds,
                read / readSeconds);
    std::printf("  push (reading included): %.1f s, %.0f sessions a second\n", pushSeconds, rate);
    std::printf("  target: push at least 500 sessions a second: %s\n", Met(rate >= 500));
    return 0;
}
