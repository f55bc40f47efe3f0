#include "ResultsRecord.h"

#include "RecordFolder.h"
#include "RecordName.h"

#include <QDir>
#include <QJsonDocument>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Two stations may share a folder: a name in use by a file this writer did not write gets a suffix.
constexpr int MaxSuffix = 1000;

} // namespace

TResultsRecord::TResultsRecord(TRunModel& model, QString dir, TStationFacts facts, QObject* parent)
    : QObject(parent), FModel(model), FDir(QDir::cleanPath(QDir(dir).absolutePath())), FFacts(std::move(facts))
{
    // A file-size limit (ulimit -f) below a record's size would end the station in the middle of a
    // test; ignored, the write that meets it fails like a full disk and is reported as one.
    std::signal(SIGXFSZ, SIG_IGN);
    connect(&FModel, &TRunModel::AttemptStarted, this, [this] { Save(); });
    connect(&FModel, &TRunModel::AttemptEnded, this, [this] { Save(); });
    // Test All's overall result belongs on disk when the screen shows it, not at the Disconnect.
    connect(&FModel, &TRunModel::TestAllEnded, this, [this] { Save(); });
    connect(&FModel, &TRunModel::SessionEnded, this, [this] { Save(); });
}

void TResultsRecord::CheckFolder()
{
    TFd dir;
    QString why;
    if (OpenResultsFolder(FDir, dir, why) && ::faccessat(dir.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        why = QStringLiteral("cannot write into the folder %1: %2").arg(QDir::toNativeSeparators(FDir), SystemReason());
    if (!why.isEmpty())
        SetProblem(QStringLiteral("%1: %2").arg(QLatin1String(RecordNotSaved), why));
}

void TResultsRecord::StartSessionWhenNew()
{
    const uint64_t number = FModel.Session().Number;
    if (number == FSession && !FRunId.isNull())
        return;
    FSession = number;
    FRunId = QUuid::createUuid();
    FPath.clear();
    FRelative.clear();
    FSuperseded.clear();
    FLinkFound = false;
    FCleanedFolders.clear();
    FWriteErrors.clear();
}

void TResultsRecord::Save()
{
    const TBoardSession& session = FModel.Session();
    if (!session.Tested())
        return;
    StartSessionWhenNew();

    QString why;
    const TWritten written = Write(why);
    if (written != TWritten::No)
        emit Written(FPath);
    if (written == TWritten::Durably) {
        RemoveSuperseded();
        SetProblem({});
        return;
    }
    FWriteErrors.push_back({QDateTime::currentDateTimeUtc(), why});
    SetProblem(QStringLiteral("%1: %2").arg(QLatin1String(RecordNotSaved), why));
    // The link stays where someone put it; the record goes on disk at once under a new name,
    // carrying this failure.
    if (std::exchange(FLinkFound, false)) {
        QString again;
        const TWritten rewritten = Write(again);
        if (rewritten != TWritten::No)
            emit Written(FPath);
        if (rewritten == TWritten::Durably)
            RemoveSuperseded();
    }
}

TResultsRecord::TWritten TResultsRecord::Write(QString& why)
{
    const TBoardSession& session = FModel.Session();
    const QString relative = RecordRelativePath(session.Start, session.Serial, session.Host);
    const QString day = relative.section(u'/', 0, 0);
    const QString base = relative.section(u'/', 1);
    const QString dayPath = FDir + u'/' + day;
    const auto failed = [&](const QString& name, const QString& reason) {
        why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dayPath + u'/' + name), reason);
        return TWritten::No;
    };

    TFd dir;
    TFd folder;
    if (!OpenResultsFolder(FDir, dir, why) || !OpenSubfolder(dir, day, dayPath, folder, why))
        return TWritten::No;
    if (!FCleanedFolders.contains(day)) {
        RemoveLeftoverTemporaries(folder);
        FCleanedFolders << day;
    }

    // Never written in place: a reader (or a power cut) must only ever find a whole record.
    const QByteArray bytes = QJsonDocument(RecordDocument(FModel, FRunId, FFacts, FWriteErrors)).toJson();
    TFd file; // holds the temporary's lock until it has its name
    QString temporary;
    if (!WriteTemporary(folder, base, bytes, file, temporary, why))
        return failed(temporary.isEmpty() ? base : temporary, why);

    const QString stem = base.chopped(int(sizeof(".json") - 1));
    QString name;
    bool placed = false;
    for (int n = 1; n <= MaxSuffix && !placed; ++n) {
        name = n == 1 ? base : QStringLiteral("%1-%2.json").arg(stem).arg(n);
        if (day + u'/' + name == FRelative) {
            bool isLink = false;
            if (!ReplaceRecord(folder, temporary, name, isLink, why)) {
                RemoveTemporary(folder, temporary);
                if (isLink) {
                    FLinkFound = true;
                    FPath.clear();
                    FRelative.clear();
                }
                return failed(name, why);
            }
            placed = true;
        } else {
            const TPlaced result = PlaceUnderNewName(folder, temporary, name, why);
            if (result == TPlaced::Failed) {
                RemoveTemporary(folder, temporary);
                return failed(name, why);
            }
            placed = result == TPlaced::Placed;
        }
    }
    if (!placed) {
        RemoveTemporary(folder, temporary);
        return failed(base, QStringLiteral("every name for it is taken"));
    }

    const QString old = std::exchange(FRelative, day + u'/' + name);
    if (!old.isEmpty() && old != FRelative)
        FSuperseded << old;
    FPath = FDir + u'/' + FRelative;
    // A new name is durable only once its folder is: without this a power loss can lose it.
    if (!SyncFolder(folder)) {
        why = QStringLiteral("%1: the folder could not be synced: %2")
                  .arg(QDir::toNativeSeparators(FPath), SystemReason());
        return TWritten::NotDurably;
    }
    return TWritten::Durably;
}

void TResultsRecord::RemoveSuperseded()
{
    // The record under its new name is safe on disk: only now may the old names go.
    if (FSuperseded.isEmpty())
        return;
    TFd dir;
    QString ignored;
    if (!OpenResultsFolder(FDir, dir, ignored))
        return;
    for (const QString& relative : std::exchange(FSuperseded, {}))
        if (relative != FRelative)
            RemoveBelow(dir, relative);
}

void TResultsRecord::SetProblem(const QString& problem)
{
    if (problem == FProblem)
        return;
    FProblem = problem;
    emit ProblemChanged(FProblem);
}
