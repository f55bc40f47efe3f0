#include "StoreSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The columns of a session as the summary reads them.
enum TColumn { RunId, Start, LastUpdate, Serial, Host, Model, Complete, Verdict, File, TestsKey, ExactText };

QByteArray Bytes(const TPgResult& result, int row, int column)
{
    return QByteArray::fromRawData(PQgetvalue(result.Get(), row, column), PQgetlength(result.Get(), row, column));
}

QString Utf8(const TPgResult& result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result.Get(), row, column), PQgetlength(result.Get(), row, column));
}

bool Failed(TStoreConnection& connection, const TPgResult& result, TStoreFault& fault, QString& why)
{
    if (result.Ok())
        return false;
    fault = connection.FaultOf(result);
    why = result.Message();
    connection.Exec("ROLLBACK");
    return true;
}

// What a session's summary owes to its verdict and its tests alone, made once for each such
// combination by the folder's code: most sessions of a line share theirs.
class TShared {
public:
    explicit TShared(std::map<QByteArray, QJsonArray> tests) : FTests(std::move(tests)) { }

    // The summary of a session with this verdict and these tests, its own fields left empty; null
    // when the tests' part is missing.
    const TSessionSummary* Of(const QByteArray& testsKey, bool complete, const QString& verdict)
    {
        const auto key = std::make_tuple(testsKey, complete, verdict);
        auto found = FMade.find(key);
        if (found == FMade.end()) {
            const auto tests = FTests.find(testsKey);
            std::optional<TSessionSummary> made;
            if (tests != FTests.end())
                made = SessionOfRecord(QJsonObject{{QStringLiteral("complete"), complete},
                                                   {QStringLiteral("verdict"), verdict},
                                                   {QStringLiteral("tests"), tests->second}},
                                       QString());
            found = FMade.emplace(key, std::move(made)).first;
        }
        return found->second ? &*found->second : nullptr;
    }

private:
    std::map<QByteArray, QJsonArray> FTests;
    std::map<std::tuple<QByteArray, bool, QString>, std::optional<TSessionSummary>> FMade;
};

// A column's text, the string of the row before again when its bytes are the same.
class TReused {
public:
    const QString& Of(const QByteArray& bytes)
    {
        if (!FMade || bytes != FBytes) {
            FBytes = bytes;
            FText = QString::fromUtf8(bytes);
            FMade = true;
        }
        return FText;
    }

private:
    bool FMade = false;
    QByteArray FBytes; // the row's own, in the result, not copied
    QString FText;
};

// Sorts sessions nearly in order already, where they stand: an insertion sort (stable) costs
// little more than the check where a few neighbours are out of place, and moves only those;
// std::stable_sort takes over when many are.
template <typename TBefore> void SortNearlyInOrder(std::vector<TSessionSummary>& sessions, const TBefore& before)
{
    size_t moved = 0;
    for (size_t i = 1; i < sessions.size(); ++i) {
        if (!before(sessions[i], sessions[i - 1]))
            continue;
        TSessionSummary session = std::move(sessions[i]);
        size_t j = i;
        for (; j > 0 && before(session, sessions[j - 1]); --j)
            sessions[j] = std::move(sessions[j - 1]);
        sessions[j] = std::move(session);
        moved += i - j;
        // What is sorted so far kept equal sessions in their order, so the stable sort keeps it too.
        if (moved > 4 * sessions.size()) {
            std::stable_sort(sessions.begin(), sessions.end(), before);
            return;
        }
    }
}

} // namespace

