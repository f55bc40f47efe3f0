// The A/D Cyclic panel's monitor: a live list of every input's latest reading, refreshed once per
// scan until Stop. It runs on the window's thread and keeps the window live by processing events
// once per pass, so other buttons (a test, Disconnect, closing the window) run inside it.
#pragma once

#include "station/Board.h"

#include <QObject>

#include <functional>

class QListWidget;
class QPushButton;
class QWidget;

class TCyclicMonitor : public QObject {
    Q_OBJECT
public:
    // Height of one line of the list.
    static constexpr int ItemHeight = 13;
    // Lines down each column before the next column begins: what the designed list holds.
    static constexpr int RowsPerColumn = 16;
    // The least time between two pictures of the list while it runs (50 a second at most).
    static constexpr int FrameMs = 20;

    // The panel's controls that the monitor runs.
    struct TControls {
        QListWidget* List;
        QPushButton* GoButton;
        QPushButton* StopButton;
    };

    // Gives the list its look: fixed-height lines flowing down, then into the next column, each
    // column wide enough for a whole reading (the list scrolls sideways where they do not fit). The
    // board, the controls and the questions outlive the monitor: busy() is true while a test
    // runs, closing() once the station is on its way out.
    TCyclicMonitor(const TBoard& board, const TControls& controls, std::function<bool()> busy,
                   std::function<bool()> closing, QObject* parent = nullptr);

    // Go: runs the monitor and returns once it stops. Does nothing while disconnected, while a
    // test runs (it would change the converter under the test) or while the monitor runs.
    void Go();
    // Stop: the pass in progress finishes, its readings stay shown.
    void Stop() { CyclicStopFlag = true; }
    bool Running() const { return FRunning; }
    // The board was disconnected: a running monitor stops before its next call, which would go
    // to the closed handle, and says so in place of the readings of a board no longer there.
    void BoardGone();

    // The last line of a monitor whose board was disconnected.
    static constexpr const char* BoardGoneLine = "Stopped: the board was disconnected.";

    // Set by Stop; read by the loop once per pass.
    bool CyclicStopFlag = false;

signals:
    // The monitor started or stopped (the window offers no test while it runs).
    void RunningChanged(bool running);
    // The expanded panel grew to hold the list's scroll bar below its lines.
    void PanelGrown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetRunning(bool running);
    void SetColumns(int columns);
    void FitColumns();
    void FitPanel();
    void ShowText(const QStringList& lines);
    // Lays the list out and lets it be painted.
    void ShowNow();

    const TBoard& FBoard;
    QListWidget* FList; // the panel's CyclicList, which this monitor fills
    QPushButton* FGoButton;
    QPushButton* FStopButton;
    std::function<bool()> FBusy;
    std::function<bool()> FClosing;
    QWidget* FViewport; // the list's viewport, whose width the columns share
    int FColumns = 1;
    int FDesignedPanelHeight = 0; // the list's panel's, as laid out
    int FDesignedHeight = 0;      // the list's height as laid out, without a scroll bar
    int FLineCount = 0;           // lines shown, which fill the columns from the left
    int FLineWidth = 0;           // the least column width that keeps every line whole
    int FReadingWidth = 0;        // the widest reading's line, margins included, on the last board run
    int FReadingLength = 0;       // its characters
    bool FRunning = false;
    bool FBoardGone = false;
};
