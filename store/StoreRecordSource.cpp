/*
 * Hands the sessions of a board database to the reports as records. OpenStoreRecords connects and
 * checks the schema version, then gives out a source that owns its connection; StoreRecords builds
 * the source itself. Each run of the source opens a read-only transaction, declares a cursor and
 * walks it in batches, passing every row through StoredRecord. A row whose text is refused becomes
 * a warning and the run goes on, while a failed statement rolls back and ends the run with an
 * error.
 */
#include "StoreRecordSource.h"

#include "StoreSchema.h"

#include <QDateTime>
#include <QJsonDocument>

#include <libpq-fe.h>

#include <memory>

namespace {

// A report's bound as a UTC time the server reads; empty when none. A day is its midnight.
QString BoundTime(const QString& text)
{
    if (text.isEmpty())
        return {};
    if (text.size() == 10)
        return QDate::fromString(text, Qt::ISODate).toString(Qt::ISODate) + QStringLiteral("T00:00:00Z");
    // A time written without a zone is parsed as local time; it is relabelled as UTC with its
    // clock figures unchanged, so 09:00 means 09:00Z on any machine. One with an offset is
    // converted: 10:00+02:00 becomes 08:00Z.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A fetch's worth: enough to keep every core busy, few enough to hold.
constexpr int BatchRows = 256;

} // namespace

bool StoredRecord(const QByteArray& text, QJsonObject& record, QByteArray& bytes, QString& why)
{
    if (!CheckRecordBytes(text, record, why))
        return false;
    // Written again from the parsed object, so the spacing and key order of the stored text leave
    // no trace: QJsonObject sorts its keys and toJson indents by default.
    bytes = QJsonDocument(record).toJson();
    return true;
}

TRecordSource StoreRecords(TStoreConnection& connection, const TReportFilter& filter)
{
    return [&connection, filter](QStringList& warnings, const TRecordVisit& visit, const TRecordPrepare& prepare,
                                 QString& error) {
        const auto failed = [&](const TPgResult& result) {
            // Built before the ROLLBACK, so that it describes the statement that failed and not
            // the cleanup.
            error = QStringLiteral("cannot read the database, %1: %2")
                        .arg(FaultName(connection.FaultOf(result)), EscapedText(result.Message()));
            connection.Exec("ROLLBACK");
            return false;
        };
        // Times compared as the report compares the record's text: the SQL takes a day more on
        // either side, so that no zone written into a bound loses a session.
        const TPgResult begun = connection.Exec("BEGIN READ ONLY");
        if (!begun.Ok())
            return failed(begun);
        // A missing model or station must arrive as NULL to switch its clause off; an empty string
        // would be compared with the column. The upper bound adds one day for the until day itself
        // and one for zones: until 2026-03-01 fetches starts before 2026-03-03T00:00Z. The run_id
        // at the end of the ordering settles ties.
        const TPgResult declared = connection.Exec(
            "DECLARE report_records NO SCROLL CURSOR FOR"
            " SELECT coalesce(record_text, record::text), source_file FROM board_session"
            " WHERE ($1::timestamptz IS NULL OR start_time >= $1::timestamptz - interval '1 day')"
            " AND ($2::timestamptz IS NULL OR start_time < $2::timestamptz + interval '2 days')"
            " AND ($3::text IS NULL OR model = $3::text) AND ($4::text IS NULL OR station_host = $4::text)"
            " ORDER BY start_time, source_file, run_id",
            {BoundTime(filter.Since), BoundTime(filter.Until), filter.Model.isEmpty() ? QString() : filter.Model,
             filter.Station.isEmpty() ? QString() : filter.Station});
        if (!declared.Ok())
            return failed(declared);
        for (;;) {
            const TPgResult batch = connection.Exec(
                QByteArray("FETCH FORWARD " + QByteArray::number(BatchRows) + " FROM report_records").constData());
            if (!batch.Ok())
                return failed(batch);
            // Borrowed from batch, so it is valid only within this turn of the loop.
            pg_result* rows = batch.Get();
            ForEachRecordOf(
                batch.Rows(),
                [rows](qsizetype row, TRecordFile& file, QString& warning) {
                    file.Shown = QString::fromUtf8(PQgetvalue(rows, int(row), 1));
                    const QByteArray text(PQgetvalue(rows, int(row), 0), PQgetlength(rows, int(row), 0));
                    QString why;
                    if (StoredRecord(text, file.Record, file.Bytes, why))
                        return true;
                    warning = QStringLiteral("%1 in the database: skipped, %2").arg(EscapedText(file.Shown), why);
                    return false;
                },
                warnings, visit, prepare);
            // A short batch means the cursor is at its end: 300 rows come as 256 and 44. Exactly
            // 256 rows take one more fetch, which returns none.
            if (batch.Rows() < BatchRows)
                break;
        }
        const TPgResult ended = connection.Exec("COMMIT");
        return ended.Ok() || failed(ended);
    };
}

bool OpenStoreRecords(const QString& conninfo, const TReportFilter& filter, TRecordSource& source, QString& why)
{
    const auto connection = std::make_shared<TStoreConnection>();
    TStoreFault fault = TStoreFault::None;
    QString reason;
    if (!connection->Open(conninfo, fault, reason) || !CheckStoreSchema(*connection, reason, fault)) {
        why = QStringLiteral("cannot read the database, %1: %2").arg(FaultName(fault), EscapedText(reason));
        return false;
    }
    // Refers to the connection without owning it, so it must stay beside the shared pointer
    // captured below.
    const TRecordSource records = StoreRecords(*connection, filter);
    // The source keeps its connection.
    source = [connection, records](QStringList& warnings, const TRecordVisit& visit, const TRecordPrepare& prepare,
                                   QString& error) { return records(warnings, visit, prepare, error); };
    return true;
}
