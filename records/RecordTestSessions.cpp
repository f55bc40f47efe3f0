/*
 * Builds the fixtures that record tests share and inspects what was written to disk. StartTest and
 * RunTest drive a TRunModel through one attempt on a panel. ReadRecord and RecordSchemaFaults load
 * a record and check it against the schema, while FilesUnder and LiesInside look at the folder
 * around it.
 */
#include "RecordTestSessions.h"

#include "testsupport/JsonSchemaCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

QStringList RecordTestTitles()
{
    return {QStringLiteral("Barcode"), QStringLiteral("DIO Pullup"), QStringLiteral("A/D SE Ground"),
            QStringLiteral("D/A Ramp")};
}

TBoardProfile RecordTestProfile()
{
    TBoardProfile profile;
    profile.ChannelCount = 64;
    profile.DifferentialApplies = true;
    profile.BoardHasDacs = true;
    return profile;
}

TStationFacts RecordTestFacts()
{
    return {QStringLiteral("korvextest"), QStringLiteral("0.1"), QStringLiteral("bench-7"), QStringLiteral("ada"),
            QStringLiteral("libKorvexDrv.so")};
}

// Leaves the attempt open, so a caller can act on a test in progress; RunTest builds on it and
// closes the attempt.
void StartTest(TRunModel& model, size_t panel, const QStringList& lines, TStartedBy startedBy)
{
    model.Clear(panel);
    model.SetState(panel, tsTesting);
    model.BeginAttempt(panel, startedBy);
    for (const QString& line : lines)
        model.Add(panel, line);
}

void RunTest(TRunModel& model, size_t panel, const TTestRun& run)
{
    StartTest(model, panel, run.Lines, run.StartedBy);
    for (const TMeasurement& m : run.Measurements)
        model.Measure(panel, m);
    if (run.NotApplicable)
        model.MarkNotApplicable(panel);
    model.SetState(panel, run.State);
    model.EndAttempt(panel);
}

// EXPECT does not stop the test: an unreadable or malformed file is reported as a failure and the
// caller still gets an empty object.
QJsonObject ReadRecord(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString() << ": " << error.errorString().toStdString();
    return document.object();
}

QStringList RecordSchemaFaults(const QJsonObject& record)
{
    QString error;
    const QJsonObject schema = ReadJsonSchema(QStringLiteral(KORVEX_RECORD_SCHEMA), &error);
    // An unusable schema comes back as a fault, since an empty list would read as a valid record.
    if (schema.isEmpty())
        return {error};
    return JsonSchemaFaults(schema, record);
}

QStringList FilesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting makes lists comparable.
    files.sort();
    return files;
}

bool LiesInside(const QString& path, const QString& dir)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(dir).canonicalFilePath();
    // The added slash keeps /a/bc/x from counting as inside /a/b.
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + u'/');
}
