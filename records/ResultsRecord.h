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
    // The file of the current (or last) session's record once one was written, else empty.
    const QString& FilePath() const { return FPath; }

    // Writes the model's session now, when it has had a test. The model's events call it.
    void Save();

signals:
    void ProblemChanged(const QString& problem);

private:
    void StartSessionWhenNew();
    // Committed but not durable: the folder could not be synced, so a power loss may still lose it.
    enum class TWritten { No, NotDurably, Durably };
    TWritten Write(const QString& path, const QByteArray& bytes, QString& why);
    // The file for the session's current name: the one already written when the name has not
    // changed, else a name no other writer's file holds, taken before it is written.
    bool Claim(const QString& relativePath, QString& path, QString& why);
    void SetProblem(const QString& problem);

    TRunModel& FModel;
    QString FDir;
    TStationFacts FFacts;
    // The session being recorded (its number in the model) and what belongs to its record.
    uint64_t FSession = 0;
    QUuid FRunId;
    QString FPath; // the committed file, empty before the first write
    // Files of this session under an earlier name (the host's, before the serial was known),
    // removed once the record under its new name is durable.
    QStringList FSuperseded;
    std::vector<TWriteError> FWriteErrors; // this session's, all of them: each later record carries them
    QString FProblem;
};
