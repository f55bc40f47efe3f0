// The store's forms of korvextest-records:
//   korvextest-records db-init CONNINFO
//   korvextest-records push DIR --db CONNINFO
//   korvextest-records --db CONNINFO [--since TIME] [--station NAME] [--csv [--yield]]
//   korvextest-records (report | measurements) --db CONNINFO …
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

// The arguments (after the program's name) name one of the store's forms.
bool IsStoreCommand(const QStringList& arguments);

// Exit status 0; 1 when the store or the folder cannot be used or a record was not sent; 2 for a
// command line it does not take.
int StoreCommand(const QStringList& arguments, QString& output, QString& errors);

// The report and the measurements CSV read from the store (ReportCommand's forms with --db).
bool IsStoreReportCommand(const QStringList& arguments);
int StoreReportCommand(const QStringList& arguments, QIODevice& output, QString& errors);

extern const char StoreUsage[];
