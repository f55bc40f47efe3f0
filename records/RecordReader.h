// The one way every view of a results folder reads it: a walk that follows no link, and each file
// held against the record's schema before anything of it is used. What is not a record is named
// in a warning and skipped. QtCore only.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class TJsonTape;

// No record comes near this size; a larger file is skipped unread.
inline constexpr qint64 MaxRecordFileBytes = 64 * 1024 * 1024;

// Text from a board, a scanner or a file name, fit for one line of the engineer's terminal:
// control characters and line breaks shown escaped.
QString EscapedText(const QString& text);

// Every *.json under dir (its subfolders too), relative to dir, sorted. A link is never followed
// and a folder that cannot be read is skipped: each adds a line to warnings, since its records
// would otherwise be missing without a word. Anything else, the station's temporaries
// («*.json.XXXXXX») among them, is no record.
QStringList RecordFileNames(const QString& dir, QStringList& warnings);

struct TRecordFile {
    QString Shown; // relative to the folder, escaped
    QByteArray Bytes;
    QJsonObject Record;
    QByteArray Prepared;  // what ForEachRecordFile's prepare made of it
    qsizetype Index = -1; // its place among those ForEachRecordOf reads
};

// One file read whole and checked: false, and the warning's line in warning, when it is a link,
// larger than MaxRecordFileBytes, not JSON, or not a record the schema allows.
bool ReadRecordFile(const QString& path, const QString& relative, TRecordFile& file, QString& warning);
// The same, the bytes judged by check in place of CheckRecordBytes: false, and why (the words after
// «skipped, »), when they are no record.
bool ReadRecordFileWith(const QString& path, const QString& relative, TRecordFile& file, QString& warning,
                        const std::function<bool(TRecordFile&, QString& why)>& check);

// bytes as a record: false, and why (the words after «skipped, »), when they are not JSON or not
// a record the schema allows.
bool CheckRecordBytes(const QByteArray& bytes, QJsonObject& record, QString& why);
// The object as a record: the same check without the parsing.
bool CheckRecordObject(const QJsonObject& record, QString& why);
// The document on tape as a record, for a reader that skips Qt's parser: true only where
// CheckRecordBytes would take the same bytes. False says nothing: ask CheckRecordBytes.
bool SurelyRecord(const TJsonTape& tape);

// Each record under dir, in the order of RecordFileNames; the rest add to warnings. The files are
// read on every core; prepare, when given, runs there too for each record (it must touch nothing
// shared), visit on the caller's thread.
void ForEachRecordFile(const QString& dir, QStringList& warnings, const std::function<void(const TRecordFile&)>& visit,
                       const std::function<void(TRecordFile&)>& prepare = {});

// count records from anywhere, as ForEachRecordFile reads a folder's: read(i, file, warning) fills
// the i-th (Shown, Bytes, Record, checked) or says why not, on every core; visit in order.
void ForEachRecordOf(qsizetype count, const std::function<bool(qsizetype, TRecordFile&, QString&)>& read,
                     QStringList& warnings, const std::function<void(const TRecordFile&)>& visit,
                     const std::function<void(TRecordFile&)>& prepare = {});
