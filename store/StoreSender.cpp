#include "StoreSender.h"

#include "StorePush.h"
#include "StoreSchema.h"
#include "records/RecordReader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

struct TWaitingRecord {
    qint64 SinceMs = 0;      // when it was committed, or found unsent
    uint64_t Generation = 0; // told again since it was read: the newer state must go too
};

} // namespace

struct TStoreSender::TState {
    QString Dir;
    QString Conninfo;
    TStoreSenderTiming Timing;

    mutable std::mutex Mutex; // guards everything below; never held over the network
    std::condition_variable Wake;
    std::map<QString, TWaitingRecord> Waiting; // by path relative to Dir
    uint64_t NextGeneration = 1;
    bool Stopping = false;
    bool TriedSinceStop = false;
    TClock::time_point Deadline;
    bool Finished = false;
    TStoreSender* Owner = nullptr; // null once the sender is gone: nothing more is posted to it
    TStoreFault Reason = TStoreFault::None;

    // With Mutex held.
    void PostBacklog()
    {
        if (Owner == nullptr)
            return;
        const int count = int(Waiting.size());
        const qint64 oldest = OldestWait();
        QMetaObject::invokeMethod(
            Owner, [owner = Owner, count, oldest] { emit owner->BacklogChanged(count, oldest); }, Qt::QueuedConnection);
    }
    qint64 OldestWait() const
    {
        qint64 since = 0;
        for (const auto& [path, record] : Waiting)
            since = since == 0 ? record.SinceMs : std::min(since, record.SinceMs);
        return since == 0 ? 0 : std::max<qint64>(0, NowMs() - since);
    }
    // A line only when the reason changes, not at each retry.
    void SetReason(TStoreFault fault, const QString& why)
    {
        const std::lock_guard lock(Mutex);
        if (fault == Reason)
            return;
        const bool recovered = fault == TStoreFault::None;
        Reason = fault;
        if (Owner == nullptr)
            return;
        const QString line = recovered ? QStringLiteral("korvextest: the results database takes records again")
                                       : QStringLiteral("korvextest: records not sent to the results database, %1: %2; "
                                                        "they are kept in the results folder")
                                             .arg(FaultName(fault), EscapedText(why));
        QMetaObject::invokeMethod(
            Owner, [owner = Owner, line] { emit owner->ReasonLine(line); }, Qt::QueuedConnection);
    }

    void Run();
    bool Attempt(std::unique_ptr<TStoreConnection>& connection, bool& scanned);
    bool Scan(TStoreConnection& connection);
    bool PastDeadline() const
    {
        const std::lock_guard lock(Mutex);
        return Stopping && TClock::now() >= Deadline;
    }
};

void TStoreSender::TState::Run()
{
    std::unique_ptr<TStoreConnection> connection;
    bool scanned = false;
    std::chrono::milliseconds delay = Timing.FirstRetry;
    TClock::time_point nextTry = TClock::now();
    for (;;) {
        {
            std::unique_lock lock(Mutex);
            for (;;) {
                if (Stopping) {
                    // Closing: the waiting records get one try (more while they go through);
                    // the folder's comparison is the next start's.
                    if (Waiting.empty() || TriedSinceStop || TClock::now() >= Deadline) {
                        Finished = true;
                        Wake.notify_all();
                        return;
                    }
                    break;
                }
                const bool work = !scanned || !Waiting.empty();
                if (work && TClock::now() >= nextTry)
                    break;
                if (work)
                    Wake.wait_until(lock, nextTry);
                else
                    Wake.wait(lock);
            }
        }
        const bool sent = Attempt(connection, scanned);
        {
            const std::lock_guard lock(Mutex);
            if (Stopping && !sent)
                TriedSinceStop = true;
            PostBacklog();
        }
        if (sent) {
            delay = Timing.FirstRetry;
            nextTry = TClock::now();
        } else {
            nextTry = TClock::now() + delay;
            delay = std::min(delay * 2, Timing.MaxRetry);
        }
    }
}

// Connects when not connected, compares the folder once, then puts what waits. False when
// anything is left for a later try.
bool TStoreSender::TState::Attempt(std::unique_ptr<TStoreConnection>& connection, bool& scanned)
{
    TStoreFault fault = TStoreFault::None;
    QString why;
    if (connection == nullptr || connection->Lost()) {
        connection = std::make_unique<TStoreConnection>();
        if (!connection->Open(Conninfo, fault, why) || !CheckStoreSchema(*connection, why, fault)) {
            // A schema of another version is not this program's to write into.
            connection.reset();
            SetReason(fault, why);
            return false;
        }
    }
    if (!scanned) {
        // A connection made only after the close gave up waiting: the next start compares.
        if (PastDeadline())
            return false;
        if (!Scan(*connection)) {
            if (connection->Lost())
                connection.reset();
            return false;
        }
        scanned = true;
    }
    std::vector<std::pair<QString, uint64_t>> work;
    {
        const std::lock_guard lock(Mutex);
        for (const auto& [path, record] : Waiting)
            work.emplace_back(path, record.Generation);
    }
    bool all = true;
    size_t done = 0;
    for (const auto& [path, generation] : work) {
        if (PastDeadline())
            return false;
        TRecordFile file;
        QString warning;
        const QString absolute = QDir(Dir).filePath(path);
        const bool gone = !QFileInfo::exists(absolute);
        const bool read = !gone && ReadRecordFile(absolute, path, file, warning);
        if (read) {
            TStoreFault recordFault = TStoreFault::None;
            QString recordWhy;
            if (PutRecord(*connection, file.Record, file.Shown, recordFault, recordWhy) == TPut::Failed) {
                SetReason(recordFault, recordWhy);
                if (connection->Lost()) {
                    connection.reset();
                    return false;
                }
                all = false; // this one refused; the others may still go
                continue;
            }
        }
        // Sent, or no record to send: a file renamed away (its session's newer name was told)
        // or one that is no record (the folder's summary says so).
        const std::lock_guard lock(Mutex);
        const auto it = Waiting.find(path);
        if (it != Waiting.end() && it->second.Generation == generation)
            Waiting.erase(it);
        // A long backlog is reported now and then, not once a record: the window reads it.
        if (++done % 64 == 0)
            PostBacklog();
    }
    if (all)
        SetReason(TStoreFault::None, {});
    return all;
}

