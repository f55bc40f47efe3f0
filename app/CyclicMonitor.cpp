#include "CyclicMonitor.h"

#include "Tags.h"
#include "TheseUtils.h"
#include "procedures/adc/CyclicAcquisition.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The margin an item's text keeps on either side in the list (the style's focus frame and one
// pixel).
int TextMargin(const QListWidget* list)
{
    return list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
}

// A text's width in whole pixels: the glyphs' advances are fractional, the last pixel is drawn.
int TextWidth(const QFontMetricsF& metrics, const QString& text)
{
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
}

// The widest reading a board of this many channels can show («7F: -10.00» on 128): the last
// channel's number of digits, each the widest, and a reading on the ±10 V range, which has two
// whole digits at most.
QString WidestReadingLine(const QFontMetricsF& metrics, int32_t channels)
{
    const auto widest = [&metrics](QStringView among) {
        QChar best = among.front();
        for (const QChar c : among)
            if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(best))
                best = c;
        return best;
    };
    const int digits = static_cast<int>(QString::number(std::max(channels - 1, 0), 16).size());
    const QChar hex = widest(u"0123456789ABCDEF");
    const QChar digit = widest(u"0123456789");
    return QString(digits, hex) + QStringLiteral(": ") + widest(u"+-\u00B1") + QString(2, digit) + QLatin1Char('.')
        + QString(2, digit);
}

} // namespace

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
    // Columns are as wide as their widest line: no line is ever shortened.
    list->setTextElideMode(Qt::ElideNone);
    // The lines run down and then across: the list never scrolls down. It scrolls sideways where
    // its columns do not fit (FitColumns).
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FDesignedHeight = list->height();
    FDesignedPanelHeight = list->parentWidget() ? list->parentWidget()->height() : 0;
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
    // The columns share the list's width, but none is narrower than a whole line.
    const int available = FViewport->width();
    const int width = std::max({available / FColumns, FLineWidth, 1});
    const int filled = (FLineCount + RowsPerColumn - 1) / RowsPerColumn;
    const bool scroll = filled * width > available;
    // The scroll bar goes below the lines, not in their place: the viewport keeps its designed
    // height and so its sixteen lines a column. With fewer, every channel after the first column
    // would move.
    const int scrollHeight = scroll ? FList->horizontalScrollBar()->sizeHint().height() : 0;
    FList->setHorizontalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FList->resize(FList->width(), FDesignedHeight + scrollHeight);
    FList->setGridSize(QSize(width, ItemHeight));
    FitPanel();
}

void TCyclicMonitor::FitPanel()
{
    // The panel keeps its margin below a taller list. Its Tag is the height the window expands it
    // to; it has none before the window's creation handler saves the designed height there.
    QWidget* panel = FList->parentWidget();
    if (!panel || Tag(panel) == 0)
        return;
    const int height = FDesignedPanelHeight + FList->height() - FDesignedHeight;
    if (height == Tag(panel))
        return;
    const bool expanded = panel->height() == Tag(panel);
    SetTag(panel, height);
    if (!expanded)
        return;
    const bool grown = height > panel->height();
    panel->setFixedHeight(height);
    if (grown)
        emit PanelGrown();
}

void TCyclicMonitor::ShowText(const QStringList& lines)
{
    // The whole content at once, one item per line.
    FList->clear();
    FList->addItems(lines);
    // A line longer than the widest reading (an error text) widens the columns too rather than
    // being cut. In the list's fixed-pitch font no other line is wider, and measuring each line of
    // each pass would cost the monitor a good part of its pace.
    int width = FReadingWidth;
    for (const QString& line : lines)
        if (line.size() > FReadingLength)
            width = std::max(width, TextWidth(QFontMetricsF(FList->font()), line) + 2 * TextMargin(FList));
    if (lines.size() != FLineCount || width != FLineWidth) {
        FLineCount = static_cast<int>(lines.size());
        FLineWidth = width;
        FitColumns();
    }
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
    const QString widest = WidestReadingLine(QFontMetricsF(FList->font()), acquisition.ChannelCount());
    FReadingLength = static_cast<int>(widest.size());
    FReadingWidth = TextWidth(QFontMetricsF(FList->font()), widest) + 2 * TextMargin(FList);
    ShowText({});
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
