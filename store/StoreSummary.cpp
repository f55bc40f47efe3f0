#include "StoreSummary.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

bool ReadStoredRecords(TStoreConnection& connection, const TStoreFilter& filter, TRecordSet& records,
                       TStoreFault& fault, QString& why)
{
    // The exact text where the record held a NUL: the summary shows it as the folder's does.
    const TPgResult result
        = connection.Exec("SELECT coalesce(record_text, record::text), source_file FROM board_session"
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
    for (int row = 0; row < result.Rows(); ++row) {
        const QString file = result.Text(row, 1);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(result.Text(row, 0).toUtf8(), &error);
        if (!document.isObject()) {
            records.Warnings << QStringLiteral("%1 in the database: skipped, not JSON: %2")
                                    .arg(EscapedText(file), error.errorString());
            continue;
        }
        records.Sessions.push_back(SessionOfRecord(document.object(), file));
    }
    // The folder's order: by start, then serial, then file.
    std::stable_sort(records.Sessions.begin(), records.Sessions.end(),
                     [](const TSessionSummary& a, const TSessionSummary& b) {
                         return std::tie(a.Start, a.Serial, a.File) < std::tie(b.Start, b.Serial, b.File);
                     });
    fault = TStoreFault::None;
    return true;
}
