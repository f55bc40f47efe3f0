// Reading what a results record wrote, for the tests of the record and of the station that keeps
// it: its files, its JSON, and its faults against the schema as committed
// (records/korvextest-record.schema.json). QtCore only.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The record's JSON, or an empty object (with a test failure) when it does not parse.
QJsonObject ReadRecord(const QString& path);
// The faults of the document against the committed schema; empty when it conforms.
QStringList RecordSchemaFaults(const QJsonObject& record);
// Every file under dir, relative to it, sorted.
QStringList FilesUnder(const QString& dir);
// True when path, resolved, lies inside dir.
bool LiesInside(const QString& path, const QString& dir);
