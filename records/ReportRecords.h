// A results folder read for the reports: which files hold the latest record of each session (in
// order of start, filtered), and one session read in full. QtCore only.
#pragma once

#include "RecordReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TReportMeasurement {
    QString Name;
    double Value; // NaN when it could not be read
    QString Unit;
    double Low; // NaN: no limit on this side
    double High;
    bool Pass;
};

struct TReportAttempt {
    QString Start;
    QString End;
    QString StartedBy;
    QString Outcome;
    std::vector<TReportMeasurement> Measurements;
};

struct TReportTest {
    QString Title;
    QString Outcome;
    std::vector<TReportAttempt> Attempts;
};

struct TReportSession {
    QString Shown; // the file, relative to the folder
    QString RunId;
    QString Software;
    QString Version;
    QString Station; // the computer's host name
    QString Login;
    QString Library;
    QString Host; // the board's
    QString Model;
    QString Serial;
    int Channels = 0;
    QString Start;
    QString LastUpdate;
    QString End;
    bool Complete = false;
    QString Verdict; // the record's, or INTERRUPTED for a session that did not end
    std::vector<TReportTest> Tests;
    QByteArray Sha256; // of the file as read, hex
};

struct TReportFilter {
    QString Since; // yyyy-MM-dd or an ISO-8601 time; empty: no bound
    QString Until; // a day includes the whole day
    QString Model;
    QString Station;
};

struct TReportFile {
    QString Path;
    QString Shown;
};

struct TReportFolder {
    std::vector<TReportFile> Files; // the latest record of each session that passes the filter, by start
    QStringList Warnings;           // one line per file skipped
};

// Reads every record under dir as the summary does (RecordReader.h): what is not one is named in a
// warning and skipped. One session written twice (renamed when the serial became known) counts
// once, its latest.
TReportFolder IndexRecords(const QString& dir, const TReportFilter& filter);

// One record in full, read and checked again; false (and why, the warning's line) when it is no
// record now.
bool ReadReportSession(const TReportFile& file, TReportSession& session, QString& why);

// Where the reports read their records: a results folder, or the line's store. It visits each
// record as ForEachRecordFile does (prepare on the reading threads, visit on the caller's), the
// rest adding to warnings; false and the reason in error when the records could not all be read.
using TRecordVisit = std::function<void(const TRecordFile&)>;
using TRecordPrepare = std::function<void(TRecordFile&)>;
using TRecordSource = std::function<bool(QStringList& warnings, const TRecordVisit& visit,
                                         const TRecordPrepare& prepare, QString& error)>;

// The records under dir.
TRecordSource FolderRecords(const QString& dir);

// Every record of the source that passes the filter, each read once, in the source's order; a
// session written twice (renamed) is visited twice, its LastUpdate telling which is later. What is
// no record adds to warnings. page, when given, makes each session's page on the reading threads
// (from the session with its SHA-256); visit gets it beside the session, whose Sha256 is then left
// empty. False and error as the source's.
bool ReadEachRecord(const TRecordSource& source, const TReportFilter& filter, QStringList& warnings,
                    const std::function<void(const TReportSession&, const QByteArray& page)>& visit,
                    const std::function<QByteArray(const TReportSession&)>& page, QString& error);

// A board: its serial, else its host.
QString BoardOf(const TReportSession& session);
