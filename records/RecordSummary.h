// What the test engineer's command reads from a results folder: one line per board session, then
// each test's first-pass yield and failures. QtCore only; korvextest-records is a thin main.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct TSessionSummary {
    QString File;
    QString RunId;
    QString Start; // as the record has it (ISO-8601 UTC, so it sorts as text)
    QString LastUpdate;
    QString Serial; // empty while unknown
    QString Model;
    QString Verdict; // the record's, or INTERRUPTED for a session that did not end
    QStringList FailedTests;
    // Per test in panel order: its title, and whether its first attempt passed (none: not run or
    // not applicable, so it does not count towards the yield).
    struct TTest {
        QString Title;
        bool Counted = false;
        bool FirstPassed = false;
        bool Failed = false; // any attempt of it failed
    };
    std::vector<TTest> Tests;
};

struct TRecordSet {
    std::vector<TSessionSummary> Sessions; // sorted by start
    QStringList Warnings;                  // one line per file skipped
};

// Reads every *.json under dir (its subfolders too). Not a record: one warning, skipped. One
// session written twice (its file renamed when the serial became known) counts once, its latest.
TRecordSet ReadRecords(const QString& dir);

QString SummaryText(const TRecordSet& records);
QString SummaryCsv(const TRecordSet& records);
// One CSV field, quoted as needed and kept from reading as a formula; a line (CRLF) of them.
QString CsvField(const QString& text);
QString CsvLine(const QStringList& fields);

// The command: arguments after the program's name. Exit status 0, 1 when the folder cannot be
// read, 2 for a command line it does not take.
int RecordsCommand(const QStringList& arguments, QString& output, QString& errors);
