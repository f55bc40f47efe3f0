#include "RecordReader.h"

#include "JsonSchemaCheck.h"
#include "RecordDocument.h"

#include <QFile>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The committed schema, built into the program: what the station writes is what this reads.
const QJsonObject& RecordSchema()
{
    static const QJsonObject schema = [] {
        QString error;
        return ReadJsonSchema(QStringLiteral(":/korvextest/korvextest-record.schema.json"), &error);
    }();
    return schema;
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void CollectFiles(const QString& root, const QString& relative, QStringList& files, QStringList& warnings)
{
    const QString path = relative.isEmpty() ? root : root + u'/' + relative;
    DIR* entries = ::opendir(QFile::encodeName(path).constData());
    if (entries == nullptr) {
        warnings << QStringLiteral("%1: skipped, cannot read the folder: %2").arg(EscapedText(relative), SystemError());
        return;
    }
    QStringList names;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..")
            names << name;
    }
    ::closedir(entries);
    names.sort();
    for (const QString& name : names) {
        const QString inner = relative.isEmpty() ? name : relative + u'/' + name;
        struct stat status { };
        if (::lstat(QFile::encodeName(root + u'/' + inner).constData(), &status) != 0)
            continue;
        if (S_ISLNK(status.st_mode))
            warnings << QStringLiteral("%1: skipped, a link (not followed)").arg(EscapedText(inner));
        else if (S_ISDIR(status.st_mode))
            CollectFiles(root, inner, files, warnings);
        else if (S_ISREG(status.st_mode) && name.endsWith(QStringLiteral(".json")))
            files << inner;
    }
}

} // namespace

QString EscapedText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            shown += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                         : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QStringList RecordFileNames(const QString& dir, QStringList& warnings)
{
    QStringList files;
    CollectFiles(dir, {}, files, warnings);
    return files;
}

bool ReadRecordFile(const QString& path, const QString& relative, TRecordFile& file, QString& warning)
{
    file.Shown = EscapedText(relative);
    const auto skip = [&](const QString& why) {
        warning = QStringLiteral("%1: skipped, %2").arg(file.Shown, why);
        return false;
    };
    // O_NOFOLLOW: a file swapped for a link since the walk is still not followed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return skip(errno == ELOOP ? QStringLiteral("a link (not followed)")
                                   : QStringLiteral("cannot read it: %1").arg(SystemError()));
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return skip(QStringLiteral("not a plain file"));
    }
    if (status.st_size > MaxRecordFileBytes) {
        ::close(fd);
        return skip(QStringLiteral("larger than any record (%1 MiB)").arg(MaxRecordFileBytes / (1024 * 1024)));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return skip(QStringLiteral("cannot read it: %1").arg(f.errorString()));
    }
    // Read no more than the cap even when the file grew since it was looked at.
    file.Bytes = f.read(MaxRecordFileBytes + 1);
    if (file.Bytes.size() > MaxRecordFileBytes)
        return skip(QStringLiteral("larger than any record (%1 MiB)").arg(MaxRecordFileBytes / (1024 * 1024)));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.Bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return skip(QStringLiteral("not JSON: %1").arg(error.errorString()));
    file.Record = document.object();
    if (!document.isObject()
        || file.Record.value(QStringLiteral("schema")).toString() != QLatin1String(RecordSchemaName))
        return skip(QStringLiteral("not a KorvexTest record"));
    const QStringList faults = JsonSchemaFaults(RecordSchema(), file.Record);
    if (!faults.isEmpty())
        return skip(QStringLiteral("not as the record's schema has it: %1").arg(EscapedText(faults.front())));
    return true;
}

void ForEachRecordFile(const QString& dir, QStringList& warnings, const std::function<void(const TRecordFile&)>& visit)
{
    TRecordFile file;
    for (const QString& relative : RecordFileNames(dir, warnings)) {
        QString warning;
        if (ReadRecordFile(dir + u'/' + relative, relative, file, warning))
            visit(file);
        else
            warnings << warning;
    }
}
