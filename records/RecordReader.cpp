/*
 * Finds the record files under a folder, loads each within a size cap, holds it against the schema
 * and hands the good ones to a visitor in order. The walk gives relative names; each file is then
 * opened, read and judged by a check the caller can replace, and a refusal becomes a warning line
 * while the rest go on. The work runs in batches: several threads fill separate slots, then the
 * calling thread visits the slots or takes their warnings.
 */
#include "RecordReader.h"

#include "JsonSchemaCheck.h"
#include "JsonTape.h"
#include "RecordDocument.h"

#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The committed schema, built into the program: what the station writes is what this reads.
const TJsonSchema& RecordSchema()
{
    // Built on first use. Several reading threads can arrive here at once; the language lets one
    // run the initialiser while the others wait for it.
    static const TJsonSchema schema = [] {
        QString error;
        return TJsonSchema(ReadJsonSchema(QStringLiteral(":/korvextest/korvextest-record.schema.json"), &error));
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
    // The names are gathered and the folder closed before any subfolder is entered, so a deep tree
    // holds one folder open at a time and not one for each level.
    QStringList names;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..")
            names << name;
    }
    ::closedir(entries);
    // The order is by name within each folder, a subfolder's files standing where its own name
    // falls: a folder «a» and a file «a.json» give «a/x.json», then «a.json».
    names.sort();
    for (const QString& name : names) {
        const QString inner = relative.isEmpty() ? name : relative + u'/' + name;
        struct stat status { };
        // lstat describes a link itself and not its target, which the test for links below depends
        // on. An entry that has gone since the listing is passed over without a warning.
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
    // Most text has nothing to escape: then it is shown as it stands, shared, not copied. Printable
    // ASCII is decided at once; any other character by the loop's own test below.
    const auto plain = [](QChar c) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            return c != u'\\';
        return c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ParagraphSeparator;
    };
    // The test has to agree with the loop below: a character plain lets through must be one the
    // loop would append unchanged.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), plain))
        return text;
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
    return ReadRecordFileWith(path, relative, file, warning, [](TRecordFile& read, QString& why) {
        return CheckRecordBytes(read.Bytes, read.Record, why);
    });
}

bool ReadRecordFileWith(const QString& path, const QString& relative, TRecordFile& file, QString& warning,
                        const std::function<bool(TRecordFile&, QString& why)>& check)
{
    file.Shown = EscapedText(relative);
    const auto skip = [&](const QString& why) {
        warning = QStringLiteral("%1: skipped, %2").arg(file.Shown, why);
        return false;
    };
    // O_NOFOLLOW: a file swapped for a link since the walk is still not followed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // ELOOP is how open reports that O_NOFOLLOW met a link as the last part of the path.
    if (fd < 0)
        return skip(errno == ELOOP ? QStringLiteral("a link (not followed)")
                                   : QStringLiteral("cannot read it: %1").arg(SystemError()));
    // fstat asks about the file already open, so a change of the path from here on makes no
    // difference. A FIFO gets this far as well, since O_NONBLOCK keeps open from waiting for a
    // writer, and is turned away here.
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
    // Once this succeeds f owns fd and closes it on every later return; up to here each failing
    // path closes it by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return skip(QStringLiteral("cannot read it: %1").arg(f.errorString()));
    }
    // As large as it is (asking for the cap would allocate the cap for every file), and no more
    // than the cap even when it grew since it was looked at.
    file.Bytes = f.read(qint64(status.st_size) + 1);
    // One byte more than the known size was asked for. A file of 1000 bytes that has not grown
    // gives 1000 and is done; 1001 means it grew, and reading goes on to one byte past the cap,
    // which tells a file over the cap from one exactly at it.
    if (file.Bytes.size() > status.st_size)
        file.Bytes += f.read(MaxRecordFileBytes + 1 - file.Bytes.size());
    if (file.Bytes.size() > MaxRecordFileBytes)
        return skip(QStringLiteral("larger than any record (%1 MiB)").arg(MaxRecordFileBytes / (1024 * 1024)));
    QString why;
    if (!check(file, why))
        return skip(why);
    return true;
}

