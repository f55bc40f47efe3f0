#include "MeasurementsCsv.h"

#include "RecordSummary.h"
#include "station/TestOutcome.h"

#include <QtNumeric>

namespace {

// A figure the command formats itself is no formula, and a spreadsheet must read a negative one as
// a number: it goes out as it stands. Text from the record goes through CsvField.
QString Number(double value)
{
    return qIsFinite(value) ? QString::number(value, 'g', 10) : QString();
}

} // namespace

void WriteMeasurementsCsv(const TReportFolder& folder, QIODevice& out, QStringList& warnings)
{
    out.write(CsvLine({QStringLiteral("run id"), QStringLiteral("serial"), QStringLiteral("model"),
                       QStringLiteral("station"), QStringLiteral("test"), QStringLiteral("attempt"),
                       QStringLiteral("name"), QStringLiteral("value"), QStringLiteral("unit"), QStringLiteral("low"),
                       QStringLiteral("high"), QStringLiteral("outcome"), QStringLiteral("time")})
                  .toUtf8());
    for (const TReportFile& file : folder.Files) {
        TReportSession s;
        QString why;
        if (!ReadReportSession(file, s, why)) {
            warnings << why;
            continue;
        }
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
        out.write(rows);
    }
}
