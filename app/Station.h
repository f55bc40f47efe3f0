// Program start: the station's windows in their creation order, and the whole run.
#pragma once

#include "devicelib/KorvexBinding.h"

#include "StoreBacklogLine.h"

#include <chrono>
#include <functional>
#include <memory>

class TMainForm;
class TBlurbForm;
class TRangeForm;
class TBarcodeForm;
class TResultsRecord;
class TStoreSender;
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
    // The sender of the records to the line's store (--results-db) and the window's line about
    // those it does not hold yet; they go before the record.
    std::unique_ptr<TStoreSender> Sender;
    std::unique_ptr<TStoreBacklogLine> BacklogLine;
};

// Creates the main window and, hidden, the notes window and the dialogs; needs a QApplication.
TStationWindows CreateStationWindows(const TKorvexDrv& drv);
// The hidden ones alone, in their creation order, for a main window already made.
void CreateHiddenWindows(TStationWindows& windows, const TKorvexDrv& drv);

// Keeps the results record of the main window's run in dir; the window's caption says when a
// write fails. libraryFile: the board library as it was loaded, for the record.
// stationName: the station's name in every record; empty: the computer's host name.
void KeepResultsRecord(TStationWindows& windows, const QString& dir, const QString& libraryFile,
                       const QString& stationName = {});

// Sends each record the results record (kept in dir) commits to the line's store at conninfo, from
// the sender's own thread; why records cannot be sent goes to stderr, and the caption says how
// many wait once any has waited longer than lineThreshold. Needs KeepResultsRecord first.
void SendRecordsToStore(TStationWindows& windows, const QString& dir, const QString& conninfo,
                        std::chrono::milliseconds lineThreshold = TStoreBacklogLine::DefaultThreshold);
// The records still waiting get the sender's short bound to go; what is left stays in the folder
// for the next start. Nothing without a sender.
void CloseStore(TStationWindows& windows);

// What the command line gives the run beyond the program's own arguments.
struct TStationOptions {
    QString ResultsDir;  // empty: no record
    QString ResultsDb;   // empty: no store
    QString StationName; // empty: the host name
};

// The program: loads the board library (a message box and exit status 1 when it cannot),
// shows the main window and runs until it closes. beforeShow, when given, sees the windows
// just before the main window is shown (the start-up benchmark hooks in there). resultsDir, when
// not empty, keeps the results record there.
int RunStation(int argc, char** argv, const std::function<void(TStationWindows&)>& beforeShow = {},
               const QString& resultsDir = {});
// The same with the store's options: records sent to the line's store and the station's name.
int RunStation(int argc, char** argv, const std::function<void(TStationWindows&)>& beforeShow,
               const TStationOptions& run);
