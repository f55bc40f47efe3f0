/*
 * Turns a folder of record files into a terminal summary, a CSV of sessions or a CSV of yields.
 * The command parses its arguments, makes sure the folder opens, then has every file reduced to a
 * small session summary on the reading threads; files of the same run are merged to one and the
 * rest sorted by start. The three writers only format that set, and the yield figures come from
 * code shared with the report. Record text bound for the terminal is escaped, and text bound for a
 * spreadsheet is quoted as CSV.
 */
#include "RecordSummary.h"

#include "JsonTape.h"
#include "LineStatistics.h"
#include "RecordReader.h"
#include "RecordView.h"
#include "ReportCommand.h"
#include "station/TestOutcome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace {

const QString Pass = OutcomeName(TOutcome::Pass);
const QString Fail = OutcomeName(TOutcome::Fail);

// Which outcomes count is decided by OutcomeCount alone, so a change to the yield rules there
// reaches this summary as well.
bool Judged(const QString& outcome)
{
    return OutcomeCount(OutcomeFromName(outcome)) != TYieldCount::NotCounted;
}

// Written once for both views of a record, the tape and the parsed object, so the quick and the
// slow route read the same fields by the same rules. A view needs Text, Bool, At and Each.
template <typename TView> TSessionSummary ReadSession(const TView& record, const QString& file)
{
    TSessionSummary session;
    session.File = file;
    session.RunId = record.Text("runId");
    session.Start = record.Text("start");
    session.LastUpdate = record.Text("lastUpdate");
    const TView board = record.At("board");
    session.Serial = board.Text("serial");
    session.Host = board.Text("host");
    session.Model = board.Text("model");
    // A record left open was cut short (the station killed or the power gone): never a verdict.
    session.Verdict = record.Bool("complete") ? record.Text("verdict") : OutcomeName(TOutcome::Interrupted);
    record.At("tests").Each([&](const TView& test) {
        TSessionSummary::TTest t;
        t.Title = test.Text("title");
        test.At("attempts").Each([&](const TView& attempt) {
            const QString outcome = attempt.Text("outcome");
            // First keeps the earliest attempt that counts, while Failed remembers a failure in
            // any attempt. A test that failed and then passed has a failed First, Failed set, and
            // a Last taken from the test's own outcome below.
            if (t.First.isEmpty() && Judged(outcome))
                t.First = outcome;
            t.Failed = t.Failed || outcome == Fail;
        });
        const QString last = test.Text("outcome");
        // An outcome that does not count leaves Last empty, just as First stays empty when no
        // attempt counted.
        t.Last = Judged(last) ? last : QString();
        // Listed by the test's own outcome, so one that failed an attempt and then passed is not
        // named here, though its Failed is set.
        if (last == Fail)
            session.FailedTests << t.Title;
        session.Tests.push_back(t);
    });
    return session;
}

// A record's bytes as its session: read off a tape when the quick reader is sure of the record,
// else parsed and checked as every view checks it (which also says why one is skipped).
bool SessionOfBytes(const QByteArray& bytes, const QString& file, TSessionSummary& session, QString& why)
{
    // One tape for each thread, as this runs on several at once. The session is made from it
    // before the same thread reads the next file into it.
    thread_local TJsonTape tape;
    if (tape.Read(bytes) && SurelyRecord(tape)) {
        session = ReadSession(TTapeView{&tape, 0}, file);
        return true;
    }
    QJsonObject record;
    if (!CheckRecordBytes(bytes, record, why))
        return false;
    session = ReadSession(TParsedView{record}, file);
    return true;
}

// Text from a board or a scanner must not steer the engineer's terminal, nor split a line.
QString Shown(const QString& text)
{
    return EscapedText(text);
}

// The summary's figures by the rules the report's follow, computed in one place.
std::vector<TYieldSession> YieldSessions(const TRecordSet& records)
{
    std::vector<TYieldSession> sessions;
    sessions.reserve(records.Sessions.size());
    for (const TSessionSummary& s : records.Sessions)
        sessions.push_back({s.Serial, s.Host, s.Start, s.Verdict, s.Tests});
    return sessions;
}

