// Results records made by hand, whole as the station writes them (the committed schema allows
// each), for the tests and the benchmark of the engineer's command. QtCore only, no test
// framework: the benchmark links it too.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

struct TBuiltMeasurement {
    QString Name;
    QJsonValue Value; // null: could not be read
    QJsonValue Low;   // null: no limit on this side
    QJsonValue High;
    bool Pass = true;
    QString Unit = QStringLiteral("V");
};

struct TBuiltAttempt {
    QString Start;
    QString Outcome; // RUNNING: no end yet
    std::vector<TBuiltMeasurement> Measurements = {};
    QString StartedBy = QStringLiteral("test_all");
    QStringList Lines = {};
};

struct TBuiltTest {
    QString Title;
    std::vector<TBuiltAttempt> Attempts;
    QString Outcome = {}; // empty: the last attempt's, NOT_RUN without one
};

struct TBuiltRecord {
    QString RunId; // a UUID; any other text stands for the one RunIdFor gives it
    QString Start;
    QString Verdict;
    QString Serial; // empty: not known yet (null in the record)
    QString Model;  // empty: not known yet
    std::vector<TBuiltTest> Tests;
    bool Complete = true;
    QString LastUpdate = {}; // empty: the start
    QString Host = QStringLiteral("sim-64");
    QString Station = QStringLiteral("bench-1");
    int Channels = 64;
};

// The same text always gives the same run id.
QString RunIdFor(const QString& text);

QJsonObject BuiltRecordObject(const TBuiltRecord& record);
QByteArray BuiltRecordJson(const TBuiltRecord& record);

// A folder of synthetic sessions for the benchmarks, shaped like a 64-channel board's Test All
// (twelve tests, about 330 measurements) in the station's day folders; one in twenty boards fails
// its first session and passes the retest. Serials are serialPrefix and six digits. Returns the
// bytes written.
qint64 WriteTestAllFolder(const QString& dir, int sessions, const QString& serialPrefix);
