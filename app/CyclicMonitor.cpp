#include "CyclicMonitor.h"

#include "TheseUtils.h"
#include "procedures/adc/CyclicAcquisition.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <utility>

TCyclicMonitor::TCyclicMonitor(const TBoard& board, const TControls& controls, std::function<bool()> busy,
                               std::function<bool()> closing, QObject* parent)
    : QObject(parent), FBoard(board), FList(controls.List), FGoButton(controls.GoButton),
      FStopButton(controls.StopButton), FBusy(std::move(busy)), FClosing(std::move(closing))
{
    QListWidget* list = FList;
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setSpacing(0);
    // A line wider than its column is cut at the column's edge, not shortened to an ellipsis.
    list->setTextElideMode(Qt::ElideNone);
    // One column more than the channels fill: no scroll bar is ever needed, and none may take
    // room from the sixteen lines of a column.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport, not the list: the list's own resize sizes the viewport afterwards, and the
    // columns must share the new width, not the one before.
    FViewport = list->viewport();
    FViewport->installEventFilter(this);
    FitColumns();
}

bool TCyclicMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // The list widens with the panel; its columns share its width. (No look at the form here: the
    // list may see events while the form is being destroyed.)
    if (watched == FViewport && event->type() == QEvent::Resize)
        FitColumns();
    return QObject::eventFilter(watched, event);
}

void TCyclicMonitor::SetColumns(int columns)
{
    FColumns = std::max(columns, 1);
    FitColumns();
}

void TCyclicMonitor::FitColumns()
{
    FList->setGridSize(QSize(std::max(FViewport->width() / FColumns, 1), ItemHeight));
}

void TCyclicMonitor::ShowText(const QStringList& lines)
{
    // The whole content at once, one item per line.
    FList->clear();
    FList->addItems(lines);
}

void TCyclicMonitor::ShowNow()
{
    // Laid out now, not on the view's deferred layout: a paint draws only laid-out items, and the
    // loop replaces the items again before the deferred layout would run, so the screen would
    // stay blank for as long as the monitor runs.
    FList->doItemsLayout();
    FList->setUpdatesEnabled(true);
}

void TCyclicMonitor::BoardGone()
{
    if (FRunning)
        FBoardGone = true;
}

void TCyclicMonitor::SetRunning(bool running)
{
    FRunning = running;
    emit RunningChanged(running);
}

void TCyclicMonitor::Go()
{
    if (!FBoard.DeviceHandle || FRunning || FBusy() || FClosing())
        return;
    // An earlier board's channel count: its channels are not this board's to show.
    if (const QString problem = ChannelCountUnreportedLine(FBoard); !problem.isEmpty()) {
        ShowText({problem});
        ShowNow();
        return;
    }
    TCyclicAcquisition acquisition(FBoard);
    if (acquisition.ChannelCount() < 1) {
        // A profile that could not be read: there is nothing to scan.
        ShowText({QStringLiteral("No input channels to show: the board's channel count is %1.")
                      .arg(acquisition.ChannelCount())});
        ShowNow();
        return;
    }
    FBoardGone = false;
    SetRunning(true);
    // Cleared before Stop can be clicked, so that no click is lost.
    CyclicStopFlag = false;
    FStopButton->setEnabled(true);
    GiveFocus(FStopButton);
    FGoButton->setEnabled(false);
    FList->clear();
    SetColumns(CyclicColumnCount(acquisition.ChannelCount()));
    QCoreApplication::processEvents();

    if (!FClosing() && !FBoardGone) {
        if (!acquisition.Begin()) {
            ShowText(acquisition.Lines());
        } else {
            // A screen shows a few dozen pictures a second: a board that delivers faster has every
            // pass put into the list, and the list painted once a frame is due.
            QElapsedTimer sinceFrame;
            for (;;) {
                const bool ok = acquisition.NextPass();
                const bool frameDue = !sinceFrame.isValid() || sinceFrame.elapsed() >= FrameMs;
                FList->setUpdatesEnabled(false);
                ShowText(acquisition.Lines());
                if (!ok)
                    break;
                if (frameDue) {
                    ShowNow();
                    sinceFrame.restart();
                }
                QCoreApplication::processEvents();
                // Closing the window ends the monitor too: the program is on its way out.
                if (CyclicStopFlag || FClosing() || FBoardGone)
                    break;
            }
        }
    }
    if (FBoardGone)
        ShowText({QString::fromLatin1(BoardGoneLine)});
    // The last pass stays shown.
    ShowNow();
    // The acquisition is left running in the board; the list keeps its last content.
    FGoButton->setEnabled(true);
    GiveFocus(FGoButton);
    FStopButton->setEnabled(false);
    FBoardGone = false;
    SetRunning(false);
}
