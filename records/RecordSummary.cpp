#include "RecordSummary.h"

#include "RecordDocument.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace {

bool ReadSession(const QJsonObject& record, const QString& file, TSessionSummary& session)
{
    if (record.value(QStringLiteral("schema")).toString() != QLatin1String(RecordSchemaName)
        || !record.value(QStringLiteral("tests")).isArray() || !record.value(QStringLiteral("start")).isString())
        return false;
    session.File = file;
    session.RunId = record.value(QStringLiteral("runId")).toString();
    session.Start = record.value(QStringLiteral("start")).toString();
    session.LastUpdate = record.value(QStringLiteral("lastUpdate")).toString();
    const QJsonObject board = record.value(QStringLiteral("board")).toObject();
    session.Serial = board.value(QStringLiteral("serial")).toString();
    session.Model = board.value(QStringLiteral("model")).toString();
    // A record left open was cut short (the station killed or the power gone): never a verdict.
    session.Verdict = record.value(QStringLiteral("complete")).toBool()
        ? record.value(QStringLiteral("verdict")).toString()
        : QStringLiteral("INTERRUPTED");
    for (const QJsonValue& value : record.value(QStringLiteral("tests")).toArray()) {
        const QJsonObject test = value.toObject();
        TSessionSummary::TTest t;
        t.Title = test.value(QStringLiteral("title")).toString();
        const QJsonArray attempts = test.value(QStringLiteral("attempts")).toArray();
        const QString first
            = attempts.isEmpty() ? QString() : attempts.first().toObject().value(QStringLiteral("outcome")).toString();
        t.Counted = !first.isEmpty() && first != u"NOT_APPLICABLE" && first != u"NOT_RUN";
        t.FirstPassed = first == u"PASS";
        for (const QJsonValue& attempt : attempts)
            t.Failed = t.Failed || attempt.toObject().value(QStringLiteral("outcome")).toString() == u"FAIL";
        if (test.value(QStringLiteral("outcome")).toString() == u"FAIL")
            session.FailedTests << t.Title;
        session.Tests.push_back(t);
    }
    return true;
}

QString OrDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

struct TYield {
    QString Title;
    int Counted = 0;
    int FirstPassed = 0;
    int Failed = 0;
};

// Per test in panel order, over every session.
std::vector<TYield> Yields(const TRecordSet& records)
{
    std::vector<TYield> yields;
    for (const TSessionSummary& session : records.Sessions) {
        if (yields.size() < session.Tests.size())
            yields.resize(session.Tests.size());
        for (size_t i = 0; i < session.Tests.size(); ++i) {
            const TSessionSummary::TTest& t = session.Tests[i];
            if (yields[i].Title.isEmpty())
                yields[i].Title = t.Title;
            yields[i].Counted += t.Counted ? 1 : 0;
            yields[i].FirstPassed += t.Counted && t.FirstPassed ? 1 : 0;
            yields[i].Failed += t.Failed ? 1 : 0;
        }
    }
    return yields;
}

QString Percent(const TYield& y)
{
    return y.Counted == 0 ? QString() : QString::number(100.0 * y.FirstPassed / y.Counted, 'f', 1);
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

const QString Usage
    = QStringLiteral("Usage: korvextest-records DIR [--csv]\n"
                     "Lists the board sessions recorded under DIR (the station's --results folder), then\n"
                     "each test's first-pass yield (boards whose first attempt passed, of those it ran on;\n"
                     "not-applicable and not-run left out) and the boards on which it failed.\n"
                     "  --csv  the same as CSV, for a spreadsheet\n");

} // namespace

TRecordSet ReadRecords(const QString& dir)
{
    TRecordSet records;
    // One session, latest state: a rename whose old file could not go leaves two.
    std::map<QString, TSessionSummary> byRun;
    QDirIterator it(dir, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString& file : files) {
        const QString shown = QDir(dir).relativeFilePath(file);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            records.Warnings << QStringLiteral("%1: skipped, cannot read it: %2").arg(shown, f.errorString());
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(f.readAll(), &error);
        if (error.error != QJsonParseError::NoError) {
            records.Warnings << QStringLiteral("%1: skipped, not JSON: %2").arg(shown, error.errorString());
            continue;
        }
        TSessionSummary session;
        if (!document.isObject() || !ReadSession(document.object(), shown, session)) {
            records.Warnings << QStringLiteral("%1: skipped, not a KorvexTest record").arg(shown);
            continue;
        }
        const QString key = session.RunId.isEmpty() ? shown : session.RunId;
        auto [place, added] = byRun.try_emplace(key, session);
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
    for (const TSessionSummary& s : records.Sessions) {
        text += QStringLiteral("%1  %2  %3  %4").arg(s.Start, OrDash(s.Serial), OrDash(s.Model), s.Verdict);
        if (!s.FailedTests.isEmpty())
            text += QStringLiteral("  failed: ") + s.FailedTests.join(QStringLiteral(", "));
        text += u'\n';
    }
    const std::vector<TYield> yields = Yields(records);
    if (!yields.empty())
        text += QStringLiteral("\nTest: first-pass yield, boards failed\n");
    for (const TYield& y : yields) {
        const QString yield = y.Counted == 0
            ? QStringLiteral("none ran")
            : QStringLiteral("%1/%2 (%3%)").arg(y.FirstPassed).arg(y.Counted).arg(Percent(y));
        text += QStringLiteral("%1: %2, %3 failed\n").arg(y.Title, yield).arg(y.Failed);
    }
    return text;
}

QString SummaryCsv(const TRecordSet& records)
{
    QString csv = CsvLine({QStringLiteral("start"), QStringLiteral("serial"), QStringLiteral("model"),
                           QStringLiteral("verdict"), QStringLiteral("failed tests")});
    for (const TSessionSummary& s : records.Sessions)
        csv += CsvLine({s.Start, s.Serial, s.Model, s.Verdict, s.FailedTests.join(QStringLiteral("; "))});
    csv += QStringLiteral("\r\n");
    csv += CsvLine({QStringLiteral("test"), QStringLiteral("first pass"), QStringLiteral("ran"),
                    QStringLiteral("first-pass yield %"), QStringLiteral("boards failed")});
    for (const TYield& y : Yields(records))
        csv += CsvLine({y.Title, QString::number(y.FirstPassed), QString::number(y.Counted), Percent(y),
                        QString::number(y.Failed)});
    return csv;
}

int RecordsCommand(const QStringList& arguments, QString& output, QString& errors)
{
    QString dir;
    bool csv = false;
    for (const QString& argument : arguments) {
        if (argument == u"--help" || argument == u"-h") {
            output = Usage;
            return 0;
        }
        if (argument == u"--csv") {
            csv = true;
        } else if (argument.startsWith(u'-') || !dir.isEmpty()) {
            errors = QStringLiteral("korvextest-records: unexpected '%1'\n").arg(argument) + Usage;
            return 2;
        } else {
            dir = argument;
        }
    }
    if (dir.isEmpty()) {
        errors = QStringLiteral("korvextest-records: no folder given\n") + Usage;
        return 2;
    }
    const QFileInfo folder(dir);
    if (!folder.isDir() || !folder.isReadable() || !QDir(dir).exists()) {
        errors = QStringLiteral("korvextest-records: cannot read the folder %1\n").arg(QDir::toNativeSeparators(dir));
        return 1;
    }
    const TRecordSet records = ReadRecords(dir);
    for (const QString& warning : records.Warnings)
        errors += QStringLiteral("korvextest-records: %1\n").arg(warning);
    output = csv ? SummaryCsv(records) : SummaryText(records);
    return 0;
}
