/*
 * Turns the backlog figures into one line of text and hands it on only when it changes. The
 * constructor, the repeating timer and outside callers all go through Update, which compares with
 * the line it showed last.
 */
#include "StoreBacklogLine.h"

#include <utility>

QString StoreBacklogText(int waiting)
{
    return waiting == 1 ? QStringLiteral("1 record not yet in the database")
                        : QStringLiteral("%1 records not yet in the database").arg(waiting);
}

TStoreBacklogLine::TStoreBacklogLine(std::function<TStoreBacklog()> read, std::function<void(const QString&)> show,
                                     std::chrono::milliseconds threshold, std::chrono::milliseconds period,
                                     QObject* parent)
    : QObject(parent), FRead(std::move(read)), FShow(std::move(show)), FThresholdMs(threshold.count())
{
    connect(&FTimer, &QTimer::timeout, this, &TStoreBacklogLine::Update);
    FTimer.start(period);
    Update();
}

void TStoreBacklogLine::Update()
{
    const TStoreBacklog backlog = FRead();
    // A short wait is the sender at work; only a wait past the threshold is news for the technician.
    const QString line
        = backlog.Waiting > 0 && backlog.OldestWaitMs > FThresholdMs ? StoreBacklogText(backlog.Waiting) : QString();
    // FLine starts empty, so without FShownOnce an empty first line would count as unchanged and
    // FShow would not hear of it.
    if (line == FLine && FShownOnce)
        return;
    FShownOnce = true;
    FLine = line;
    FShow(FLine);
}
