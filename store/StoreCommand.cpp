/*
 * Runs the command lines that work on the records database: it makes or updates the schema, pushes
 * a folder into it, or prints a summary. StoreCommand reads the arguments into one form with its
 * options, refuses what that form does not take, and starts no database work before the whole line
 * has been accepted. Each form then returns its exit status and leaves its text in output or
 * errors, which the caller prints. Reports and measurements come in through StoreReportCommand
 * instead, which hands ReportCommand a source that reads the store.
 */
#include "StoreCommand.h"

#include "StorePush.h"
#include "StoreRecordSource.h"
#include "StoreSchema.h"
#include "StoreSummary.h"

#include <QDate>
#include <QDateTime>

const char StoreUsage[]
    = "Usage: korvextest-records db-init CONNINFO\n"
      "       korvextest-records push DIR --db CONNINFO\n"
      "       korvextest-records --db CONNINFO [--since TIME] [--station NAME] [--csv [--yield]]\n"
      "       korvextest-records report --db CONNINFO --out FOLDER [--pdf] [FILTERS]\n"
      "       korvextest-records measurements --db CONNINFO --csv [FILTERS]\n"
      "db-init makes the line's store in a PostgreSQL database, or brings it up to this program's\n"
      "schema version; push sends the records under DIR (each once: a later state replaces an\n"
      "earlier one, never the reverse); --db sums the store up as korvextest-records DIR sums up a\n"
      "folder. CONNINFO is a libpq connection string or URI without a password (the password file,\n"
      "a service file or the environment hold it).\n"
      "  --since TIME    sessions that started at TIME or later (yyyy-MM-dd, or ISO-8601; UTC)\n"
      "  --station NAME  the sessions of the station with this host name\n"
      "report and measurements read the store as they read a folder (korvextest-records report --help).\n";

namespace {

QString Prefixed(const QString& line)
{
    return QStringLiteral("korvextest-records: %1\n").arg(line);
}

// Status 2 marks a command line that was not taken. This replaces errors instead of adding to it,
// so the reason and the usage are the whole text.
int Refuse(const QString& why, QString& errors)
{
    errors = Prefixed(why) + QString::fromUtf8(StoreUsage);
    return 2;
}

QDateTime ParseSince(const QString& text)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // QDate also reads the date at the front of a longer text, so the length check keeps
    // 2024-03-05T08:30 from losing its time here.
    if (day.isValid() && text.size() == 10)
        return QDateTime(day, QTime(0, 0), Qt::UTC);
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A time without a zone parses as local time. setTimeSpec relabels it without shifting the
    // clock, so 08:30 becomes 08:30 UTC whatever the machine's zone; a time written with Z or an
    // offset keeps its own.
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time;
}

int DbInit(const QString& conninfo, QString& errors)
{
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString what;
    // The second step runs only when the first worked, so fault and what tell of the first
    // failure.
    if (!connection.Open(conninfo, fault, what) || !InitStoreSchema(connection, what, fault)) {
        errors += Prefixed(QStringLiteral("db-init failed, %1: %2").arg(FaultName(fault), EscapedText(what)));
        return 1;
    }
    // The success line goes to errors too, which main prints on stderr.
    errors += Prefixed(what);
    return 0;
}

int Summary(const QString& conninfo, const TStoreFilter& filter, bool csv, bool yield, QString& output, QString& errors)
{
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    TRecordSet records;
    if (!connection.Open(conninfo, fault, why) || !CheckStoreSchema(connection, why, fault)
        || !ReadStoredRecords(connection, filter, records, fault, why)) {
        errors += Prefixed(QStringLiteral("cannot read the database, %1: %2").arg(FaultName(fault), EscapedText(why)));
        return 1;
    }
    for (const QString& warning : records.Warnings)
        errors += Prefixed(warning);
    output = !csv ? SummaryText(records) : yield ? YieldCsv(records) : SessionsCsv(records);
    return 0;
}

} // namespace

bool IsStoreReportCommand(const QStringList& arguments)
{
    return IsReportCommand(arguments) && arguments.contains(QStringLiteral("--db"));
}

int StoreReportCommand(const QStringList& arguments, QIODevice& output, QString& errors)
{
    return ReportCommand(arguments, output, errors, OpenStoreRecords);
}

// A report command with --db matches here as well, so it has to be tested for first, as main does:
// StoreCommand would refuse the word "report" as unexpected.
bool IsStoreCommand(const QStringList& arguments)
{
    return (!arguments.isEmpty() && (arguments.front() == u"db-init" || arguments.front() == u"push"))
        || arguments.contains(QStringLiteral("--db"));
}

int StoreCommand(const QStringList& arguments, QString& output, QString& errors)
{
    QStringList rest = arguments;
    QString form;
    // The form counts only as the first word: in "--db X push" the word push is refused as
    // unexpected.
    if (!rest.isEmpty() && (rest.front() == u"db-init" || rest.front() == u"push"))
        form = rest.takeFirst();
    QString conninfo;
    bool haveDb = false;
    QString dir;
    TStoreFilter filter;
    bool csv = false;
    bool yield = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& argument = rest[i];
        const bool valued = argument == u"--db" || argument == u"--since" || argument == u"--station";
        // Checked before any branch reads rest[++i], so the index stays inside the list.
        if (valued && i + 1 >= rest.size())
            return Refuse(QStringLiteral("%1 needs a value").arg(argument), errors);
        if (argument == u"--help" || argument == u"-h") {
            output = QString::fromUtf8(StoreUsage);
            return 0;
        }
        if (argument == u"--db") {
            conninfo = rest[++i];
            haveDb = true;
        } else if (argument == u"--since" && form.isEmpty()) {
            filter.Since = ParseSince(rest[++i]);
            if (!filter.Since.isValid())
                return Refuse(
                    QStringLiteral("--since takes yyyy-MM-dd or an ISO-8601 time, not '%1'").arg(EscapedText(rest[i])),
                    errors);
        } else if (argument == u"--station" && form.isEmpty()) {
            filter.Station = rest[++i];
        } else if (argument == u"--csv" && form.isEmpty()) {
            csv = true;
        } else if (argument == u"--yield" && form.isEmpty()) {
            yield = true;
        } else if (form == u"db-init" && !haveDb && !argument.startsWith(u'-')) {
            // db-init takes its connection string bare or after --db; a further bare word is
            // refused once either has been read.
            conninfo = argument;
            haveDb = true;
        } else if (form == u"push" && dir.isEmpty() && !argument.startsWith(u'-')) {
            dir = argument;
        } else {
            return Refuse(QStringLiteral("unexpected '%1'").arg(EscapedText(argument)), errors);
        }
    }
    if (!haveDb)
        return Refuse(form == u"db-init" ? QStringLiteral("no connection string given")
                                         : QStringLiteral("--db CONNINFO missing"),
                      errors);
    if (form == u"db-init")
        return DbInit(conninfo, errors);
    if (form == u"push") {
        if (dir.isEmpty())
            return Refuse(QStringLiteral("no folder given"), errors);
        return PushFolder(dir, conninfo, errors);
    }
    // Summary would drop a lone --yield in silence and print the plain text.
    if (yield && !csv)
        return Refuse(QStringLiteral("--yield goes with --csv"), errors);
    return Summary(conninfo, filter, csv, yield, output, errors);
}
