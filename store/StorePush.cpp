#include "StorePush.h"

#include "StoreSchema.h"
#include "records/JsonTape.h"
#include "records/RecordReader.h"
#include "records/RecordSummary.h"
#include "records/RecordView.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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

// A field in COPY's text form: the backslash and what ends a field or a row escaped.
void AppendCopyText(QByteArray& out, const QByteArray& utf8)
{
    const auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
    if (std::none_of(utf8.begin(), utf8.end(), special)) {
        out += utf8;
        return;
    }
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

template <typename T> void AppendChars(QByteArray& out, T value)
{
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    out.append(text, end.ptr - text);
}

// A figure as the server reads it back: the shortest text that reads as the same double, and zero
// without a sign (a JSON number has none once the server holds it).
void AppendCopyNumber(QByteArray& out, std::optional<double> value)
{
    if (!value)
        out += "\\N";
    else if (*value == 0)
        out += '0';
    else
        AppendChars(out, *value);
}

// The record's measurements as the rows of the measurement table, in COPY's text form; the same
// rows whichever view the record is read through.
template <typename TView> QByteArray MeasurementRows(const TView& record)
{
    QByteArray id;
    AppendCopyText(id, record.Utf8("runId"));
    QByteArray rows;
    record.At("tests").Each([&](const TView& test) {
        QByteArray key = id;
        key += '\t';
        AppendChars(key, test.Integer("panel"));
        key += '\t';
        const qsizetype keyLength = key.size();
        int attempt = 0;
        test.At("attempts").Each([&](const TView& attemptView) {
            key.truncate(keyLength);
            AppendChars(key, ++attempt);
            key += '\t';
            int position = 0;
            attemptView.At("measurements").Each([&](const TView& measurement) {
                rows += key;
                AppendChars(rows, ++position);
                rows += '\t';
                AppendCopyText(rows, measurement.Utf8("name"));
                rows += '\t';
                AppendCopyNumber(rows, measurement.Number("value"));
                rows += '\t';
                AppendCopyText(rows, measurement.Utf8("unit"));
                rows += '\t';
                AppendCopyNumber(rows, measurement.Number("low"));
                rows += '\t';
                AppendCopyNumber(rows, measurement.Number("high"));
                rows += measurement.Bool("pass") ? "\tPASS\n" : "\tFAIL\n";
            });
        });
    });
    return rows;
}

// JSON text that the tape has read whole, without the spaces between its tokens (jsonb keeps
// none of them).
QByteArray Compacted(const QByteArray& json)
{
    QByteArray out(json.size(), Qt::Uninitialized);
    char* to = out.data();
    bool inString = false;
    for (const char* at = json.constBegin(); at != json.constEnd(); ++at) {
        const char c = *at;
        if (inString) {
            *to++ = c;
            if (c == '\\')
                *to++ = *++at;
            else if (c == '"')
                inString = false;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            *to++ = c;
            inString = c == '"';
        }
    }
    out.truncate(to - out.constData());
    return out;
}

// One session, one run id, whatever its spelling: the server reads it as a uuid.
QString StoredRunId(const QString& runId)
{
    const QUuid uuid = QUuid::fromString(runId);
    return uuid.isNull() ? runId : uuid.toString(QUuid::WithoutBraces);
}

// The records in one transaction: each session through the schema's function, then the
// measurements of those it put in one COPY. False, and the fault, when it failed as a whole.
bool PutTogether(TStoreConnection& connection, std::span<const TPreparedRecord> records, std::span<TPutResult> results,
                 TStoreFault& fault, QString& why)
{
    const auto failed = [&](const TPgResult& result) {
        fault = connection.FaultOf(result);
        why = result.Message().isEmpty() ? connection.ErrorMessage() : result.Message();
        if (!connection.Lost())
            connection.Exec("ROLLBACK");
        return false;
    };
    const TPgResult begun = connection.Exec("BEGIN");
    if (!begun.Ok())
        return failed(begun);
    // By run id, the record whose state the store now holds: its measurements alone go in.
    std::map<QString, size_t> holder;
    for (size_t i = 0; i < records.size(); ++i) {
        const TPreparedRecord& record = records[i];
        const TPgResult result = connection.Exec("SELECT korvex_put_session($1::jsonb, $2, $3)",
                                                 std::vector<QByteArray>{record.Stored, record.Exact, record.File});
        if (!result.Ok())
            return failed(result);
        const QString put = result.Text(0, 0);
        results[i].Put = put == u"added" ? TPut::Added : put == u"replaced" ? TPut::Replaced : TPut::Kept;
        if (results[i].Put != TPut::Kept)
            holder[record.RunId] = i;
    }
    QByteArray rows;
    qsizetype size = 0;
    for (const auto& [id, i] : holder)
        size += records[i].Measurements.size();
    rows.reserve(size);
    for (const auto& [id, i] : holder)
        rows += records[i].Measurements;
    if (!rows.isEmpty()) {
        const TPgResult copied = connection.CopyIn(
            "COPY measurement (run_id, panel, attempt, position, name, value, unit, low, high, outcome) FROM STDIN",
            rows);
        if (!copied.Ok())
            return failed(copied);
    }
    const TPgResult committed = connection.Exec("COMMIT");
    if (!committed.Ok())
        return failed(committed);
    return true;
}

} // namespace

