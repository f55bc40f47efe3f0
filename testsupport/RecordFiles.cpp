/*
 * Reads records and their folders back from disk for the tests. Files that do not open or parse
 * are reported through gtest expectations, which do not stop the caller: it goes on with an empty
 * object.
 */
#include "RecordFiles.h"

#include "records/JsonSchemaCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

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
    // An unreadable schema comes back as one fault, so it cannot pass for a record that conforms.
    if (schema.isEmpty())
        return {error};
    return JsonSchemaFaults(schema, record);
}

QStringList FilesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool LiesInside(const QString& path, const QString& dir)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(dir).canonicalFilePath();
    // A path that does not exist resolves to an empty string and counts as outside. The added
    // slash keeps a sibling out: /a/rec2/x is not inside /a/rec.
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + u'/');
}
