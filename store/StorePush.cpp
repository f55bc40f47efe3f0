#include "StorePush.h"

#include "StoreSchema.h"
#include "records/RecordSummary.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <thread>

namespace {

// PostgreSQL's text and jsonb hold no NUL: the store's copy has U+FFFD in its place.
QJsonValue WithoutNul(const QJsonValue& value)
{
    if (value.isString())
        return QString(value.toString()).replace(QChar(0), QChar::ReplacementCharacter);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(WithoutNul(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(QString(it.key()).replace(QChar(0), QChar::ReplacementCharacter), WithoutNul(it.value()));
        return object;
    }
    return value;
}

QString Prefixed(const QString& line)
{
    return QStringLiteral("korvextest-records: %1\n").arg(line);
}

} // namespace

TPreparedRecord PrepareRecord(const QJsonObject& record, const QString& file)
{
    TPreparedRecord prepared;
    const QString text = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    // The escape of a NUL; a false alarm (a backslash before «u0000») costs one walk and changes
    // nothing.
    const bool nul = text.contains(QLatin1String("\\u0000"));
    prepared.Stored
        = nul ? QString::fromUtf8(QJsonDocument(WithoutNul(record).toObject()).toJson(QJsonDocument::Compact)) : text;
    prepared.Exact = nul ? text : QString();
    prepared.File = QString(file).replace(QChar(0), QChar::ReplacementCharacter);
    return prepared;
}

TPut PutPrepared(TStoreConnection& connection, const TPreparedRecord& prepared, TStoreFault& fault, QString& why)
{
    const TPgResult result = connection.Exec("SELECT korvex_put_record($1::jsonb, $2, $3)",
                                             {prepared.Stored, prepared.Exact, prepared.File});
    if (!result.Ok()) {
        fault = connection.FaultOf(result);
        why = result.Message();
        return TPut::Failed;
    }
    const QString put = result.Text(0, 0);
    return put == u"added" ? TPut::Added : put == u"replaced" ? TPut::Replaced : TPut::Kept;
}

TPut PutRecord(TStoreConnection& connection, const QJsonObject& record, const QString& file, TStoreFault& fault,
               QString& why)
{
    return PutPrepared(connection, PrepareRecord(record, file), fault, why);
}

int PushFolder(const QString& dir, const QString& conninfo, QString& errors)
{
    DIR* folder = ::opendir(QFile::encodeName(dir).constData());
    if (folder == nullptr) {
        errors += Prefixed(
            QStringLiteral("cannot read the folder %1: %2")
                .arg(EscapedText(QDir::toNativeSeparators(dir)), QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    ::closedir(folder);
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    if (!connection.Open(conninfo, fault, why) || !CheckStoreSchema(connection, why, fault)) {
        errors += Prefixed(QStringLiteral("nothing sent, %1: %2").arg(FaultName(fault), EscapedText(why)));
        return 1;
    }
    int added = 0;
    int replaced = 0;
    int kept = 0;
    int failed = 0;
    int unsent = 0;
    // The folder is read and checked on a thread of its own while the records before go out: the
    // two take about as long, and the computer has a core for each.
    std::mutex mutex; // guards queue and done
    std::condition_variable changed;
    std::deque<std::pair<QString, TPreparedRecord>> queue;
    bool done = false;
    QStringList warnings;
    std::thread reader([&] {
        ForEachRecordFile(dir, warnings, [&](const TRecordFile& file) {
            TPreparedRecord prepared = PrepareRecord(file.Record, file.Shown);
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queue.size() < 32; });
            queue.emplace_back(file.Shown, std::move(prepared));
            changed.notify_all();
        });
        const std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });
    for (;;) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done || !queue.empty(); });
        if (queue.empty())
            break;
        const auto [file, prepared] = std::move(queue.front());
        queue.pop_front();
        changed.notify_all();
        lock.unlock();
        if (connection.Lost()) {
            ++unsent;
            continue;
        }
        TStoreFault recordFault = TStoreFault::None;
        QString recordWhy;
        switch (PutPrepared(connection, prepared, recordFault, recordWhy)) {
        case TPut::Added:
            ++added;
            break;
        case TPut::Replaced:
            ++replaced;
            break;
        case TPut::Kept:
            ++kept;
            break;
        case TPut::Failed:
            ++failed;
            errors += Prefixed(QStringLiteral("%1: not sent, %2: %3")
                                   .arg(EscapedText(file), FaultName(recordFault), EscapedText(recordWhy)));
            break;
        }
    }
    reader.join();
    for (const QString& warning : warnings)
        errors += Prefixed(warning);
    if (unsent > 0)
        errors
            += Prefixed(QStringLiteral("%1 more records not sent, unreachable: the connection was lost").arg(unsent));
    errors += Prefixed(QStringLiteral("%1 sent (%2 new, %3 replacing an older state), %4 already there with the same "
                                      "or a newer state, %5 not sent, %6 files skipped")
                           .arg(added + replaced)
                           .arg(added)
                           .arg(replaced)
                           .arg(kept)
                           .arg(failed + unsent)
                           .arg(warnings.size()));
    return failed + unsent == 0 ? 0 : 1;
}
