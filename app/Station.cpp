#include "Station.h"

#include "BarcodeUnit.h"
#include "BlurbUnit.h"
#include "CommandLine.h"
#include "MainUnit.h"
#include "RangeUnit.h"
#include "SignalClose.h"
#include "StationIdentity.h"
#include "TheseUtils.h"
#include "records/RecordDocument.h"
#include "records/ResultsRecord.h"
#include "station/NumberFormats.h"
#include "store/StoreSender.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

// fontconfig is the font configuration of Linux and the BSDs; elsewhere Qt asks the system itself.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define KORVEX_WARM_FONTCONFIG 1
#endif
// The loader says which file a loaded function came from.
#if defined(Q_OS_UNIX)
#define KORVEX_HAS_DLADDR 1
#include <dlfcn.h>
#endif

#include <cstdio>
#include <thread>
#include <utility>

TStationWindows::TStationWindows() = default;
TStationWindows::~TStationWindows() = default;
TStationWindows::TStationWindows(TStationWindows&&) noexcept = default;

TStationWindows CreateStationWindows(const TKorvexDrv& drv)
{
    TStationWindows windows;
    windows.MainForm = std::make_unique<TMainForm>(drv);
    CreateHiddenWindows(windows, drv);
    return windows;
}

void CreateHiddenWindows(TStationWindows& windows, const TKorvexDrv& drv)
{
    windows.BlurbForm = std::make_unique<TBlurbForm>();
    windows.BlurbForm->FormCreate();
    windows.MainForm->SetBlurbForm(windows.BlurbForm.get());
    windows.RangeForm = std::make_unique<TRangeForm>(windows.MainForm.get());
    windows.MainForm->SetRangeForm(windows.RangeForm.get());
    // The barcode dialog comes after the DAC range dialog; it stands over the main window.
    windows.BarcodeForm = std::make_unique<TBarcodeForm>(drv, windows.MainForm.get());
    windows.MainForm->SetBarcodeForm(windows.BarcodeForm.get());
}

void KeepResultsRecord(TStationWindows& windows, const QString& dir, const QString& libraryFile,
                       const QString& stationName)
{
    TMainForm* form = windows.MainForm.get();
    TStationFacts facts = SystemStationFacts(QStringLiteral("korvextest"), StationVersion(), libraryFile);
    // The line's store tells stations apart by this name.
    if (!stationName.isEmpty())
        facts.HostName = stationName;
    windows.Record = std::make_unique<TResultsRecord>(form->Station()->Run(), dir, std::move(facts));
    QObject::connect(windows.Record.get(), &TResultsRecord::ProblemChanged, form, [form](const QString& problem) {
        // The caption only says that the record is not saved; the reason goes where a script or a
        // terminal keeps it. (The problem changes to empty only from a failure.)
        if (!problem.isEmpty())
            std::fprintf(stderr, "korvextest: %s\n", qPrintable(problem));
        else
            std::fprintf(stderr, "korvextest: results record saved again\n");
        form->SetRecordNotSaved(!problem.isEmpty());
    });
    // A folder that cannot be used is told at the start, not at the first test.
    windows.Record->CheckFolder();
}

void SendRecordsToStore(TStationWindows& windows, const QString& dir, const QString& conninfo,
                        std::chrono::milliseconds lineThreshold)
{
    TMainForm* form = windows.MainForm.get();
    windows.Sender = std::make_unique<TStoreSender>(QDir::cleanPath(QDir(dir).absolutePath()), conninfo);
    TStoreSender* sender = windows.Sender.get();
    QObject::connect(windows.Record.get(), &TResultsRecord::Written, sender, &TStoreSender::RecordWritten);
    // The sender's line already begins with the program's name.
    QObject::connect(sender, &TStoreSender::ReasonLine, sender, [](const QString& line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fflush(stderr);
    });
    windows.BacklogLine = std::make_unique<TStoreBacklogLine>(
        [sender] {
            return TStoreBacklog{sender->Waiting(), sender->OldestWaitMs()};
        },
        [form](const QString& line) { form->SetStoreBacklog(line); }, lineThreshold);
    QObject::connect(sender, &TStoreSender::BacklogChanged, windows.BacklogLine.get(), &TStoreBacklogLine::Update);
}

