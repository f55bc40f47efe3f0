// Records into the line's store: one record a transaction, idempotent by its run id, a later
// lastUpdate replacing an earlier one and never the reverse.
#pragma once

#include "StoreConnection.h"

#include <QJsonObject>
#include <QString>

#include <vector>

enum class TPut { Added, Replaced, Kept, Failed };

// A record as the store takes it: its compact text (a NUL as U+FFFD), the exact text when that
// differs, and its file, each UTF-8. Made on any thread.
struct TPreparedRecord {
    QByteArray Stored;
    QByteArray Exact; // null unless the record holds a NUL
    QByteArray File;
    QString RunId;           // as the server reads it: one session, one run id, whatever its spelling
    QByteArray Measurements; // its measurement rows in COPY's text form
};
// A record checked against the record's schema already.
TPreparedRecord PrepareRecord(const QJsonObject& record, const QString& file);
// A file's bytes, when the records' quick reader is sure they are a record: what PrepareRecord
// would make of them, read without Qt's parser, and the record's text as the file has it (the
// same JSON; a figure as written, «1.50» where PrepareRecord writes «1.5»). False when the quick
// reader is not sure: parse and check them, then PrepareRecord.
bool PrepareRecordBytes(const QByteArray& bytes, const QString& file, TPreparedRecord& prepared);
TPut PutPrepared(TStoreConnection& connection, const TPreparedRecord& prepared, TStoreFault& fault, QString& why);

struct TPutResult {
    TPut Put = TPut::Failed;
    TStoreFault Fault = TStoreFault::None;
    QString Why;
};
// Puts several records in one transaction, each by the same rule as alone. A record the server
// refuses costs the others nothing: they are put again one by one. A connection lost fails every
// record not yet committed.
std::vector<TPutResult> PutBatch(TStoreConnection& connection, const std::vector<TPreparedRecord>& records);

// Puts one record (checked against the record's schema already); file: its name relative to its
// results folder. On failure, the fault and why.
TPut PutRecord(TStoreConnection& connection, const QJsonObject& record, const QString& file, TStoreFault& fault,
               QString& why);

// korvextest-records push DIR --db CONNINFO: every record the summary would read under dir.
// Lines for stderr in errors; exit status 0 when every record is in the store, 1 when one is not.
int PushFolder(const QString& dir, const QString& conninfo, QString& errors);
