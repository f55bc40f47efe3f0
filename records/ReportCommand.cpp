/*
 * Runs the measurements and report subcommands from parsed arguments to exit status. ReportCommand
 * reads the options, rejects bad combinations before touching any data, then fills one
 * TRecordSource from either a folder or the injected store opener. That source and the filter go
 * on to the CSV writer or the site writer, and PrintPdfs turns the written board pages into PDFs
 * on request. Status 0 is success, 1 a failure while opening, reading or writing, and 2 a usage
 * error, which also puts the usage text into the errors.
 */
#include "ReportCommand.h"

#include "MeasurementsCsv.h"
#include "ReportRecords.h"
#include "ReportSite.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString Explained
    = QStringLiteral("measurements: one CSV row per measurement of every attempt (run id, serial, model, station,\n"
                     "  test, attempt, name, value, unit, low, high, outcome, time).\n"
                     "report: a static site in FOLDER that opens from disk: index.html (the line report) and a page\n"
                     "  per board session under boards/; --pdf prints each board page to a PDF beside it (needs\n"
                     "  chromium).\n"
                     "FILTERS: --since DAY|TIME  --until DAY|TIME  --model MODEL  --station HOST\n"
                     "  (DAY is yyyy-MM-dd, TIME ISO-8601 UTC; --until DAY includes the whole day)\n"
                     "--db CONNINFO reads the line's store in place of a folder (a libpq connection string or URI\n"
                     "  without a password); a board page's SHA-256 is that of the record as the station wrote its\n"
                     "  file, the same from either.\n");

const QStringList Forms{
    QStringLiteral("korvextest-records measurements (DIR | --db CONNINFO) --csv [FILTERS]"),
    QStringLiteral("korvextest-records report (DIR | --db CONNINFO) --out FOLDER [--pdf] [FILTERS]")};

// Built from Forms and Explained during static initialization, which follows definition order
// within a file, so it must stay below both. The seven spaces line up the second form under the
// first, after "Usage: ".
const QString Usage = QStringLiteral("Usage: ") + Forms.join(QStringLiteral("\n       ")) + u'\n' + Explained;

// Ten characters can only be a day: 2024-02-30 has the right length but fails isValid. Other
// lengths must parse as an ISO date and time.
bool IsTime(const QString& text)
{
    if (text.size() == 10)
        return QDate::fromString(text, Qt::ISODate).isValid();
    return QDateTime::fromString(text, Qt::ISODateWithMs).isValid();
}

// Prints each board page to PDF with headless Chromium: the page as the browser lays it out for A4.
bool PrintPdfs(const QString& out, const QStringList& pages, QString& errors)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        errors += QStringLiteral("korvextest-records: --pdf needs chromium, which is not installed\n");
        return false;
    }
    // One throwaway browser profile serves all the pages and is deleted on return, which keeps the
    // run apart from the user's own Chromium profile.
    QTemporaryDir profile;
    for (const QString& page : pages) {
        const QString html = QDir(out).absoluteFilePath(page);
        // Drops the five characters of ".html", so boards/x.html prints to boards/x.pdf; each page
        // name must end that way.
        const QString pdf = html.chopped(5) + QStringLiteral(".pdf");
        QProcess p;
        // Merging stderr into stdout lets the one readAll below carry Chromium's complaints into
        // the error message.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(chromium,
                {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                 QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                 QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                 QStringLiteral("--no-pdf-header-footer"), QStringLiteral("--user-data-dir=") + profile.path(),
                 QStringLiteral("--print-to-pdf=") + pdf, QUrl::fromLocalFile(html).toString()});
        // Waits up to two minutes per page; false also covers a process that never started. A
        // missing or empty PDF counts as failure even with exit code 0. The first failure ends the
        // loop, leaving later pages unprinted.
        if (!p.waitForFinished(120000) || p.exitCode() != 0 || !QFileInfo(pdf).size()) {
            errors += QStringLiteral("korvextest-records: could not print %1 to PDF: %2\n")
                          .arg(QDir::toNativeSeparators(page), QString::fromLocal8Bit(p.readAll()).trimmed());
            return false;
        }
    }
    return true;
}

} // namespace

QStringList ReportUsageForms()
{
    return Forms;
}

QString ReportUsageExplained()
{
    return Explained;
}

bool IsReportCommand(const QStringList& arguments)
{
    return !arguments.isEmpty() && (arguments.front() == u"measurements" || arguments.front() == u"report");
}