// The folder's records the store does not hold in their state (or a newer one) join the waiting.
bool TStoreSender::TState::Scan(TStoreConnection& connection)
{
    QStringList warnings;
    const QStringList names = RecordFileNames(Dir, warnings);
    QStringList paths;
    QStringList ids;
    QStringList times;
    std::vector<qint64> since;
    for (const QString& name : names) {
        TRecordFile file;
        QString warning;
        const QString absolute = QDir(Dir).filePath(name);
        if (!ReadRecordFile(absolute, name, file, warning))
            continue;
        const QUuid id = QUuid::fromString(file.Record.value(QStringLiteral("runId")).toString());
        const QDateTime last
            = QDateTime::fromString(file.Record.value(QStringLiteral("lastUpdate")).toString(), Qt::ISODateWithMs);
        if (id.isNull() || !last.isValid())
            continue;
        paths << name;
        ids << id.toString(QUuid::WithoutBraces);
        times << u'"' + last.toUTC().toString(Qt::ISODateWithMs) + u'"';
        since.push_back(QFileInfo(absolute).lastModified().toMSecsSinceEpoch());
    }
    if (paths.isEmpty())
        return true;
    // The comparison in one statement, the folder's pairs bound as two arrays.
    const TPgResult result = connection.Exec(
        "SELECT f.n FROM unnest($1::uuid[], $2::timestamptz[]) WITH ORDINALITY AS f(id, last, n) "
        "LEFT JOIN board_session s ON s.run_id = f.id WHERE s.run_id IS NULL OR s.last_update < f.last",
        {u'{' + ids.join(u',') + u'}', u'{' + times.join(u',') + u'}'});
    if (!result.Ok()) {
        SetReason(connection.FaultOf(result), result.Message());
        return false;
    }
    const std::lock_guard lock(Mutex);
    for (int row = 0; row < result.Rows(); ++row) {
        const int n = result.Text(row, 0).toInt() - 1;
        if (n < 0 || n >= paths.size())
            continue;
        // A file told meanwhile keeps its own entry: it is sent either way.
        Waiting.try_emplace(paths[n], TWaitingRecord{since[size_t(n)], NextGeneration++});
    }
    PostBacklog();
    return true;
}

TStoreSender::TStoreSender(QString dir, QString conninfo, TStoreSenderTiming timing, QObject* parent)
    : QObject(parent), FState(std::make_shared<TState>())
{
    FState->Dir = std::move(dir);
    FState->Conninfo = std::move(conninfo);
    FState->Timing = timing;
    FState->Owner = this;
    // The thread keeps the state alive: a close that does not wait for it leaves it nothing freed.
    FThread = std::thread([state = FState] { state->Run(); });
}

TStoreSender::~TStoreSender()
{
    Close();
}

void TStoreSender::RecordWritten(const QString& path)
{
    const QString relative = QFileInfo(path).isAbsolute() ? QDir(FState->Dir).relativeFilePath(path) : path;
    const std::lock_guard lock(FState->Mutex);
    if (FState->Stopping)
        return;
    TWaitingRecord& record = FState->Waiting[relative];
    if (record.SinceMs == 0)
        record.SinceMs = NowMs();
    record.Generation = FState->NextGeneration++;
    FState->PostBacklog();
    FState->Wake.notify_all();
}

void TStoreSender::Close(std::chrono::milliseconds bound)
{
    if (FClosed)
        return;
    FClosed = true;
    std::unique_lock lock(FState->Mutex);
    FState->Stopping = true;
    FState->Deadline = TClock::now() + bound;
    FState->Wake.notify_all();
    // A connection attempt still under way (a name that does not resolve, a server that does not
    // answer) is left to finish on its own: the thread holds nothing of the caller's.
    const bool finished = FState->Wake.wait_until(lock, FState->Deadline, [this] { return FState->Finished; });
    FState->Owner = nullptr;
    lock.unlock();
    if (finished)
        FThread.join();
    else
        FThread.detach();
}

int TStoreSender::Waiting() const
{
    const std::lock_guard lock(FState->Mutex);
    return int(FState->Waiting.size());
}

qint64 TStoreSender::OldestWaitMs() const
{
    const std::lock_guard lock(FState->Mutex);
    return FState->OldestWait();
}