TPreparedRecord PrepareRecord(const QJsonObject& record, const QString& file)
{
    TPreparedRecord prepared;
    const QByteArray text = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // The escape of a NUL; a false alarm (a backslash before «u0000») costs one walk and changes
    // nothing.
    const bool nul = text.contains("\\u0000");
    const QJsonObject stored = nul ? WithoutNul(record).toObject() : record;
    prepared.Stored = nul ? QJsonDocument(stored).toJson(QJsonDocument::Compact) : text;
    prepared.Exact = nul ? text : QByteArray();
    prepared.File = QString(file).replace(QChar(0), QChar::ReplacementCharacter).toUtf8();
    prepared.RunId = StoredRunId(stored.value(QLatin1String("runId")).toString());
    prepared.Measurements = MeasurementRows(TParsedView{stored});
    return prepared;
}

bool PrepareRecordBytes(const QByteArray& bytes, const QString& file, TPreparedRecord& prepared)
{
    thread_local TJsonTape tape;
    if (!tape.Read(bytes) || !SurelyRecord(tape))
        return false;
    // What the tape reads holds no escape of a NUL, nor anything jsonb would read otherwise than
    // Qt's parser: the file's own text goes in, each figure as the file writes it.
    const TTapeView record{&tape, 0};
    prepared.Stored = Compacted(bytes);
    prepared.Exact = QByteArray();
    prepared.File = QString(file).replace(QChar(0), QChar::ReplacementCharacter).toUtf8();
    prepared.RunId = StoredRunId(record.Text("runId"));
    prepared.Measurements = MeasurementRows(record);
    return true;
}

std::vector<TPutResult> PutBatch(TStoreConnection& connection, const std::vector<TPreparedRecord>& records)
{
    std::vector<TPutResult> results(records.size());
    TStoreFault fault = TStoreFault::None;
    QString why;
    if (records.empty() || PutTogether(connection, records, results, fault, why))
        return results;
    if (records.size() == 1 || connection.Lost()) {
        for (TPutResult& result : results)
            result = {TPut::Failed, fault, why};
        return results;
    }
    // Refused: one by one, so that only the record at fault stays out.
    for (size_t i = 0; i < records.size(); ++i)
        if (!PutTogether(connection, std::span(records).subspan(i, 1), std::span(results).subspan(i, 1), fault, why))
            results[i] = {TPut::Failed, fault, why};
    return results;
}

