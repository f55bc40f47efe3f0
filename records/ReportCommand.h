// korvextest-records measurements (DIR | --db CONNINFO) --csv, and korvextest-records report (DIR |
// --db CONNINFO) --out FOLDER: the command's subcommands that read every measurement. QtCore only.
#pragma once

#include "ReportRecords.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

// The subcommands' forms of use («korvextest-records report DIR …», a line each) and what they do,
// for the command's help.
QStringList ReportUsageForms();
QString ReportUsageExplained();

// True when the arguments (after the program's name) name one of these subcommands.
bool IsReportCommand(const QStringList& arguments);

// The line's store as the source of the records, for --db CONNINFO (the store's part of the
// program gives it): false and the line that says why when the store cannot be used.
using TStoreOpener
    = std::function<bool(const QString& conninfo, const TReportFilter& filter, TRecordSource& source, QString& why)>;

// Exit status 0, 1 when the folder or the store cannot be read or the site not written, 2 for a
// command line it does not take (--db without openStore among them). The CSV goes to output;
// messages and the names of skipped records to errors.
int ReportCommand(const QStringList& arguments, QIODevice& output, QString& errors, const TStoreOpener& openStore = {});
