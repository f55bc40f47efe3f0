#include "ResultsRecord.h"

#include "RecordName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A rename is durable only once its folder is: without this a power loss can leave the old name.
bool SyncDirectory(const QString& dir)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(dir);
    return true;
#endif
}

// Two stations may share a folder: a name in use by a file this writer did not write gets a suffix.
constexpr int MaxSuffix = 1000;

} // namespace

TResultsRecord::TResultsRecord(TRunModel& model, QString dir, TStationFacts facts, QObject* parent)
    : QObject(parent), FModel(model), FDir(QDir::cleanPath(QDir(dir).absolutePath())), FFacts(std::move(facts))
{
    connect(&FModel, &TRunModel::AttemptStarted, this, [this] { Save(); });
    connect(&FModel, &TRunModel::AttemptEnded, this, [this] { Save(); });
    // Test All's overall result belongs on disk when the screen shows it, not at the Disconnect.
    connect(&FModel, &TRunModel::TestAllEnded, this, [this] { Save(); });
    connect(&FModel, &TRunModel::SessionEnded, this, [this] { Save(); });
}

void TResultsRecord::StartSessionWhenNew()
{
    const uint64_t number = FModel.Session().Number;
    if (number == FSession && !FRunId.isNull())
        return;
    FSession = number;
    FRunId = QUuid::createUuid();
    FPath.clear();
    FSuperseded.clear();
    FWriteErrors.clear();
}

void TResultsRecord::Save()
{
    const TBoardSession& session = FModel.Session();
    if (!session.Tested())
        return;
    StartSessionWhenNew();

    QString why;
    QString path;
    const QString relative = RecordRelativePath(session.Start, session.Serial, session.Host);
    if (Claim(relative, path, why)) {
        const QByteArray bytes = QJsonDocument(RecordDocument(FModel, FRunId, FFacts, FWriteErrors)).toJson();
        const TWritten written = Write(path, bytes, why);
        if (written != TWritten::No) {
            const QString old = std::exchange(FPath, path);
            if (!old.isEmpty() && old != path)
                FSuperseded << old;
            if (written == TWritten::Durably) {
                // The record under its new name is safe on disk: only now may the old names go.
                for (const QString& file : std::exchange(FSuperseded, {}))
                    if (file != path && QFile::remove(file))
                        SyncDirectory(QFileInfo(file).absolutePath());
                SetProblem({});
                return;
            }
        } else if (path != FPath) {
            // A name taken but never written is given back, so that it does not read as a record.
            QFile::remove(path);
        }
    }
    FWriteErrors.push_back({QDateTime::currentDateTimeUtc(), why});
    SetProblem(QStringLiteral("%1: %2").arg(QLatin1String(RecordNotSaved), why));
}

bool TResultsRecord::Claim(const QString& relativePath, QString& path, QString& why)
{
    const QString dayDir = QFileInfo(FDir + u'/' + relativePath).absolutePath();
    if (!QDir().mkpath(dayDir)) {
        why = QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(dayDir));
        return false;
    }
    const QString base = FDir + u'/' + relativePath;
    const QString stem = base.chopped(int(sizeof(".json") - 1));
    for (int n = 1; n <= MaxSuffix; ++n) {
        path = n == 1 ? base : QStringLiteral("%1-%2.json").arg(stem).arg(n);
        if (path == FPath)
            return true;
        // Taking the name exclusively keeps a second station from writing the same file at once.
        QFile claim(path);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!claim.exists()) {
            why = QStringLiteral("cannot create %1: %2").arg(QDir::toNativeSeparators(path), claim.errorString());
            return false;
        }
    }
    why = QStringLiteral("every name for %1 is taken").arg(QDir::toNativeSeparators(base));
    return false;
}

TResultsRecord::TWritten TResultsRecord::Write(const QString& path, const QByteArray& bytes, QString& why)
{
    QSaveFile file(path);
    // A reader must never see half a record: no writing in place when the folder refuses a new file.
    file.setDirectWriteFallback(false);
    // QSaveFile commits even when its buffer's last flush came up short (a full disk): a torn
    // record would replace a whole one. So the flush and the size are checked before the commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || file.size() != bytes.size() || !file.commit()) {
        why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return TWritten::No;
    }
    if (!SyncDirectory(QFileInfo(path).absolutePath())) {
        why = QStringLiteral("%1: the folder could not be synced").arg(QDir::toNativeSeparators(path));
        return TWritten::NotDurably;
    }
    return TWritten::Durably;
}

void TResultsRecord::SetProblem(const QString& problem)
{
    if (problem == FProblem)
        return;
    FProblem = problem;
    emit ProblemChanged(FProblem);
}