QString Percent(int passed, int ran)
{
    // With nothing run there is no yield, and the empty text avoids a division by zero; it shows
    // as a blank cell in the CSV. 2 of 3 gives «66.7».
    return ran == 0 ? QString() : QString::number(100.0 * passed / ran, 'f', 1);
}

QString Ratio(int passed, int ran)
{
    return ran == 0 ? QStringLiteral("none ran")
                    : QStringLiteral("%1/%2 (%3%)").arg(passed).arg(ran).arg(Percent(passed, ran));
}

} // namespace

QString CsvField(const QString& text)
{
    // A spreadsheet takes a cell that begins with one of these for a formula and runs it: a scanned
    // serial number must stay text, so it gets the apostrophe that marks a cell as text.
    // A plain number («-0.61», «-1e-3») is no formula and must stay a number.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    // «-0.61» begins with a minus but matches as a number and is left alone; «=1+1» and «-1+2» do
    // not match and get the apostrophe.
    const bool formula
        = !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front()) && !number.match(text).hasMatch();
    const QString field = formula ? u'\'' + text : text;
    // Quotes are needed for a comma, a quote or a line break, and also for spaces at either end,
    // which a reader might otherwise drop. The first is told by contains, the last by trimmed
    // giving a different text.
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r')
        && field.trimmed() == field)
        return field;
    // replace edits in place, so it works on a copy of field. Inner quotes are doubled: a"b,c is
    // written as "a""b,c".
    return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString CsvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << CsvField(field);
    return quoted.join(u',') + QStringLiteral("\r\n");
}

namespace {

void AppendOrDash(QString& line, const QString& text)
{
    if (text.isEmpty())
        line += u'-';
    else
        line += Shown(text);
}

// A session's line, «start  board  model  verdict», then the tests it failed, appended in place:
// a hundred thousand lines of a large store each made of strings of their own cost as much as
// reading them.
void AppendSessionLine(QString& text, const TSessionSummary& s)
{
    AppendOrDash(text, s.Start);
    text += QLatin1String("  ");
    // The word «host» marks a session without a serial, so that a host's name is not taken for a
    // serial number.
    if (s.Serial.isEmpty()) {
        text += QLatin1String("host ");
        AppendOrDash(text, s.Host);
    } else {
        text += Shown(s.Serial);
    }
    text += QLatin1String("  ");
    AppendOrDash(text, s.Model);
    text += QLatin1String("  ");
    text += Shown(s.Verdict);
    for (qsizetype i = 0; i < s.FailedTests.size(); ++i) {
        text += i == 0 ? QLatin1String("  failed: ") : QLatin1String(", ");
        text += Shown(s.FailedTests[i]);
    }
    text += u'\n';
}

// Every form of the command, the subcommands' among them: --help shows it all.
QString Usage()
{
    const QStringList forms = QStringList{QStringLiteral("korvextest-records DIR [--csv [--yield]]")}
        + ReportUsageForms() + QStringList{QStringLiteral("korvextest-records --help")};
    return QStringLiteral("Usage: ") + forms.join(QStringLiteral("\n       ")) + u'\n'
        + QStringLiteral(
               "Lists the board sessions recorded under DIR (the station's --results folder), those that did\n"
               "not finish apart, then each test's yield per board (the serial, else the host): first pass\n"
               "from the board's first finished session, final from its last; not-applicable and not-run\n"
               "left out, and how many boards failed it.\n"
               "  --csv          the sessions as CSV, for a spreadsheet\n"
               "  --csv --yield  the yields as CSV instead\n")
        + ReportUsageExplained();
}

} // namespace

bool TSessionSummary::Finished() const
{
    // ReadSession has already given a record left open the interrupted verdict, so such a session
    // is unfinished here whatever verdict its file held.
    return Verdict == Pass || Verdict == Fail;
}