TPut PutPrepared(TStoreConnection& connection, const TPreparedRecord& prepared, TStoreFault& fault, QString& why)
{
    const TPutResult result = PutBatch(connection, {prepared}).front();
    fault = result.Fault;
    why = result.Why;
    return result.Put;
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
    // Two connections: the server's work on a record takes longer than reading it, and each
    // connection's is done on one core.
    constexpr int Senders = 2;
    std::vector<std::unique_ptr<TStoreConnection>> connections;
    for (int i = 0; i < Senders; ++i) {
        auto connection = std::make_unique<TStoreConnection>();
        TStoreFault fault = TStoreFault::None;
        QString why;
        if (!connection->Open(conninfo, fault, why) || !CheckStoreSchema(*connection, why, fault)) {
            if (!connections.empty())
                break;
            errors += Prefixed(QStringLiteral("nothing sent, %1: %2").arg(FaultName(fault), EscapedText(why)));
            return 1;
        }
        connections.push_back(std::move(connection));
    }
    std::mutex counting; // guards the counts and errors
    int added = 0;
    int replaced = 0;
    int kept = 0;
    int failed = 0;
    int unsent = 0;
    // The folder is read and checked on a thread of its own while the records before go out.
    std::mutex mutex; // guards queue and done
    std::condition_variable changed;
    std::deque<std::pair<QString, TPreparedRecord>> queue;
    bool done = false;
    QStringList warnings;
    // Several records a transaction: a commit each cost more than the records' own rows.
    constexpr size_t BatchSize = 64;
    std::thread reader([&] {
        // Each record is read, checked and made ready on every core, then queued in the folder's
        // order.
        const QStringList names = RecordFileNames(dir, warnings);
        std::vector<TPreparedRecord> prepared(size_t(names.size()));
        const auto check = [&](TRecordFile& file, QString& why) {
            TPreparedRecord& record = prepared[size_t(file.Index)];
            if (!PrepareRecordBytes(file.Bytes, file.Shown, record)) {
                if (!CheckRecordBytes(file.Bytes, file.Record, why))
                    return false;
                record = PrepareRecord(file.Record, file.Shown);
            }
            file.Bytes.clear();
            file.Record = {};
            return true;
        };
        ForEachRecordOf(
            names.size(),
            [&](qsizetype i, TRecordFile& file, QString& warning) {
                return ReadRecordFileWith(dir + u'/' + names[i], names[i], file, warning, check);
            },
            warnings,
            [&](const TRecordFile& file) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return queue.size() < 2 * Senders * BatchSize; });
                queue.emplace_back(file.Shown, std::move(prepared[size_t(file.Index)]));
                changed.notify_all();
            });
        const std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });
    const auto send = [&](TStoreConnection& connection) {
        for (;;) {
            std::vector<QString> files;
            std::vector<TPreparedRecord> batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done || !queue.empty(); });
                if (queue.empty())
                    break;
                while (!queue.empty() && batch.size() < BatchSize) {
                    files.push_back(std::move(queue.front().first));
                    batch.push_back(std::move(queue.front().second));
                    queue.pop_front();
                }
                changed.notify_all();
            }
            const std::vector<TPutResult> results
                = connection.Lost() ? std::vector<TPutResult>() : PutBatch(connection, batch);
            const std::lock_guard lock(counting);
            if (results.empty())
                unsent += int(batch.size());
            for (size_t i = 0; i < results.size(); ++i) {
                switch (results[i].Put) {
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
                    errors += Prefixed(
                        QStringLiteral("%1: not sent, %2: %3")
                            .arg(EscapedText(files[i]), FaultName(results[i].Fault), EscapedText(results[i].Why)));
                    break;
                }
            }
        }
    };
    std::vector<std::thread> senders;
    for (size_t i = 1; i < connections.size(); ++i)
        senders.emplace_back(send, std::ref(*connections[i]));
    send(*connections.front());
    for (std::thread& sender : senders)
        sender.join();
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
