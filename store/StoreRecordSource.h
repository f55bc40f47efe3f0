// The line's store as the reports' source of records: each stored session handed to the same code
// as a folder's file, as the bytes the station wrote into that file.
#pragma once

#include "StoreConnection.h"
#include "records/ReportCommand.h"
#include "records/ReportRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// A stored record's text (record_text where the record held a NUL, else the jsonb as text) as the
// record: false and why when it is not JSON or not a record the schema allows. bytes: the record
// as the station writes its file (the same document, the station's layout), so that the SHA-256
// of a board page is the same from the store as from the folder.
bool StoredRecord(const QByteArray& text, QJsonObject& record, QByteArray& bytes, QString& why);

// The sessions of the store that may pass the filter (the SQL narrows by the indexed columns; the
// report's own filter decides), read in batches through a cursor so that no more than a batch is
// held. The connection must stay open while the source is used.
TRecordSource StoreRecords(TStoreConnection& connection, const TReportFilter& filter);

// The reports' --db: connects to conninfo and checks the schema, for ReportCommand.
bool OpenStoreRecords(const QString& conninfo, const TReportFilter& filter, TRecordSource& source, QString& why);
