#include "ReportRecords.h"

#include "RecordDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtNumeric>

#include <algorithm>
#include <map>

namespace {

bool IsRecord(const QJsonObject& record)
{
    return record.value(QStringLiteral("schema")).toString() == QLatin1String(RecordSchemaName)
        && record.value(QStringLiteral("tests")).isArray() && record.value(QStringLiteral("start")).isString();
}

double NumberOrNaN(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : qQNaN();
}

// The file parsed, or why not.
bool ReadObject(const QString& path, QByteArray& bytes, QJsonObject& object, QString& why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("cannot read it: %1").arg(f.errorString());
        return false;
    }
    bytes = f.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        why = QStringLiteral("not JSON: %1").arg(error.errorString());
        return false;
    }
    if (!document.isObject() || !IsRecord(document.object())) {
        why = QStringLiteral("not a KorvexTest record");
        return false;
    }
    object = document.object();
    return true;
}

QStringList RecordPaths(const QString& dir)
{
    QDirIterator it(dir, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    return paths;
}

bool Passes(const TReportFilter& filter, const QJsonObject& record)
{
    const QString start = record.value(QStringLiteral("start")).toString();
    if (!filter.Since.isEmpty() && start < filter.Since)
        return false;
    if (!filter.Until.isEmpty() && (filter.Until.size() == 10 ? start.left(10) : start) > filter.Until)
        return false;
    if (!filter.Model.isEmpty()
        && record.value(QStringLiteral("board")).toObject().value(QStringLiteral("model")).toString() != filter.Model)
        return false;
    if (!filter.Station.isEmpty()
        && record.value(QStringLiteral("station")).toObject().value(QStringLiteral("hostName")).toString()
            != filter.Station)
        return false;
    return true;
}

} // namespace

TReportFolder IndexRecords(const QString& dir, const TReportFilter& filter)
{
    TReportFolder folder;
    const QStringList paths = RecordPaths(dir);
    struct TFound {
        TReportFile File;
        QString Start;
        QString LastUpdate;
    };
    std::map<QString, TFound> byRun;
    for (const QString& path : paths) {
        const QString shown = QDir(dir).relativeFilePath(path);
        QByteArray bytes;
        QJsonObject record;
        QString why;
        if (!ReadObject(path, bytes, record, why)) {
            folder.Warnings << QStringLiteral("%1: skipped, %2").arg(shown, why);
            continue;
        }
        if (!Passes(filter, record))
            continue;
        const QString runId = record.value(QStringLiteral("runId")).toString();
        const TFound found{{path, shown},
                           record.value(QStringLiteral("start")).toString(),
                           record.value(QStringLiteral("lastUpdate")).toString()};
        auto [place, added] = byRun.try_emplace(runId.isEmpty() ? shown : runId, found);
        if (!added && place->second.LastUpdate < found.LastUpdate)
            place->second = found;
    }
    std::vector<TFound> found;
    for (auto& [run, f] : byRun)
        found.push_back(f);
    std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
        return std::tie(a.Start, a.File.Shown) < std::tie(b.Start, b.File.Shown);
    });
    for (TFound& f : found)
        folder.Files.push_back(f.File);
    return folder;
}

namespace {

void SessionFromRecord(const QJsonObject& record, const QString& shown, const QByteArray& bytes,
                       TReportSession& session)
{
    session = {};
    session.Shown = shown;
    session.Sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    const auto text = [](const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); };
    session.RunId = text(record, "runId");
    const QJsonObject software = record.value(QStringLiteral("software")).toObject();
    session.Software = text(software, "name");
    session.Version = text(software, "version");
    const QJsonObject station = record.value(QStringLiteral("station")).toObject();
    session.Station = text(station, "hostName");
    session.Login = text(station, "login");
    session.Library = text(station, "library");
    const QJsonObject board = record.value(QStringLiteral("board")).toObject();
    session.Host = text(board, "host");
    session.Model = text(board, "model");
    session.Serial = text(board, "serial");
    session.Channels = board.value(QStringLiteral("profile")).toObject().value(QStringLiteral("channels")).toInt();
    session.Start = text(record, "start");
    session.LastUpdate = text(record, "lastUpdate");
    session.End = text(record, "end");
    session.Complete = record.value(QStringLiteral("complete")).toBool();
    // A record left open was cut short (the station killed or the power gone): never a verdict.
    session.Verdict = session.Complete ? text(record, "verdict") : OutcomeName(TOutcome::Interrupted);
    for (const QJsonValue& t : record.value(QStringLiteral("tests")).toArray()) {
        const QJsonObject test = t.toObject();
        TReportTest rt{text(test, "title"), text(test, "outcome"), {}};
        for (const QJsonValue& a : test.value(QStringLiteral("attempts")).toArray()) {
            const QJsonObject attempt = a.toObject();
            TReportAttempt ra{
                text(attempt, "start"), text(attempt, "end"), text(attempt, "startedBy"), text(attempt, "outcome"), {}};
            for (const QJsonValue& m : attempt.value(QStringLiteral("measurements")).toArray()) {
                const QJsonObject o = m.toObject();
                ra.Measurements.push_back({text(o, "name"), NumberOrNaN(o.value(QStringLiteral("value"))),
                                           text(o, "unit"), NumberOrNaN(o.value(QStringLiteral("low"))),
                                           NumberOrNaN(o.value(QStringLiteral("high"))),
                                           o.value(QStringLiteral("pass")).toBool()});
            }
            rt.Attempts.push_back(std::move(ra));
        }
        session.Tests.push_back(std::move(rt));
    }
}

} // namespace

bool ReadReportSession(const TReportFile& file, TReportSession& session, QString& why)
{
    QByteArray bytes;
    QJsonObject record;
    if (!ReadObject(file.Path, bytes, record, why))
        return false;
    SessionFromRecord(record, file.Shown, bytes, session);
    return true;
}

void ReadEachRecord(const QString& dir, const TReportFilter& filter, QStringList& warnings,
                    const std::function<void(const TReportSession&)>& visit)
{
    TReportSession session;
    for (const QString& path : RecordPaths(dir)) {
        const QString shown = QDir(dir).relativeFilePath(path);
        QByteArray bytes;
        QJsonObject record;
        QString why;
        if (!ReadObject(path, bytes, record, why)) {
            warnings << QStringLiteral("%1: skipped, %2").arg(shown, why);
            continue;
        }
        if (!Passes(filter, record))
            continue;
        SessionFromRecord(record, shown, bytes, session);
        visit(session);
    }
}

QString BoardOf(const TReportSession& session)
{
    return session.Serial.isEmpty() ? session.Host : session.Serial;
}
