// The station's sender to the line's store: the results folder is the outbox. Each record is
// committed to the folder first; the sender is told, and puts it into the store from a thread of
// its own with its own connection, so that the caller's thread never waits on the network. What
// the store does not hold yet is found again at each start by comparing the folder with it (run
// id and lastUpdate), so no state of the sender's own can be lost.
#pragma once

#include "StoreConnection.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <thread>

struct TStoreSenderTiming {
    // The wait after a failed attempt, doubled after each further one up to MaxRetry.
    std::chrono::milliseconds FirstRetry{1000};
    std::chrono::milliseconds MaxRetry{5 * 60 * 1000};
};

class TStoreSender : public QObject {
    Q_OBJECT
public:
    // dir: the results folder; conninfo: the store's connection string. Returns at once: the first
    // connection is made on the sender's thread.
    TStoreSender(QString dir, QString conninfo, TStoreSenderTiming timing = {}, QObject* parent = nullptr);
    // Closes with the default bound.
    ~TStoreSender() override;
    TStoreSender(const TStoreSender&) = delete;
    TStoreSender& operator=(const TStoreSender&) = delete;

    // A record's file was committed (or replaced): its path, absolute or relative to the folder.
    void RecordWritten(const QString& path);

    // Gives the records still waiting at most bound to be sent, then ends the thread. What is
    // left stays in the folder for the next start or the engineer's push. Called again: nothing.
    void Close(std::chrono::milliseconds bound = DefaultCloseBound);
    static constexpr std::chrono::milliseconds DefaultCloseBound{2000};

    // How many records wait, and how long the oldest has waited (0 when none); cheap, never
    // waits on the network.
    int Waiting() const;
    qint64 OldestWaitMs() const;

signals:
    // After each change of the backlog and each attempt.
    void BacklogChanged(int waiting, qint64 oldestWaitMs);
    // A line for stderr, once per change of the reason records cannot be sent (and once when
    // they can again).
    void ReasonLine(const QString& line);

private:
    struct TState;
    std::shared_ptr<TState> FState;
    std::thread FThread; // joined when it ended within the close's bound, else left to end alone
    bool FClosed = false;
};
