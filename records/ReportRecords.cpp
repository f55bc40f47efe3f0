/*
 * Turns JSON test records into the structs the reports work on, filters them and settles which
 * copy of a session counts. IndexRecords keeps only the file names, so ReadReportSession reads a
 * chosen file again in full. ReadEachRecord instead streams whole sessions from a TRecordSource,
 * such as the one FolderRecords builds, to a visitor. With a page function the work moves to the
 * source's prepare callback, and finished sessions cross to its visit callback through a hash
 * guarded by a mutex.
 */
#include "ReportRecords.h"

#include "RecordHash.h"
#include "RecordReader.h"
#include "station/TestOutcome.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QtNumeric>

#include <algorithm>
#include <map>

namespace {

double NumberOrNaN(const QJsonValue& value)
{
    // A missing key, null or text becomes NaN, not 0, so an absent limit cannot pass for a limit
    // of zero.
    return value.isDouble() ? value.toDouble() : qQNaN();
}

// Decides from the raw JSON, before a session is built. An empty filter field sets no condition;
// model and station must match exactly, case included.
bool Passes(const TReportFilter& filter, const QJsonObject& record)
{
    const QString start = record.value(QStringLiteral("start")).toString();
    // Times are compared as text, which follows time order only while both sides use the same ISO
    // form. A bare day sorts before that day's times, so Since takes in the whole day; a record
    // without a start sorts first and is dropped.
    if (!filter.Since.isEmpty() && start < filter.Since)
        return false;
    // Ten characters make a day, so start is cut to its day too; uncut, a time on the last day
    // would sort after Until and be left out.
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

// Keys each passing record by its run id, or by its file name when it has none, keeps the copy
// with the greatest lastUpdate, then sorts by start. The filter runs before copies are compared,
// so a copy it drops does not compete.
TReportFolder IndexRecords(const QString& dir, const TReportFilter& filter)
{
    TReportFolder folder;
    struct TFound {
        TReportFile File;
        QString Start;
        QString LastUpdate;
    };
    std::map<QString, TFound> byRun;
    for (const QString& relative : RecordFileNames(dir, folder.Warnings)) {
        TRecordFile file;
        QString warning;
        if (!ReadRecordFile(dir + u'/' + relative, relative, file, warning)) {
            folder.Warnings << warning;
            continue;
        }
        const QJsonObject& record = file.Record;
        if (!Passes(filter, record))
            continue;
        const QString runId = record.value(QStringLiteral("runId")).toString();
        const TFound found{{dir + u'/' + relative, relative},
                           record.value(QStringLiteral("start")).toString(),
                           record.value(QStringLiteral("lastUpdate")).toString()};
        auto [place, added] = byRun.try_emplace(runId.isEmpty() ? relative : runId, found);
        // try_emplace leaves the earlier copy in place; it gives way only to a strictly later
        // lastUpdate, so on a tie the first file read stays.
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
    // ReadEachRecord may pass the same object for record after record, so the last one's tests
    // must go first.
    session = {};
    session.Shown = shown;
    session.Sha256 = Sha256Hex(bytes);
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
    TRecordFile read;
    if (!ReadRecordFile(file.Path, file.Shown, read, why))
        return false;
    SessionFromRecord(read.Record, read.Shown, read.Bytes, session);
    return true;
}

TRecordSource FolderRecords(const QString& dir)
{
    // dir is captured by value since the source may outlive this call. This source has no failure
    // of its own: it returns true whatever warnings were added, and leaves error alone.
    return [dir](QStringList& warnings, const TRecordVisit& visit, const TRecordPrepare& prepare, QString&) {
        ForEachRecordFile(dir, warnings, visit, prepare);
        return true;
    };
}

bool ReadEachRecord(const TRecordSource& source, const TReportFilter& filter, QStringList& warnings,
                    const std::function<void(const TReportSession&, const QByteArray& page)>& visit,
                    const std::function<QByteArray(const TReportSession&)>& page, QString& error)
{
    if (!page) {
        TReportSession session;
        return source(
            warnings,
            [&](const TRecordFile& file) {
                if (!Passes(filter, file.Record))
                    return;
                SessionFromRecord(file.Record, file.Shown, file.Bytes, session);
                visit(session, {});
            },
            {}, error);
    }
    // The sessions the reading threads made, by the slot they were read into (two stations' files
    // may share a name), until this thread visits them: a batch at most.
    QMutex madeLock; // guards made
    QHash<const TRecordFile*, TReportSession> made;
    const auto prepare = [&](TRecordFile& file) {
        if (!Passes(filter, file.Record))
            return;
        // The session and its page are built outside the lock, so the reading threads can work
        // side by side.
        TReportSession session;
        SessionFromRecord(file.Record, file.Shown, file.Bytes, session);
        file.Prepared = page(session);
        session.Sha256.clear();
        const QMutexLocker locker(&madeLock);
        made.insert(&file, std::move(session));
    };
    return source(
        warnings,
        [&](const TRecordFile& file) {
            TReportSession session;
            {
                const QMutexLocker locker(&madeLock);
                // A record the filter dropped in prepare has no entry, which is how it is skipped
                // here. The address works as key only because the source hands both callbacks the
                // same TRecordFile object.
                const auto found = made.find(&file);
                if (found == made.end())
                    return;
                // Moved out and erased under the lock, then visited without it, so a slow visitor
                // does not hold up prepare, and a reused slot starts with no old entry.
                session = std::move(*found);
                made.erase(found);
            }
            visit(session, file.Prepared);
        },
        prepare, error);
}

QString BoardOf(const TReportSession& session)
{
    return session.Serial.isEmpty() ? session.Host : session.Serial;
}
