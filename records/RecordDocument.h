// A board session as the results record's JSON document (records/korvextest-record.schema.json
// writes its shape down).
#pragma once

#include "station/RunModel.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

inline constexpr char RecordSchemaName[] = "korvextest-record";
inline constexpr int RecordSchemaVersion = 1;

// What the record says about the station, the same for every board it tests.
struct TStationFacts {
    QString Software;    // the program's name
    QString Version;     // its version
    QString HostName;    // the computer's
    QString Login;       // the operator's
    QString LibraryFile; // the board library's file actually loaded
};

// Fills HostName and Login from the system; the rest is the caller's.
TStationFacts SystemStationFacts(const QString& software, const QString& version, const QString& libraryFile);

// A write of the record that failed, kept until a later write carries it.
struct TWriteError {
    QDateTime Time; // UTC
    QString Message;
};

// ISO-8601 in UTC with milliseconds, or null for an invalid time (a running attempt's end).
QJsonValue RecordTime(const QDateTime& time);

// The model's session (open or the last one ended) as its record; a running attempt holds the lines
// its panel shows so far.
QJsonObject RecordDocument(const TRunModel& model, const QUuid& runId, const TStationFacts& facts,
                           const std::vector<TWriteError>& writeErrors);