bool ReadStoredRecords(TStoreConnection& connection, const TStoreFilter& filter, TRecordSet& records,
                       TStoreFault& fault, QString& why)
{
    const std::vector<QString> parameters{filter.Since.isValid() ? filter.Since.toUTC().toString(Qt::ISODateWithMs)
                                                                 : QString(),
                                          filter.Station.isEmpty() ? QString() : filter.Station};
    // Both reads see one state of the store.
    if (Failed(connection, connection.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), fault, why))
        return false;
    // The record's exact text where it held a NUL, which the summary shows as the folder's does.
    const TPgResult result = connection.Exec(
        "SELECT run_text, start_text, last_update_text, serial, board_host, model, complete, verdict, source_file,"
        " tests_key, record_text FROM board_session"
        " WHERE ($1::timestamptz IS NULL OR start_time >= $1::timestamptz)"
        " AND ($2::text IS NULL OR station_host = $2::text)"
        " ORDER BY start_time",
        parameters);
    if (Failed(connection, result, fault, why))
        return false;
    const TPgResult tests
        = connection.Exec("SELECT key, tests FROM summary_tests WHERE key IN (SELECT tests_key FROM board_session"
                          " WHERE ($1::timestamptz IS NULL OR start_time >= $1::timestamptz)"
                          " AND ($2::text IS NULL OR station_host = $2::text))",
                          parameters);
    if (Failed(connection, tests, fault, why) || Failed(connection, connection.Exec("COMMIT"), fault, why))
        return false;
    std::map<QByteArray, QJsonArray> parts;
    for (int row = 0; row < tests.Rows(); ++row)
        parts[Bytes(tests, row, 0)] = QJsonDocument::fromJson(Bytes(tests, row, 1)).array();
    TShared shared(std::move(parts));

    records = {};
    const int rows = result.Rows();
    // Each session's shared part first, on this thread; then its own fields on every core. Rows
    // in a run mostly share their tests, verdict, host and model: those are looked up and made once
    // a run, not once a row.
    std::vector<const TSessionSummary*> made(size_t(rows), nullptr);
    {
        const TSessionSummary* last = nullptr;
        QByteArray lastKey;
        QByteArray lastComplete;
        QByteArray lastVerdict;
        for (int row = 0; row < rows; ++row) {
            if (!result.IsNull(row, ExactText))
                continue;
            const QByteArray key = Bytes(result, row, TestsKey);
            const QByteArray complete = Bytes(result, row, Complete);
            const QByteArray verdict = Bytes(result, row, Verdict);
            if (last == nullptr || key != lastKey || complete != lastComplete || verdict != lastVerdict) {
                last = shared.Of(key, complete == "t", QString::fromUtf8(verdict));
                lastKey = key;
                lastComplete = complete;
                lastVerdict = verdict;
            }
            made[size_t(row)] = last;
        }
    }
    std::vector<TSessionSummary> sessions(static_cast<size_t>(rows));
    std::vector<QString> warnings(static_cast<size_t>(rows));
    constexpr int Run = 256;
    std::atomic<int> next{0};
    const auto work = [&] {
        TReused host;
        TReused model;
        for (int from = next.fetch_add(Run); from < rows; from = next.fetch_add(Run)) {
            for (int row = from; row < std::min(rows, from + Run); ++row) {
                TSessionSummary& session = sessions[size_t(row)];
                const QString file = Utf8(result, row, File);
                if (!result.IsNull(row, ExactText)) {
                    QJsonParseError error{};
                    const QJsonDocument document = QJsonDocument::fromJson(Bytes(result, row, ExactText), &error);
                    if (document.isObject())
                        session = SessionOfRecord(document.object(), file);
                    else
                        warnings[size_t(row)] = QStringLiteral("%1 in the database: skipped, not JSON: %2")
                                                    .arg(EscapedText(file), error.errorString());
                    continue;
                }
                if (made[size_t(row)] == nullptr) {
                    warnings[size_t(row)]
                        = QStringLiteral("%1 in the database: skipped, its tests are missing").arg(EscapedText(file));
                    continue;
                }
                // The fields the folder's summary copies from the record as they stand.
                session = *made[size_t(row)];
                session.File = file;
                session.RunId = Utf8(result, row, RunId);
                session.Start = Utf8(result, row, Start);
                session.LastUpdate = Utf8(result, row, LastUpdate);
                session.Serial = Utf8(result, row, Serial);
                session.Host = host.Of(Bytes(result, row, Host));
                session.Model = model.Of(Bytes(result, row, Model));
            }
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < QThread::idealThreadCount() && t * Run < rows; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    // Rows skipped with a warning leave no session; the others keep their order.
    size_t kept = 0;
    for (size_t row = 0; row < sessions.size(); ++row) {
        if (!warnings[row].isNull())
            records.Warnings << warnings[row];
        else if (kept++ != row)
            sessions[kept - 1] = std::move(sessions[row]);
    }
    sessions.resize(kept);
    // The folder's order: by start, then serial, then file. The server's order by time is most
    // often that already, but for sessions that start together (a sort by text there cost more
    // than here); sorted where they stand, not copied.
    SortNearlyInOrder(sessions, [](const TSessionSummary& x, const TSessionSummary& y) {
        return std::tie(x.Start, x.Serial, x.File) < std::tie(y.Start, y.Serial, y.File);
    });
    records.Sessions = std::move(sessions);
    fault = TStoreFault::None;
    return true;
}
