// The window's line about records the line's store does not hold yet: shown while any has waited
// longer than a minute, gone when the backlog drains. Read again every few seconds, so that it
// shows once the minute passes even when nothing else happens.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

struct TStoreBacklog {
    int Waiting = 0;
    qint64 OldestWaitMs = 0;
};

// "N records not yet in the database", singular for one.
QString StoreBacklogText(int waiting);

class TStoreBacklogLine : public QObject {
public:
    static constexpr std::chrono::milliseconds DefaultThreshold{60000};
    static constexpr std::chrono::milliseconds DefaultPeriod{5000};

    // read: the backlog now (the sender's figures, which never wait on the network); show: the
    // line, empty when there is none. Shows the first state at once.
    TStoreBacklogLine(std::function<TStoreBacklog()> read, std::function<void(const QString&)> show,
                      std::chrono::milliseconds threshold = DefaultThreshold,
                      std::chrono::milliseconds period = DefaultPeriod, QObject* parent = nullptr);

    // Reads the backlog again (the sender's BacklogChanged calls it too).
    void Update();
    const QString& Line() const { return FLine; }

private:
    std::function<TStoreBacklog()> FRead;
    std::function<void(const QString&)> FShow;
    qint64 FThresholdMs;
    QTimer FTimer;
    QString FLine;
    bool FShownOnce = false;
};
