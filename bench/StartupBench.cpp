// Start-up benchmark: process start to the main window shown (first painted) and the first scan's
// list filled, on the simulated board with no scan delay, so the figure is the station's own.
// Beside it the same for a bare Qt Widgets program that shows one empty window
// (korvextest_bare_window): the ratio of the two medians is the station's start-up cost, and does
// not move much with the machine. The bare program with one line of text shows how much of the
// difference any window with text pays (the font database). All run as child processes, started
// the same way and taken in turn; prints the medians, the ratio and the station's peak memory.
//
//     korvextest_startup_bench [runs]      # default 15
#include "app/MainUnit.h"
#include "app/Station.h"
#include "discovery/DetectUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QProcess>

#include "PeakMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr double RatioTarget = 1.5;
constexpr double PeakMbTarget = 100;

int64_t WallMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Waits for the main window's first paint and the first scan's list, whichever comes last.
class TReadyWatch : public QObject {
public:
    explicit TReadyWatch(TMainForm* form) : FForm(form) { form->installEventFilter(this); }

    void ScanListed()
    {
        FListed = true;
        ReportWhenReady();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            ReportWhenReady();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void ReportWhenReady()
    {
        if (!FPainted || !FListed || FReported)
            return;
        FReported = true;
        const int items = FForm->findChild<QComboBox*>(QStringLiteral("HostCombo"))->count();
        std::printf("ready_us=%lld peak_kb=%ld hosts=%d\n", static_cast<long long>(WallMicros()), PeakMemoryKb(),
                    items);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    TMainForm* FForm;
    bool FPainted = false;
    bool FListed = false;
    bool FReported = false;
};

int Child(int argc, char** argv)
{
    std::unique_ptr<TReadyWatch> watch;
    return RunStation(argc, argv, [&watch](TStationWindows& windows) {
        TMainForm* form = windows.MainForm.get();
        watch = std::make_unique<TReadyWatch>(form);
        form->findChild<TDetectFrame*>(QStringLiteral("DetectFrame"))->OnDetectComplete
            = [w = watch.get()](TDetectFrame*) { w->ScanListed(); };
    });
}

struct TStart {
    double Millis = 0;
    long PeakKb = 0;
    int Hosts = 0;
};

// One child from its start to its "ready" line.
std::optional<TStart> Start(const QProcessEnvironment& env, const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessEnvironment(env);
    const int64_t start = WallMicros();
    child.start(program, arguments);
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), child.readAllStandardError().constData());
        return std::nullopt;
    }
    long long readyUs = 0;
    TStart figures;
    const QByteArray out = child.readAllStandardOutput();
    if (std::sscanf(out.constData(), "ready_us=%lld peak_kb=%ld hosts=%d", &readyUs, &figures.PeakKb, &figures.Hosts)
        < 2) {
        std::fprintf(stderr, "%s printed no figures\n", qPrintable(program));
        return std::nullopt;
    }
    figures.Millis = static_cast<double>(readyUs - start) / 1000.0;
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QCoreApplication app(argc, argv);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVEXSIM_SCAN_DELAY_MS"), QStringLiteral("0"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("korvextest_bare_window"));

    std::vector<double> station;
    std::vector<double> empty;
    std::vector<double> labelled;
    long peakKb = -1;
    long barePeakKb = -1;
    int hosts = 0;
    for (int i = 0; i < runs; ++i) {
        // In turn, so that a busy spell of the machine falls on both.
        const std::optional<TStart> b = Start(env, bare, {});
        const std::optional<TStart> s = Start(env, self, {QStringLiteral("--child")});
        const std::optional<TStart> l = Start(env, bare, {QStringLiteral("--label")});
        if (!b || !s || !l)
            return 1;
        empty.push_back(b->Millis);
        labelled.push_back(l->Millis);
        station.push_back(s->Millis);
        peakKb = std::max(peakKb, s->PeakKb);
        barePeakKb = std::max(barePeakKb, b->PeakKb);
        hosts = s->Hosts;
    }
    const double stationMedian = Median(station);
    const double bareMedian = Median(empty);
    const double ratio = stationMedian / bareMedian;
    const double peakMb = static_cast<double>(peakKb) / 1024.0;
    std::printf("Start-up, %d runs each, medians (offscreen, children started the same way):\n", runs);
    std::printf("  station to window shown and first scan listed (%d hosts): %.1f ms (min %.1f, max %.1f)\n", hosts,
                stationMedian, *std::min_element(station.begin(), station.end()),
                *std::max_element(station.begin(), station.end()));
    std::printf("  bare Qt Widgets program to its empty window shown: %.1f ms (min %.1f, max %.1f)\n", bareMedian,
                *std::min_element(empty.begin(), empty.end()), *std::max_element(empty.begin(), empty.end()));
    std::printf("  (the same with one line of text, which loads the font database: %.1f ms)\n", Median(labelled));
    std::printf("    station/bare %.2f   target: at most %.1f: %s\n", ratio, RatioTarget,
                Verdict(ratio <= RatioTarget));
    if (peakKb < 0)
        std::printf("  station's peak memory: not measured on this platform\n");
    else
        std::printf("  station's peak memory %.1f MB (bare program %.1f MB)   target: under %.0f MB: %s\n", peakMb,
                    static_cast<double>(barePeakKb) / 1024.0, PeakMbTarget, Verdict(peakMb < PeakMbTarget));
    return 0;
}
