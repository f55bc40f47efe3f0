#include "RecordFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Name(const QString& name)
{
    return QFile::encodeName(name);
}

bool SyncPath(const QString& path)
{
    const TFd fd(::open(Name(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.IsOpen() && ::fsync(fd.Get()) == 0;
}

// Makes dir's missing folders from the top down; each made folder and its parent are synced, so
// that a new folder survives a power cut on any file system.
bool MakePath(const QString& dir, QString& why)
{
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir && !QFileInfo::exists(parent) && !MakePath(parent, why))
        return false;
    if (::mkdir(Name(dir).constData(), 0777) != 0) {
        if (errno == EEXIST)
            return true;
        why = QStringLiteral("cannot make the folder %1: %2").arg(QDir::toNativeSeparators(dir), SystemReason());
        return false;
    }
    SyncPath(dir);
    SyncPath(parent);
    return true;
}

const QRegularExpression& LeftoverName()
{
    static const QRegularExpression name(QStringLiteral(R"(\.json\.[A-Za-z0-9]{6}$)"));
    return name;
}

} // namespace

TFd::~TFd()
{
    if (FFd >= 0)
        ::close(FFd);
}

TFd& TFd::operator=(TFd&& other) noexcept
{
    if (this != &other) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = other.Release();
    }
    return *this;
}

int TFd::Release()
{
    const int fd = FFd;
    FFd = -1;
    return fd;
}

QString SystemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool OpenResultsFolder(const QString& dir, TFd& folder, QString& why)
{
    if (!MakePath(dir, why))
        return false;
    folder = TFd(::open(Name(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        why = QStringLiteral("cannot make the folder %1: %2").arg(QDir::toNativeSeparators(dir), SystemReason());
        return false;
    }
    return true;
}

bool OpenSubfolder(const TFd& folder, const QString& name, const QString& shown, TFd& sub, QString& why)
{
    const QByteArray encoded = Name(name);
    const bool made = ::mkdirat(folder.Get(), encoded.constData(), 0777) == 0;
    if (!made && errno != EEXIST) {
        why = QStringLiteral("cannot make the folder %1: %2").arg(QDir::toNativeSeparators(shown), SystemReason());
        return false;
    }
    // O_NOFOLLOW: a link put in the folder's place would send the record elsewhere.
    sub = TFd(::openat(folder.Get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub.IsOpen()) {
        const bool notAFolder = errno == ELOOP || errno == ENOTDIR;
        why = notAFolder
            ? QStringLiteral("%1 is a link or a file, not a folder").arg(QDir::toNativeSeparators(shown))
            : QStringLiteral("cannot open the folder %1: %2").arg(QDir::toNativeSeparators(shown), SystemReason());
        return false;
    }
    if (made) {
        ::fsync(sub.Get());
        ::fsync(folder.Get());
    }
    return true;
}

bool WriteTemporary(const TFd& folder, const QString& name, const QByteArray& bytes, TFd& file, QString& temporary,
                    QString& why)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int Tries = 100;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
        temporary = name + u'.' + suffix;
        const QByteArray encoded = Name(temporary);
        file = TFd(
            ::openat(folder.Get(), encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.IsOpen()) {
            if (errno == EEXIST)
                continue;
            why = SystemReason();
            return false;
        }
        // Locked before anything is written: another writer's clean-up takes an unlocked one for
        // a dead station's leftover. If that removal came between creation and lock, start again.
        struct stat status { };
        if (::flock(file.Get(), LOCK_EX) != 0 || ::fstat(file.Get(), &status) != 0 || status.st_nlink == 0)
            continue;
        const auto fail = [&] {
            why = SystemReason();
            ::unlinkat(folder.Get(), encoded.constData(), 0);
            return false;
        };
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(file.Get(), bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        // A write that came up short (a full disk, a file-size limit) must never become the record.
        if (written != bytes.size()) {
            if (errno == 0)
                errno = ENOSPC;
            return fail();
        }
        if (::fdatasync(file.Get()) != 0)
            return fail();
        return true;
    }
    why = QStringLiteral("no free name for a temporary file");
    return false;
}

TPlaced PlaceUnderNewName(const TFd& folder, const QString& temporary, const QString& name, QString& why)
{
    const QByteArray from = Name(temporary);
    const QByteArray to = Name(name);
    // A link (or a rename that never replaces) claims the name only with the whole document.
    int placed = ::linkat(folder.Get(), from.constData(), folder.Get(), to.constData(), 0);
    if (placed == 0) {
        ::unlinkat(folder.Get(), from.constData(), 0);
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
        // File systems without hard links (FAT on a stick).
        placed = ::renameat2(folder.Get(), from.constData(), folder.Get(), to.constData(), RENAME_NOREPLACE);
    }
    if (placed == 0)
        return TPlaced::Placed;
    if (errno == EEXIST)
        return TPlaced::Taken;
    why = SystemReason();
    return TPlaced::Failed;
}

bool ReplaceRecord(const TFd& folder, const QString& temporary, const QString& name, bool& isLink, QString& why)
{
    isLink = false;
    const QByteArray to = Name(name);
    struct stat status { };
    if (::fstatat(folder.Get(), to.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode)) {
        // Swapped for a link (or anything else) since the last save: the rename below would not
        // follow it, but it is not this record's file any more.
        isLink = true;
        why = QStringLiteral("a link or something other than the record stands in its place");
        return false;
    }
    // renameat replaces the name itself; whatever stood there is never followed.
    if (::renameat(folder.Get(), Name(temporary).constData(), folder.Get(), to.constData()) != 0) {
        why = SystemReason();
        return false;
    }
    return true;
}

void RemoveTemporary(const TFd& folder, const QString& temporary)
{
    ::unlinkat(folder.Get(), Name(temporary).constData(), 0);
}

void RemoveBelow(const TFd& folder, const QString& relative)
{
    const TFd sub(::openat(folder.Get(), Name(relative.section(u'/', 0, 0)).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.IsOpen() && ::unlinkat(sub.Get(), Name(relative.section(u'/', 1)).constData(), 0) == 0)
        ::fsync(sub.Get());
}

void RemoveLeftoverTemporaries(const TFd& folder)
{
    const int listed = ::dup(folder.Get());
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    ::rewinddir(entries);
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(entries)) {
        if (LeftoverName().match(QFile::decodeName(entry->d_name)).hasMatch())
            leftovers << QByteArray(entry->d_name);
    }
    ::closedir(entries);
    for (const QByteArray& name : leftovers) {
        const TFd file(::openat(folder.Get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status { };
        // Unlocked: its writer is gone. A living writer holds its lock until the name is given.
        if (file.IsOpen() && ::fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode)
            && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder.Get(), name.constData(), 0);
    }
}

bool SyncFolder(const TFd& folder)
{
    return ::fsync(folder.Get()) == 0;
}
