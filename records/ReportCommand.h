// korvextest-records measurements DIR --csv, and korvextest-records report DIR --out FOLDER: the
// command's subcommands that read every measurement. QtCore only.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

// The subcommands' forms of use («korvextest-records report DIR …», a line each) and what they do,
// for the command's help.
QStringList ReportUsageForms();
QString ReportUsageExplained();

// True when the arguments (after the program's name) name one of these subcommands.
bool IsReportCommand(const QStringList& arguments);

// Exit status 0, 1 when the folder cannot be read or the site not written, 2 for a command line it
// does not take. The CSV goes to output; messages and the names of skipped files to errors.
int ReportCommand(const QStringList& arguments, QIODevice& output, QString& errors);