int ReportCommand(const QStringList& arguments, QIODevice& output, QString& errors, const TStoreOpener& openStore)
{
    const bool report = arguments.value(0) == u"report";
    QString dir, out, conninfo;
    bool csv = false, pdf = false, haveDb = false;
    TReportFilter filter;
    // Starts at 1 because argument 0 is the subcommand.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Points at the variable that an option's value belongs in, or is null when the argument
        // takes no value.
        QString* value = a == u"--out" ? &out
            : a == u"--since"          ? &filter.Since
            : a == u"--until"          ? &filter.Until
            : a == u"--model"          ? &filter.Model
            : a == u"--station"        ? &filter.Station
            : a == u"--db"             ? &conninfo
                                       : nullptr;
        // Acts as soon as it is reached, so an unknown option before it still returns 2. In
        // "--model --help" it is never seen here, being taken as the model.
        if (a == u"--help" || a == u"-h") {
            output.write(Usage.toUtf8());
            return 0;
        }
        // For measurements, --out fails this test and falls through to the "unexpected" branch,
        // because it starts with a dash.
        if (value && (report || a != u"--out")) {
            if (i + 1 >= arguments.size()) {
                errors = QStringLiteral("korvextest-records: %1 needs a value\n").arg(a) + Usage;
                return 2;
            }
            *value = arguments[++i];
            // Records that --db was given, whatever its value, so an empty connection string still
            // selects the store.
            haveDb = haveDb || value == &conninfo;
        } else if (a == u"--csv" && !report) {
            csv = true;
        } else if (a == u"--pdf" && report) {
            // A second bare argument is refused here once the folder is set.
            pdf = true;
        } else if (a.startsWith(u'-') || !dir.isEmpty()) {
            errors = QStringLiteral("korvextest-records: unexpected '%1'\n").arg(a) + Usage;
            return 2;
        } else {
            dir = a;
        }
    }
    // Holds the first fault found; each later check runs only while it is empty, so the user sees
    // one message at a time.
    QString missing = dir.isEmpty() && !haveDb ? QStringLiteral("no folder given")
        : !dir.isEmpty() && haveDb             ? QStringLiteral("a folder or --db, not both")
        : haveDb && !openStore                 ? QStringLiteral("--db is not available in this program")
                                               : QString();
    if (missing.isEmpty() && report && out.isEmpty())
        missing = QStringLiteral("report needs --out FOLDER");
    if (missing.isEmpty() && !report && !csv)
        missing = QStringLiteral("measurements needs --csv");
    // An empty bound is skipped and so passes as not given.
    for (const QString& time : {filter.Since, filter.Until})
        if (missing.isEmpty() && !time.isEmpty() && !IsTime(time))
            missing = QStringLiteral("'%1' is neither a day (yyyy-MM-dd) nor an ISO-8601 time").arg(time);
    if (!missing.isEmpty()) {
        errors = QStringLiteral("korvextest-records: %1\n").arg(missing) + Usage;
        return 2;
    }
    TRecordSource source;
    if (haveDb) {
        QString why;
        // The filter goes to the opener as well as to the writers below.
        if (!openStore(conninfo, filter, source, why)) {
            errors = QStringLiteral("korvextest-records: %1\n").arg(why);
            return 1;
        }
    } else {
        const QFileInfo folder(dir);
        if (!folder.isDir() || !folder.isReadable() || !QDir(dir).exists()) {
            errors
                = QStringLiteral("korvextest-records: cannot read the folder %1\n").arg(QDir::toNativeSeparators(dir));
            return 1;
        }
        source = FolderRecords(dir);
    }
    QStringList warnings;
    int status = 0;
    if (report) {
        const TReportWritten written = WriteReportSite(source, filter, out);
        // Taken before the error check, so warnings are reported even when writing the site
        // failed.
        warnings = written.Warnings;
        if (!written.Error.isEmpty()) {
            errors += QStringLiteral("korvextest-records: %1\n").arg(written.Error);
            // PDFs come only after a site written without error, since Chromium loads the pages
            // from disk.
            status = 1;
        } else if (pdf && !PrintPdfs(out, written.BoardPages, errors)) {
            status = 1;
        }
    } else {
        QString error;
        if (!WriteMeasurementsCsv(source, filter, output, warnings, error)) {
            errors += QStringLiteral("korvextest-records: %1\n").arg(error);
            status = 1;
        }
    }
    QString named;
    for (const QString& warning : warnings)
        named += QStringLiteral("korvextest-records: %1\n").arg(warning);
    // Puts warnings ahead of any error text. Warnings alone leave the status at 0.
    errors.prepend(named);
    return status;
}