void CloseStore(TStationWindows& windows)
{
    if (windows.Sender)
        windows.Sender->Close();
}

namespace {

// The library's file as the system loaded it (the system's search names only a file name); the
// place's words when the system cannot say.
QString LoadedKorvexDrvFile(const TKorvexDrv& drv, const QString& place)
{
#ifdef KORVEX_HAS_DLADDR
    Dl_info info{};
    if (drv.ConnectA && dladdr(reinterpret_cast<void*>(drv.ConnectA), &info) != 0 && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
#else
    (void)drv;
#endif
    return place;
}

// Font configuration takes about a third of the station's start: fontconfig parses its XML
// configuration once per process, and the first text the main window measures waits for it. Done
// on a second thread while Qt starts, it costs the start far less. Looked up at run time: where the
// library is missing (another platform plugin) there is nothing to warm.
std::thread WarmFontConfiguration()
{
    return std::thread([] {
#ifdef KORVEX_WARM_FONTCONFIG
        void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!fontconfig)
            fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW);
        if (!fontconfig)
            return;
        if (auto init = reinterpret_cast<int (*)()>(dlsym(fontconfig, "FcInit")))
            init();
#endif
    });
}

// Runs a step once, queued behind the window's first paint; after a second at the latest, should
// the window not be painted (a screen that never exposes it).
class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QWidget* window, std::function<void()> step) : FStep(std::move(step))
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { Run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { Run(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Run()
    {
        if (FStep)
            std::exchange(FStep, {})();
    }

    std::function<void()> FStep;
};

} // namespace

int RunStation(int argc, char** argv, const std::function<void(TStationWindows&)>& beforeShow,
               const QString& resultsDir)
{
    return RunStation(argc, argv, beforeShow, TStationOptions{resultsDir, {}, {}});
}

int RunStation(int argc, char** argv, const std::function<void(TStationWindows&)>& beforeShow,
               const TStationOptions& run)
{
    std::thread fonts = WarmFontConfiguration();
    QApplication app(argc, argv);
    // Qt loads the configuration itself on first use; joined here so that it finds it loaded.
    fonts.join();
    SetStationIdentity();
    ReadRegionalSettings();

    static TKorvexDrv drv;
    QString error;
    QString loadedFrom;
    if (!LoadKorvexDrv(QApplication::applicationDirPath(), drv, error, &loadedFrom)) {
        // Also on stderr: a start from a terminal or a script keeps the reason after the box is gone.
        std::fprintf(stderr, "korvextest: %s\n", qPrintable(error));
        QMessageBox::critical(nullptr, QStringLiteral("KorvexTest"), error);
        return 1;
    }
    // Which library answers: the maker's, or our simulator through the menu entry's override.
    std::fprintf(stderr, "korvextest: board library KorvexDrv from %s\n", qPrintable(loadedFrom));
    TStationWindows windows;
    windows.MainForm = std::make_unique<TMainForm>(drv);
    if (!run.ResultsDir.isEmpty())
        KeepResultsRecord(windows, run.ResultsDir, LoadedKorvexDrvFile(drv, loadedFrom), run.StationName);
    if (!run.ResultsDir.isEmpty() && !run.ResultsDb.isEmpty())
        SendRecordsToStore(windows, run.ResultsDir, run.ResultsDb);
    if (beforeShow)
        beforeShow(windows);
    windows.MainForm->show();
    // A signal to end is the operator's close: the running test winds down first.
    TSignalClose signalClose(windows.MainForm.get());
    // The notes window and the dialogs stay hidden until a test needs them: made once the main
    // window has been painted, they do not hold it back.
    TAfterFirstPaint hiddenWindows(windows.MainForm.get(), [&windows] { CreateHiddenWindows(windows, drv); });
    const int status = QApplication::exec();
    // The window is closed and the session's last record committed: it gets its short try.
    CloseStore(windows);
    return status;
}