bool CheckRecordBytes(const QByteArray& bytes, QJsonObject& record, QString& why)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        why = QStringLiteral("not JSON: %1").arg(error.errorString());
        return false;
    }
    if (!document.isObject()) {
        why = QStringLiteral("not a KorvexTest record");
        return false;
    }
    // record is filled before the check, so it can hold a refused object: only a true result makes
    // it usable.
    record = document.object();
    return CheckRecordObject(record, why);
}

bool CheckRecordObject(const QJsonObject& record, QString& why)
{
    // The name is compared first so that foreign JSON is reported as just that, and not by the
    // first of its many schema faults.
    if (record.value(QStringLiteral("schema")).toString() != QLatin1String(RecordSchemaName)) {
        why = QStringLiteral("not a KorvexTest record");
        return false;
    }
    const QStringList faults = RecordSchema().Faults(record);
    if (!faults.isEmpty()) {
        why = QStringLiteral("not as the record's schema has it: %1").arg(EscapedText(faults.front()));
        return false;
    }
    return true;
}

bool SurelyRecord(const TJsonTape& tape)
{
    // The order of the tests matters: there must be an entry before tape[0] is looked at, and it
    // must be an object before a member is sought in it.
    return tape.Size() > 0 && tape[0].Kind == TJsonTape::TKind::Object
        && tape.Text(tape.Member(0, "schema")) == QLatin1String(RecordSchemaName) && RecordSchema().Conforms(tape);
}

void ForEachRecordFile(const QString& dir, QStringList& warnings, const std::function<void(const TRecordFile&)>& visit,
                       const std::function<void(TRecordFile&)>& prepare)
{
    const QStringList names = RecordFileNames(dir, warnings);
    ForEachRecordOf(
        names.size(),
        [&](qsizetype i, TRecordFile& file, QString& warning) {
            return ReadRecordFile(dir + u'/' + names[i], names[i], file, warning);
        },
        warnings, visit, prepare);
}

void ForEachRecordOf(qsizetype count, const std::function<bool(qsizetype, TRecordFile&, QString&)>& read,
                     QStringList& warnings, const std::function<void(const TRecordFile&)>& visit,
                     const std::function<void(TRecordFile&)>& prepare)
{
    // Reading, parsing and checking a record is the cost of every view of many records: each batch
    // is read on every core, then visited here in order.
    const int threads = std::max(1, QThread::idealThreadCount());
    // The batch bounds how many records are in memory together. With 8 threads it is 128, so 300
    // files are read as 128, 128 and 44.
    const qsizetype batch = qsizetype(threads) * 16;
    struct TSlot {
        TRecordFile File;
        QString Warning;
        bool Read = false;
    };
    std::vector<TSlot> readFiles(size_t(std::min(batch, count)));
    for (qsizetype first = 0; first < count; first += batch) {
        const qsizetype size = std::min(batch, count - first);
        // Each thread takes its next index from this counter, so no index is handed out twice and
        // no slot is written by two threads; that is why the slots need no lock.
        std::atomic<qsizetype> next{0};
        const auto work = [&] {
            for (qsizetype i = next++; i < size; i = next++) {
                TSlot& slot = readFiles[size_t(i)];
                slot.File.Index = first + i;
                slot.Read = read(first + i, slot.File, slot.Warning);
                if (slot.Read && prepare)
                    prepare(slot.File);
            }
        };
        std::vector<std::thread> workers;
        // The calling thread works too, so one thread fewer is started, and no more than there are
        // records: 3 records on 8 cores start two workers.
        for (int t = 1; t < threads && t < size; ++t)
            workers.emplace_back(work);
        work();
        // After the joins everything the workers wrote is visible here, so the slots can be read
        // without locking.
        for (std::thread& worker : workers)
            worker.join();
        for (qsizetype i = 0; i < size; ++i) {
            TSlot& slot = readFiles[size_t(i)];
            if (slot.Read)
                visit(slot.File);
            else
                warnings << slot.Warning;
            // Frees the record's memory as soon as it is visited, and clears the warning and the
            // Read flag before the next batch reuses the slot.
            slot = {};
        }
    }
}
