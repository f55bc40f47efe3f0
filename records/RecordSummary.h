// What the test engineer's command reads from a results folder: one line per board session, the
// sessions that did not finish apart, then each test's yield per board. QtCore only;
// korvextest-records is a thin main.
#pragma once

#include "LineStatistics.h"
#include "RecordReader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TSessionSummary {
    QString File;
    QString RunId;
    QString Start; // as the record has it (ISO-8601 UTC, so it sorts as text)
    QString LastUpdate;
    QString Serial; // empty while unknown
    QString Host;
    QString Model;
    QString Verdict; // the record's, or INTERRUPTED for a session that did not end
    QStringList FailedTests;
    // Per test in panel order: its title, the outcome of its first attempt that passed or failed
    // and its last outcome when it passed or failed (else empty: not run, not applicable, cut
    // short), and whether any attempt failed.
    using TTest = TYieldTest;
    TYieldTests Tests;

    // Ended with a verdict that judges the board: only these count towards a yield.
    bool Finished() const;
    // The board as the engineer knows it: the serial, else the host it was reached at.
    QString Board() const;
};

struct TRecordSet {
    std::vector<TSessionSummary> Sessions; // sorted by start
    QStringList Warnings;                  // one line per file or folder skipped
};

// Reads every *.json under dir (its subfolders too, never through a link). Not a record, or not
// one the schema allows: one warning, skipped; so is a link, a folder that cannot be read and a
// file larger than MaxRecordFileBytes. One session written twice (its file renamed when the serial
// became known) counts once, its latest.
TRecordSet ReadRecords(const QString& dir);
// One record, already checked against the schema, as the summary sees it.
TSessionSummary SessionOfRecord(const QJsonObject& record, const QString& file);

// The sessions (finished ones, then the others apart), then the yields. Control characters in the
// records' text are shown escaped.
QString SummaryText(const TRecordSet& records);
// One table each: the sessions, or the yields.
QString SessionsCsv(const TRecordSet& records);
QString YieldCsv(const TRecordSet& records);
// One CSV field, quoted as needed and kept from reading as a formula; a line (CRLF) of them.
QString CsvField(const QString& text);
QString CsvLine(const QStringList& fields);

// The command: arguments after the program's name. Exit status 0, 1 when the folder cannot be
// read, 2 for a command line it does not take.
int RecordsCommand(const QStringList& arguments, QString& output, QString& errors);
