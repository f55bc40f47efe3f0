#include "StoreSummary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

bool ReadStoredRecords(TStoreConnection& connection, const TStoreFilter& filter, TRecordSet& records,
                       TStoreFault& fault, QString& why)
{
    // The session's digest, what the summary reads of the record (a whole record is a hundred
    // times larger); the exact text where the record held a NUL, which the summary shows as the
    // folder's does.
    const TPgResult result
        = connection.Exec("SELECT coalesce(record_text, digest), source_file FROM board_session"
                          " WHERE ($1::timestamptz IS NULL OR start_time >= $1::timestamptz)"
                          " AND ($2::text IS NULL OR station_host = $2::text) ORDER BY start_time",
                          {filter.Since.isValid() ? filter.Since.toUTC().toString(Qt::ISODateWithMs) : QString(),
                           filter.Station.isEmpty() ? QString() : filter.Station});
    if (!result.Ok()) {
        fault = connection.FaultOf(result);
        why = result.Message();
        return false;
    }
    records = {};
    // Parsed on every core: the rows are independent, and parsing is most of the summary's time.
    const int rows = result.Rows();
    std::vector<std::optional<TSessionSummary>> sessions(static_cast<size_t>(rows));
    std::vector<QString> warnings(static_cast<size_t>(rows));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int row = next++; row < rows; row = next++) {
            const QString file = result.Text(row, 1);
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(
                QByteArray::fromRawData(PQgetvalue(result.Get(), row, 0), PQgetlength(result.Get(), row, 0)), &error);
            if (document.isObject())
                sessions[size_t(row)] = SessionOfRecord(document.object(), file);
            else
                warnings[size_t(row)] = QStringLiteral("%1 in the database: skipped, not JSON: %2")
                                            .arg(EscapedText(file), error.errorString());
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < QThread::idealThreadCount() && t < rows; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    records.Sessions.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (sessions[size_t(row)])
            records.Sessions.push_back(std::move(*sessions[size_t(row)]));
        else
            records.Warnings << warnings[size_t(row)];
    }
    // The folder's order: by start, then serial, then file.
    std::stable_sort(records.Sessions.begin(), records.Sessions.end(),
                     [](const TSessionSummary& a, const TSessionSummary& b) {
                         return std::tie(a.Start, a.Serial, a.File) < std::tie(b.Start, b.Serial, b.File);
                     });
    fault = TStoreFault::None;
    return true;
}
