/*
 * Writes measurements as CSV in two stages, so that rows need not stay in memory. ReadEachRecord
 * turns each session into finished bytes through Rows and passes them to a visitor, which appends
 * them to a temporary file and notes their offset and size per run. Once reading has succeeded,
 * the noted pieces are copied to the output in order of start. The header goes out before either
 * stage.
 */
#include "MeasurementsCsv.h"

#include "RecordSummary.h"
#include "station/TestOutcome.h"

#include <QTemporaryFile>
#include <QtNumeric>

#include <algorithm>
#include <map>

namespace {

// A figure the command formats itself is no formula, and a spreadsheet must read a negative one as
// a number: it goes out as it stands. Text from the record goes through CsvField.
QString Number(double value)
{
    // Up to ten significant digits; a value or limit that isn't finite leaves its field empty.
    return qIsFinite(value) ? QString::number(value, 'g', 10) : QString();
}

// The session's four columns are joined once and repeated on each row. Attempts are numbered from
// 1, and a session without measurements gives no bytes.
QByteArray Rows(const TReportSession& s)
{
    const QString session
        = QStringList{CsvField(s.RunId), CsvField(s.Serial), CsvField(s.Model), CsvField(s.Station)}.join(u',');
    QByteArray rows;
    for (const TReportTest& test : s.Tests)
        for (size_t a = 0; a < test.Attempts.size(); ++a)
            for (const TReportMeasurement& m : test.Attempts[a].Measurements)
                rows += QStringList{session,
                                    CsvField(test.Title),
                                    QString::number(a + 1),
                                    CsvField(m.Name),
                                    Number(m.Value),
                                    CsvField(m.Unit),
                                    Number(m.Low),
                                    Number(m.High),
                                    OutcomeName(m.Pass ? TOutcome::Pass : TOutcome::Fail),
                                    CsvField(test.Attempts[a].Start)}
                            .join(u',')
                            .toUtf8()
                    + "\r\n";
    return rows;
}

} // namespace

bool WriteMeasurementsCsv(const TRecordSource& source, const TReportFilter& filter, QIODevice& out,
                          QStringList& warnings, QString& error)
{
    out.write(CsvLine({QStringLiteral("run id"), QStringLiteral("serial"), QStringLiteral("model"),
                       QStringLiteral("station"), QStringLiteral("test"), QStringLiteral("attempt"),
                       QStringLiteral("name"), QStringLiteral("value"), QStringLiteral("unit"), QStringLiteral("low"),
                       QStringLiteral("high"), QStringLiteral("outcome"), QStringLiteral("time")})
                  .toUtf8());
    // Each record read once: its rows are made on the reading threads and spooled to a temporary
    // file until every session is known, its latest state and its place by start; memory holds
    // a few figures a session.
    QTemporaryFile spool;
    if (!spool.open()) {
        error = QStringLiteral("cannot make a temporary file: %1").arg(spool.errorString());
        return false;
    }
    // Where a session's rows lie in the spool, with the figures needed to pick and order it.
    struct TKept {
        QString Start;
        QString Shown;
        QString LastUpdate;
        qint64 Offset = 0;
        qint64 Size = 0;
    };
    std::map<QString, TKept> byRun;
    qint64 spooled = 0;
    bool spoolFailed = false;
    const auto rows = [](const TReportSession& s) { return Rows(s); };
    const auto visit = [&](const TReportSession& s, const QByteArray& made) {
        const QString key = s.RunId.isEmpty() ? s.Shown : s.RunId;
        const auto found = byRun.find(key);
        // On equal LastUpdate the session seen first stays.
        if (found != byRun.end() && found->second.LastUpdate >= s.LastUpdate)
            return;
        // The spool is only appended to. If a run's 300 bytes at offset 0 are followed by a newer
        // 200, its entry becomes offset 300, size 200, and the older bytes are never copied out.
        spoolFailed = spoolFailed || spool.write(made) != made.size();
        byRun[key] = {s.Start, s.Shown, s.LastUpdate, spooled, made.size()};
        spooled += made.size();
    };
    if (!ReadEachRecord(source, filter, warnings, visit, rows, error))
        return false;
    // Writes are buffered, so a failure may show only at the flush.
    if (spoolFailed || !spool.flush()) {
        error = QStringLiteral("cannot write a temporary file: %1").arg(spool.errorString());
        return false;
    }
    // Points into the map's nodes, so byRun must not change from here on.
    std::vector<const TKept*> order;
    order.reserve(byRun.size());
    for (const auto& [key, kept] : byRun)
        order.push_back(&kept);
    // Shown settles the order of sessions with the same start.
    std::stable_sort(order.begin(), order.end(), [](const TKept* a, const TKept* b) {
        return std::tie(a->Start, a->Shown) < std::tie(b->Start, b->Shown);
    });
    for (const TKept* kept : order) {
        if (!spool.seek(kept->Offset)) {
            error = QStringLiteral("cannot read a temporary file: %1").arg(spool.errorString());
            return false;
        }
        out.write(spool.read(kept->Size));
    }
    return true;
}
