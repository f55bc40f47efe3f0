// The results record: one JSON document per board session that has had a test, written into the
// results folder before each test, after it, when Test All ends and at the session's end. A write
// that fails never stops testing; it shows as Problem() until a later write succeeds.
#pragma once

#include "RecordDocument.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <vector>

class TRunModel;

// What a failed write's problem begins with, and all the window's caption says of it.
inline constexpr char RecordNotSaved[] = "record not saved";

class TResultsRecord : public QObject {
    Q_OBJECT
public:
    // dir: the results folder (made when missing). The record watches model from now on.
    TResultsRecord(TRunModel& model, QString dir, TStationFacts facts, QObject* parent = nullptr);

    // Empty while the last write succeeded (or none was due); else «record not saved: <reason>».
    const QString& Problem() const { return FProblem; }
    // Checks at once that the results folder can be made and written to; when not, the problem
    // says so (a later write that succeeds clears it). Nothing is left in the folder.
    void CheckFolder();
    // The file of the current (or last) session's record once one was written, else empty.
    const QString& FilePath() const { return FPath; }

    // Writes the model's session now, when it has had a test. The model's events call it.
    void Save();

signals:
    void ProblemChanged(const QString& problem);
    // A write committed the record's file (path: FilePath()), for whoever sends it on.
    void Written(const QString& path);

private:
    void StartSessionWhenNew();
    // Committed but not durable: the folder could not be synced, so a power loss may still lose it.
    enum class TWritten { No, NotDurably, Durably };
    // The session's document under its current name: the file already written when the name has
    // not changed, else a name no other file holds, claimed with the whole document.
    TWritten Write(QString& why);
    void RemoveSuperseded();
    void SetProblem(const QString& problem);

    TRunModel& FModel;
    QString FDir;
    TStationFacts FFacts;
    // The session being recorded (its number in the model) and what belongs to its record.
    uint64_t FSession = 0;
    QUuid FRunId;
    QString FPath;     // the committed file, empty before the first write
    QString FRelative; // the same, relative to the results folder
    // Files of this session under an earlier name (the host's, before the serial was known),
    // relative to the results folder, removed once the record under its new name is durable.
    QStringList FSuperseded;
    // A link found where this session's file was: the save that found it failed, the next one
    // claims a new name.
    bool FLinkFound = false;
    QStringList FCleanedFolders;           // day folders whose leftover temporaries are gone
    std::vector<TWriteError> FWriteErrors; // this session's, all of them: each later record carries them
    QString FProblem;
};
