// A/D Cyclic monitor and A/D Calibrate benchmark, on the simulated board loaded as the station
// loads it (no simulated latency).
//
// 1. The monitor's own cost per pass on a 128-channel board: the window shown offscreen with the
//    panel expanded, the board's pacing lifted (its scan rate set to the simulator's fastest
//    instead of 10 scans a second), so a pass is one fetch, 128 lines formatted, one whole-list
//    replacement and one round of event processing. Prints passes per second and the median.
// 2. The scans A/D Calibrate takes per range on good boards, next to the least a secant search
//    could take: two starting points and one secant point (two scans each) and the offset's one.
#include "app/CyclicMonitor.h"
#include "app/MainUnit.h"
#include "procedures/adc/ADCalibrate.h"
#include "station/NumberFormats.h"
#include "station/RangeText.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/SimProfiles.h"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr double PassRateTarget = 1000;
// What the operator sees: new readings on screen at least this often.
constexpr double ScreenRateTarget = 20;

TKorvexDrv Library; // the simulated board, as loaded
TKorvexDrv Bench;   // the same with the hooks below

// ---- Monitor: pacing lifted, every fetch timed ----
int PassesWanted = 0;
std::vector<TClock::time_point> FetchTimes;
TMainForm* Form = nullptr;
QPushButton* StopButton = nullptr;

uint32_t FastRate(KorvexHandle handle, double)
{
    return Library.ADC_SetRate(handle, 1.0e6);
}

uint32_t TimedFetch(KorvexHandle handle, uint32_t* count, double* readings, uint32_t r1, uint32_t r2)
{
    FetchTimes.push_back(TClock::now());
    if (static_cast<int>(FetchTimes.size()) >= PassesWanted)
        StopButton->click();
    return Library.ADC_AcquireGetDataV(handle, count, readings, r1, r2);
}

// ---- A/D Calibrate: scans and passes counted per range ----
uint32_t CurrentRange = 0;
std::array<int, 8> ScansPerRange{};
std::array<int, 8> PassesPerRange{};

uint32_t CountingSetRange(KorvexHandle handle, int32_t channel, uint32_t range)
{
    if (range < 8)
        CurrentRange = range;
    return Library.ADC_SetRange(handle, channel, range);
}

uint32_t CountingScan(KorvexHandle handle, double* readings, void* r1, void* r2)
{
    ++ScansPerRange[CurrentRange];
    return Library.ADC_ImmediateGetScanV(handle, readings, r1, r2);
}

// A panel without a window: the run's lines, the passes of the search.
class TBenchContext : public TTestContext, public TOperator {
public:
    QStringList Lines;
    TTestState State = tsUntested;
    bool Searching = false;

    void Add(const QString& line) override { Lines.append(line); }
    void ReplaceLast(const QString& line) override { Lines.last() = line; }
    void DeleteLast() override { Lines.removeLast(); }
    void Clear() override { Lines.clear(); }
    void ShowState(TTestState state) override { State = state; }
    void ProcessMessages() override
    {
        // Once the frame has started, every call is the start of a search pass.
        if (Searching)
            ++PassesPerRange[CurrentRange];
        Searching = true;
    }
    bool Closing() const override { return false; }
    bool HalvecorChecked() const override { return false; }
    void Inform(const QString&, const QString&) override { }
    std::unique_ptr<TPendingQuestion> AskYesNoLater(const QString&, const QString&) override { return nullptr; }
    bool AskDacRanges(std::array<int, DacCount>&) override { return false; }
    TBarcodeScan ScanBarcode(KorvexHandle, const TKorvexDrv&) override { return {}; }
    void SetCaption(const QString&) override { }
    uint32_t TickCount() override { return 0; }
    void Sleep(uint32_t) override { }
    TOperator& Operator() override { return *this; }
};

// Counts the list's repaints, and those that drew readings (the delegate's count grew): a repaint
// of a list whose items are not laid out draws none, and the screen shows a blank list.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(const TDrawnItems& items) : FItems(items) { }
    int Paints = 0;
    int WithReadings = 0;
    // Judges the paint before: a filter sees each paint before it happens.
    void Count()
    {
        if (Paints > 0 && FItems.Drawn > FLastDrawn)
            ++WithReadings;
        FLastDrawn = FItems.Drawn;
    }
    void Reset()
    {
        Paints = WithReadings = 0;
        FLastDrawn = FItems.Drawn;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            Count();
            ++Paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const TDrawnItems& FItems;
    int FLastDrawn = 0;
};

KorvexHandle Connect(const char* host)
{
    return Library.ConnectA(host, 0);
}