QString TSessionSummary::Board() const
{
    // The same choice as RecordRelativePath makes for the file's name: the serial, or the host
    // while there is none.
    return Serial.isEmpty() ? Host : Serial;
}

TSessionSummary SessionOfRecord(const QJsonObject& record, const QString& file)
{
    return ReadSession(TParsedView{record}, file);
}

TRecordSet ReadRecords(const QString& dir)
{
    TRecordSet records;
    // One session, latest state: a rename whose old file could not go leaves two.
    std::map<QString, TSessionSummary> byRun;
    // Each file's session is made on the reading threads, into its own place; the files are taken
    // in their order after, as the folder lists them.
    const QStringList names = RecordFileNames(dir, records.Warnings);
    // Sized in full before the threads start, so it never moves under them, and each index is
    // written by one thread only. A file that was skipped leaves its place empty.
    std::vector<std::optional<TSessionSummary>> read(size_t(names.size()));
    // The visitor given here does nothing: the work is done in the check, and this call serves to
    // spread it over the cores and to collect the warnings in order.
    ForEachRecordOf(
        names.size(),
        [&](qsizetype i, TRecordFile& file, QString& warning) {
            return ReadRecordFileWith(dir + u'/' + names[i], names[i], file, warning,
                                      [&](TRecordFile& bytes, QString& why) {
                                          TSessionSummary session;
                                          if (!SessionOfBytes(bytes.Bytes, bytes.Shown, session, why))
                                              return false;
                                          read[size_t(i)] = std::move(session);
                                          // Only the session is needed from here on. Without this
                                          // the slots would hold the bytes of a whole batch of
                                          // files until each was visited.
                                          bytes.Bytes.clear();
                                          return true;
                                      });
        },
        records.Warnings, [](const TRecordFile&) {});
    for (std::optional<TSessionSummary>& session : read) {
        if (!session)
            continue;
        // try_emplace gets a copy, so session is still whole for the comparison below when its run
        // is already there.
        auto [place, added] = byRun.try_emplace(session->RunId, *session);
        // Times are compared as text, which follows their order because the schema holds them to
        // one fixed form. Only a later update replaces the entry; on a tie the file listed first
        // stays.
        if (!added && place->second.LastUpdate < session->LastUpdate)
            place->second = std::move(*session);
    }
    for (auto& [key, session] : byRun)
        records.Sessions.push_back(std::move(session));
    // The map gave the order of the run ids. Sorting by start, then serial, then file makes the
    // output the same on each run over the same folder, even for sessions that began in the same
    // millisecond.
    std::stable_sort(records.Sessions.begin(), records.Sessions.end(),
                     [](const TSessionSummary& a, const TSessionSummary& b) {
                         return std::tie(a.Start, a.Serial, a.File) < std::tie(b.Start, b.Serial, b.File);
                     });
    return records;
}

QString SummaryText(const TRecordSet& records)
{
    QString text;
    QString unfinished;
    // One pass fills two texts, so each group keeps the order of the sessions and the unfinished
    // ones can follow under their own heading.
    for (const TSessionSummary& s : records.Sessions)
        AppendSessionLine(s.Finished() ? text : unfinished, s);
    // The blank line before the heading is only wanted when finished sessions stand above it.
    if (!unfinished.isEmpty())
        text += QStringLiteral("%1Not finished, not counted in the yield:\n").arg(text.isEmpty() ? "" : "\n")
            + unfinished;
    const TYields both = Yields(YieldSessions(records));
    const std::vector<TTestYield>& yields = both.Tests;
    if (!yields.empty())
        text += QStringLiteral("\nTest: yield per board, first pass in its first session, final in its last\n");
    for (const TTestYield& y : yields)
        text += QStringLiteral("%1: first pass %2, final %3, %4 failed\n")
                    .arg(Shown(y.Title), Ratio(y.FirstPassed, y.FirstRan), Ratio(y.FinalPassed, y.FinalRan))
                    .arg(y.BoardsFailed);
    const TDayYield& line = both.Line;
    if (line.Boards > 0)
        text += QStringLiteral("Boards: %1, first pass %2, final %3\n")
                    .arg(QString::number(line.Boards), Ratio(line.FirstPassed, line.Boards),
                         Ratio(line.FinalPassed, line.Boards));
    return text;
}

