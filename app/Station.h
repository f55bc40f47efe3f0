// Program start: the station's windows in their creation order, and the whole run.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <functional>
#include <memory>

class TMainForm;
class TBlurbForm;
class TRangeForm;
class TBarcodeForm;
class TResultsRecord;
class QString;

struct TStationWindows {
    TStationWindows();
    ~TStationWindows();
    TStationWindows(TStationWindows&&) noexcept;
    // Destroyed in reverse order: the dialogs and the notes window first, the main window (and its
    // scan) last.
    std::unique_ptr<TMainForm> MainForm;
    std::unique_ptr<TBlurbForm> BlurbForm;
    std::unique_ptr<TRangeForm> RangeForm;
    std::unique_ptr<TBarcodeForm> BarcodeForm;
    // The results record, when one is kept (--results): it watches the main window's run, and
    // goes before it.
    std::unique_ptr<TResultsRecord> Record;
};

// Creates the main window and, hidden, the notes window and the dialogs; needs a QApplication.
TStationWindows CreateStationWindows(const TKorvexDrv& drv);
// The hidden ones alone, in their creation order, for a main window already made.
void CreateHiddenWindows(TStationWindows& windows, const TKorvexDrv& drv);

// Keeps the results record of the main window's run in dir; the window's caption says when a
// write fails. libraryFile: the board library as it was loaded, for the record.
void KeepResultsRecord(TStationWindows& windows, const QString& dir, const QString& libraryFile);

// The program: loads the board library (a message box and exit status 1 when it cannot),
// shows the main window and runs until it closes. beforeShow, when given, sees the windows
// just before the main window is shown (the start-up benchmark hooks in there). resultsDir, when
// not empty, keeps the results record there.
int RunStation(int argc, char** argv, const std::function<void(TStationWindows&)>& beforeShow = {},
               const QString& resultsDir = {});