int MonitorFigures(int passes)
{
    Form = new TMainForm(Bench);
    Form->show();
    const TMainControls ui = Controls(*Form);
    StopButton = ui.CyclicStopButton;
    ui.CyclicDetailButton->click(); // the list in view, as the operator watches it
    QApplication::processEvents();
    if (auto* scroll = Form->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(ui.CyclicList);
    TDrawnItems items;
    ui.CyclicList->setItemDelegate(&items);
    TPaintCounter paints(items);
    ui.CyclicList->viewport()->installEventFilter(&paints);
    Form->Station()->Board().DeviceHandle = Connect("sim-128");
    if (!Form->Station()->Board().DeviceHandle) {
        std::fprintf(stderr, "cannot connect to sim-128\n");
        return 1;
    }
    ReadBoardProfile(Form->Station()->Board());

    // A short run first: the list and the fonts are set up once.
    PassesWanted = 50;
    ui.CyclicGoButton->click();
    FetchTimes.clear();
    paints.Reset();
    PassesWanted = passes + 1;
    const TClock::time_point start = TClock::now();
    ui.CyclicGoButton->click();
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    paints.Count();
    if (static_cast<int>(FetchTimes.size()) != passes + 1 || ui.CyclicList->count() != 128) {
        std::fprintf(stderr, "the monitor stopped early: %d passes, %d lines\n", static_cast<int>(FetchTimes.size()),
                     ui.CyclicList->count());
        return 1;
    }
    std::vector<double> micros;
    for (size_t i = 1; i < FetchTimes.size(); ++i)
        micros.push_back(std::chrono::duration<double, std::micro>(FetchTimes[i] - FetchTimes[i - 1]).count());
    std::sort(micros.begin(), micros.end());
    std::printf("A/D Cyclic monitor, 128 channels, %d passes (%s, no latency, pacing lifted):\n", passes,
                qPrintable(QGuiApplication::platformName()));
    const double rate = passes / seconds;
    std::printf("  %.0f passes per second   median %.1f us per pass   90th percentile %.1f us\n", rate,
                micros[micros.size() / 2], micros[micros.size() * 9 / 10]);
    std::printf("    target: at least %.0f passes per second: %s\n", PassRateTarget,
                rate >= PassRateTarget ? "met" : "NOT met");
    const double frames = paints.WithReadings / seconds;
    std::printf("  the list was repainted %d times, %d of them showing readings: %.0f screen updates per second\n",
                paints.Paints, paints.WithReadings, frames);
    std::printf("    target: at least %.0f screen updates per second: %s\n", ScreenRateTarget,
                frames >= ScreenRateTarget ? "met" : "NOT met");
    Library.Disconnect(Form->Station()->Board().DeviceHandle);
    delete Form;
    Form = nullptr;
    return 0;
}

int CalibrateFigures()
{
    constexpr int Least = 7;
    std::printf("A/D Calibrate, scans per range on good simulated boards (least a secant search could take: %d):\n",
                Least);
    std::printf("  %-10s", "");
    for (uint8_t i = 0; i < 8; ++i)
        std::printf(" %6s", qPrintable(RangeText(i)));
    std::printf("   total  passes\n");
    for (const TSimProfile& profile : SimProfiles) {
        const char* host = profile.Host;
        TBoard board(Bench);
        board.DeviceHandle = Connect(host);
        if (!board.DeviceHandle) {
            std::fprintf(stderr, "cannot connect to %s\n", host);
            return 1;
        }
        ReadBoardProfile(board);
        ScansPerRange.fill(0);
        PassesPerRange.fill(0);
        CurrentRange = 0;
        TBenchContext ctx;
        ADCalibrateTest(ctx, board);
        Library.Disconnect(board.DeviceHandle);
        if (ctx.State != tsPass) {
            std::fprintf(stderr, "%s did not calibrate:\n%s\n", host, qPrintable(ctx.Lines.join('\n')));
            return 1;
        }
        int total = 0;
        int passes = 0;
        std::printf("  %-10s", host);
        for (size_t i = 0; i < 8; ++i) {
            std::printf(" %6d", ScansPerRange[i]);
            total += ScansPerRange[i];
            passes += PassesPerRange[i];
        }
        std::printf("   %5d  %6d\n", total, passes);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DecimalSeparator = QLatin1Char('.');
    QString error;
    if (!LoadKorvexDrv(QApplication::applicationDirPath(), Library, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Bench = Library;
    Bench.ADC_SetRate = &FastRate;
    Bench.ADC_AcquireGetDataV = &TimedFetch;
    Bench.ADC_SetRange = &CountingSetRange;
    Bench.ADC_ImmediateGetScanV = &CountingScan;

    const int passes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 5000;
    if (const int status = MonitorFigures(passes); status != 0)
        return status;
    return CalibrateFigures();
}
