// korvextest-records report: a static site that opens from disk, with no network and no server:
// a page per board session and index.html, the line report. QtCore only.
#pragma once

#include "ReportRecords.h"

#include <QString>
#include <QStringList>

struct TReportWritten {
    QStringList BoardPages; // relative to the output folder, in order of start
    QStringList Warnings;   // files named and skipped
    QString Error;          // the site could not be written: nothing else is reliable
};

// Writes the sessions of the source's records that pass the filter into out (made when missing),
// each record read once; a session written twice (renamed) counts once, its latest.
TReportWritten WriteReportSite(const TRecordSource& source, const TReportFilter& filter, const QString& out);
// The records under dir.
TReportWritten WriteReportSite(const QString& dir, const TReportFilter& filter, const QString& out);

// One session's page, as WriteReportSite writes it.
QString BoardPageHtml(const TReportSession& session);
