#include "RecordSummary.h"

#include "JsonSchemaCheck.h"
#include "RecordDocument.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

namespace {

const QString Pass = OutcomeName(TOutcome::Pass);
const QString Fail = OutcomeName(TOutcome::Fail);

bool Judged(const QString& outcome)
{
    return OutcomeCount(OutcomeFromName(outcome)) != TYieldCount::NotCounted;
}

// The committed schema, built into the program: what the station writes is what this reads.
const QJsonObject& RecordSchema()
{
    static const QJsonObject schema = [] {
        QString error;
        return ReadJsonSchema(QStringLiteral(":/korvextest/korvextest-record.schema.json"), &error);
    }();
    return schema;
}

TSessionSummary ReadSession(const QJsonObject& record, const QString& file)
{
    TSessionSummary session;
    session.File = file;
    session.RunId = record.value(QStringLiteral("runId")).toString();
    session.Start = record.value(QStringLiteral("start")).toString();
    session.LastUpdate = record.value(QStringLiteral("lastUpdate")).toString();
    const QJsonObject board = record.value(QStringLiteral("board")).toObject();
    session.Serial = board.value(QStringLiteral("serial")).toString();
    session.Host = board.value(QStringLiteral("host")).toString();
    session.Model = board.value(QStringLiteral("model")).toString();
    // A record left open was cut short (the station killed or the power gone): never a verdict.
    session.Verdict = record.value(QStringLiteral("complete")).toBool()
        ? record.value(QStringLiteral("verdict")).toString()
        : OutcomeName(TOutcome::Interrupted);
    for (const QJsonValue& value : record.value(QStringLiteral("tests")).toArray()) {
        const QJsonObject test = value.toObject();
        TSessionSummary::TTest t;
        t.Title = test.value(QStringLiteral("title")).toString();
        for (const QJsonValue& attempt : test.value(QStringLiteral("attempts")).toArray()) {
            const QString outcome = attempt.toObject().value(QStringLiteral("outcome")).toString();
            if (t.First.isEmpty() && Judged(outcome))
                t.First = outcome;
            t.Failed = t.Failed || outcome == Fail;
        }
        const QString last = test.value(QStringLiteral("outcome")).toString();
        t.Last = Judged(last) ? last : QString();
        if (last == Fail)
            session.FailedTests << t.Title;
        session.Tests.push_back(t);
    }
    return session;
}

// Text from a board or a scanner must not steer the engineer's terminal, nor split a line.
QString Shown(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            shown += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                         : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString OrDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : Shown(text);
}

QString BoardShown(const TSessionSummary& s)
{
    return s.Serial.isEmpty() ? QStringLiteral("host ") + OrDash(s.Host) : Shown(s.Serial);
}

struct TYield {
    QString Title;
    int FirstRan = 0; // boards whose first finished session judged the test
    int FirstPassed = 0;
    int FinalRan = 0; // boards whose last finished session judged it
    int FinalPassed = 0;
    int BoardsFailed = 0; // boards that failed it at least once
};

// Per test in panel order, per board: its first finished session for the first pass, its last for
// the final result. Sessions that did not finish are left out: a cut-short test is no failure.
std::vector<TYield> Yields(const TRecordSet& records)
{
    std::map<QString, std::vector<const TSessionSummary*>> boards;
    for (const TSessionSummary& session : records.Sessions)
        if (session.Finished())
            boards[(session.Serial.isEmpty() ? u'h' : u's') + session.Board()].push_back(&session);
    std::vector<TYield> yields;
    const auto grow = [&yields](const TSessionSummary& s) {
        if (yields.size() < s.Tests.size())
            yields.resize(s.Tests.size());
        for (size_t i = 0; i < s.Tests.size(); ++i)
            if (yields[i].Title.isEmpty())
                yields[i].Title = s.Tests[i].Title;
    };
    for (const auto& [key, sessions] : boards) {
        for (const TSessionSummary* s : sessions)
            grow(*s);
        for (size_t i = 0; i < sessions.front()->Tests.size(); ++i) {
            const QString& first = sessions.front()->Tests[i].First;
            yields[i].FirstRan += first.isEmpty() ? 0 : 1;
            yields[i].FirstPassed += first == Pass ? 1 : 0;
        }
        for (size_t i = 0; i < sessions.back()->Tests.size(); ++i) {
            const QString& last = sessions.back()->Tests[i].Last;
            yields[i].FinalRan += last.isEmpty() ? 0 : 1;
            yields[i].FinalPassed += last == Pass ? 1 : 0;
        }
        for (size_t i = 0; i < yields.size(); ++i)
            yields[i].BoardsFailed += std::any_of(sessions.begin(), sessions.end(), [i](const TSessionSummary* s) {
                return i < s->Tests.size() && s->Tests[i].Failed;
            });
    }
    return yields;
}

QString Percent(int passed, int ran)
{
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
    const bool formula = !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
    const QString field = formula ? u'\'' + text : text;
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r')
        && field.trimmed() == field)
        return field;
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

QString SessionLine(const TSessionSummary& s)
{
    QString line
        = QStringLiteral("%1  %2  %3  %4").arg(OrDash(s.Start), BoardShown(s), OrDash(s.Model), Shown(s.Verdict));
    if (!s.FailedTests.isEmpty()) {
        QStringList failed;
        for (const QString& title : s.FailedTests)
            failed << Shown(title);
        line += QStringLiteral("  failed: ") + failed.join(QStringLiteral(", "));
    }
    return line + u'\n';
}

// Walks dir without following a link: every *.json file, sorted; a link or a folder that cannot
// be read is a warning (its records would otherwise be missing from the yield without a word).
void CollectFiles(const QString& root, const QString& relative, QStringList& files, QStringList& warnings)
{
    const QString path = relative.isEmpty() ? root : root + u'/' + relative;
    DIR* entries = ::opendir(QFile::encodeName(path).constData());
    if (entries == nullptr) {
        warnings << QStringLiteral("%1: skipped, cannot read the folder: %2")
                        .arg(Shown(relative), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    QStringList names;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..")
            names << name;
    }
    ::closedir(entries);
    names.sort();
    for (const QString& name : names) {
        const QString inner = relative.isEmpty() ? name : relative + u'/' + name;
        struct stat status { };
        if (::lstat(QFile::encodeName(root + u'/' + inner).constData(), &status) != 0)
            continue;
        if (S_ISLNK(status.st_mode))
            warnings << QStringLiteral("%1: skipped, a link (not followed)").arg(Shown(inner));
        else if (S_ISDIR(status.st_mode))
            CollectFiles(root, inner, files, warnings);
        else if (S_ISREG(status.st_mode) && name.endsWith(QStringLiteral(".json")))
            files << inner;
        // Anything else, the station's temporaries («*.json.XXXXXX») among them, is not a record.
    }
}

const QString Usage
    = QStringLiteral("Usage: korvextest-records DIR [--csv [--yield]]\n"
                     "Lists the board sessions recorded under DIR (the station's --results folder), those that did\n"
                     "not finish apart, then each test's yield per board (the serial, else the host): first pass\n"
                     "from the board's first finished session, final from its last; not-applicable and not-run\n"
                     "left out, and how many boards failed it.\n"
                     "  --csv          the sessions as CSV, for a spreadsheet\n"
                     "  --csv --yield  the yields as CSV instead\n");

} // namespace

bool TSessionSummary::Finished() const
{
    return Verdict == Pass || Verdict == Fail;
}

QString TSessionSummary::Board() const
{
    return Serial.isEmpty() ? Host : Serial;
}

TRecordSet ReadRecords(const QString& dir)
{
    TRecordSet records;
    QStringList files;
    CollectFiles(dir, {}, files, records.Warnings);
    // One session, latest state: a rename whose old file could not go leaves two.
    std::map<QString, TSessionSummary> byRun;
    for (const QString& file : files) {
        const QString shown = Shown(file);
        QFile f(dir + u'/' + file);
        if (!f.open(QIODevice::ReadOnly)) {
            records.Warnings << QStringLiteral("%1: skipped, cannot read it: %2").arg(shown, f.errorString());
            continue;
        }
        const QByteArray bytes = f.read(MaxRecordFileBytes + 1);
        if (bytes.size() > MaxRecordFileBytes) {
            records.Warnings << QStringLiteral("%1: skipped, larger than any record (%2 MiB)")
                                    .arg(shown)
                                    .arg(MaxRecordFileBytes / (1024 * 1024));
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            records.Warnings << QStringLiteral("%1: skipped, not JSON: %2").arg(shown, error.errorString());
            continue;
        }
        if (!document.isObject()
            || document.object().value(QStringLiteral("schema")).toString() != QLatin1String(RecordSchemaName)) {
            records.Warnings << QStringLiteral("%1: skipped, not a KorvexTest record").arg(shown);
            continue;
        }
        const QStringList faults = JsonSchemaFaults(RecordSchema(), document.object());
        if (!faults.isEmpty()) {
            records.Warnings << QStringLiteral("%1: skipped, not as the record's schema has it: %2")
                                    .arg(shown, Shown(faults.front()));
            continue;
        }
        const TSessionSummary session = ReadSession(document.object(), file);
        auto [place, added] = byRun.try_emplace(session.RunId, session);
        if (!added && place->second.LastUpdate < session.LastUpdate)
            place->second = session;
    }
    for (auto& [key, session] : byRun)
        records.Sessions.push_back(std::move(session));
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
    for (const TSessionSummary& s : records.Sessions)
        (s.Finished() ? text : unfinished) += SessionLine(s);
    if (!unfinished.isEmpty())
        text += QStringLiteral("%1Not finished, not counted in the yield:\n").arg(text.isEmpty() ? "" : "\n")
            + unfinished;
    const std::vector<TYield> yields = Yields(records);
    if (!yields.empty())
        text += QStringLiteral("\nTest: yield per board, first pass in its first session, final in its last\n");
    for (const TYield& y : yields)
        text += QStringLiteral("%1: first pass %2, final %3, %4 failed\n")
                    .arg(Shown(y.Title), Ratio(y.FirstPassed, y.FirstRan), Ratio(y.FinalPassed, y.FinalRan))
                    .arg(y.BoardsFailed);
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
    for (const TYield& y : Yields(records))
        csv += CsvLine({y.Title, QString::number(y.FirstPassed), QString::number(y.FirstRan),
                        Percent(y.FirstPassed, y.FirstRan), QString::number(y.FinalPassed), QString::number(y.FinalRan),
                        Percent(y.FinalPassed, y.FinalRan), QString::number(y.BoardsFailed)});
    return csv;
}

int RecordsCommand(const QStringList& arguments, QString& output, QString& errors)
{
    QString dir;
    bool csv = false;
    bool yield = false;
    for (const QString& argument : arguments) {
        if (argument == u"--help" || argument == u"-h") {
            output = Usage;
            return 0;
        }
        if (argument == u"--csv") {
            csv = true;
        } else if (argument == u"--yield") {
            yield = true;
        } else if (argument.startsWith(u'-') || !dir.isEmpty()) {
            errors = QStringLiteral("korvextest-records: unexpected '%1'\n").arg(Shown(argument)) + Usage;
            return 2;
        } else {
            dir = argument;
        }
    }
    if (yield && !csv) {
        errors = QStringLiteral("korvextest-records: --yield goes with --csv\n") + Usage;
        return 2;
    }
    if (dir.isEmpty()) {
        errors = QStringLiteral("korvextest-records: no folder given\n") + Usage;
        return 2;
    }
    DIR* folder = ::opendir(QFile::encodeName(dir).constData());
    if (folder == nullptr) {
        errors = QStringLiteral("korvextest-records: cannot read the folder %1: %2\n")
                     .arg(Shown(QDir::toNativeSeparators(dir)), QString::fromLocal8Bit(std::strerror(errno)));
        return 1;
    }
    ::closedir(folder);
    const TRecordSet records = ReadRecords(dir);
    for (const QString& warning : records.Warnings)
        errors += QStringLiteral("korvextest-records: %1\n").arg(warning);
    output = !csv ? SummaryText(records) : yield ? YieldCsv(records) : SessionsCsv(records);
    return 0;
}