QString SessionsCsv(const TRecordSet& records)
{
    QString csv = CsvLine({QStringLiteral("start"), QStringLiteral("serial"), QStringLiteral("host"),
                           QStringLiteral("model"), QStringLiteral("verdict"), QStringLiteral("failed tests")});
    for (const TSessionSummary& s : records.Sessions)
        csv += CsvLine({s.Start, s.Serial, s.Host, s.Model, s.Verdict, s.FailedTests.join(QStringLiteral("; "))});
    return csv;
}

QString YieldCsv(const TRecordSet& records)
{
    QString csv
        = CsvLine({QStringLiteral("test"), QStringLiteral("first pass"), QStringLiteral("boards first"),
                   QStringLiteral("first-pass yield %"), QStringLiteral("final pass"), QStringLiteral("boards final"),
                   QStringLiteral("final yield %"), QStringLiteral("boards failed")});
    // A test that ran on no board still gets its row, its percentages blank and not «0.0», so that
    // it cannot be read as a test every board failed.
    for (const TTestYield& y : TestYields(YieldSessions(records)))
        csv += CsvLine({y.Title, QString::number(y.FirstPassed), QString::number(y.FirstRan),
                        Percent(y.FirstPassed, y.FirstRan), QString::number(y.FinalPassed), QString::number(y.FinalRan),
                        Percent(y.FinalPassed, y.FinalRan), QString::number(y.BoardsFailed)});
    return csv;
}

// Returns the exit status: 0 for help or a listing, 1 when the folder cannot be opened, 2 for
// wrong usage. Nothing is printed here; the caller gets both texts.
int RecordsCommand(const QStringList& arguments, QString& output, QString& errors)
{
    QString dir;
    bool csv = false;
    bool yield = false;
    for (const QString& argument : arguments) {
        // Help ends the parsing at once, so arguments after it are not looked at; an unexpected
        // one before it has already been refused.
        if (argument == u"--help" || argument == u"-h") {
            output = Usage();
            return 0;
        }
        if (argument == u"--csv") {
            csv = true;
        } else if (argument == u"--yield") {
            yield = true;
        } else if (argument.startsWith(u'-') || !dir.isEmpty()) {
            // Reached by an unknown option or by a second folder. A folder whose name begins with
            // a dash has to be given as «./-name».
            errors = QStringLiteral("korvextest-records: unexpected '%1'\n").arg(Shown(argument)) + Usage();
            return 2;
        } else {
            dir = argument;
        }
    }
    // Tested after the loop so that the two options may come in either order.
    if (yield && !csv) {
        errors = QStringLiteral("korvextest-records: --yield goes with --csv\n") + Usage();
        return 2;
    }
    if (dir.isEmpty()) {
        errors = QStringLiteral("korvextest-records: no folder given\n") + Usage();
        return 2;
    }
    // Tried here before the walk, which would turn an unreadable top folder into a mere warning:
    // the command would then end with an empty listing and status 0.
    DIR* folder = ::opendir(QFile::encodeName(dir).constData());
    if (folder == nullptr) {
        errors = QStringLiteral("korvextest-records: cannot read the folder %1: %2\n")
                     .arg(Shown(QDir::toNativeSeparators(dir)), QString::fromLocal8Bit(std::strerror(errno)));
        return 1;
    }
    ::closedir(folder);
    const TRecordSet records = ReadRecords(dir);
    // Skipped files are named in errors but leave the status at 0, since the rest of the folder
    // was still listed.
    for (const QString& warning : records.Warnings)
        errors += QStringLiteral("korvextest-records: %1\n").arg(warning);
    output = !csv ? SummaryText(records) : yield ? YieldCsv(records) : SessionsCsv(records);
    return 0;
}
