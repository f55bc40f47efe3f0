// The line's store read back as the summary reads a folder: the same sessions, so the same lines
// and yields.
#pragma once

#include "StoreConnection.h"
#include "records/RecordSummary.h"

#include <QDateTime>
#include <QString>

struct TStoreFilter {
    QDateTime Since; // invalid: no bound
    QString Station; // the station's host name; empty: every station
};

// Every session the filter lets through; false, the fault and why when the store cannot be read.
bool ReadStoredRecords(TStoreConnection& connection, const TStoreFilter& filter, TRecordSet& records,
                       TStoreFault& fault, QString& why);
