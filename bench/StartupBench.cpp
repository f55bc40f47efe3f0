// Start-up benchmark: process start to the main window shown and the first scan's list filled,
// on the simulated board with no scan delay, so the figure is the station's own. Runs itself as a
// child process several times; prints the median time and the peak memory.
#include "app/MainUnit.h"
#include "app/Station.h"
#include "discovery/DetectUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int64_t WallMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Child(int argc, char** argv)
{
    return RunStation(argc, argv, [](TStationWindows& windows) {
        TMainForm* form = windows.MainForm.get();
        form->DetectFrame->OnDetectComplete = [form](TDetectFrame*) {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const int items = form->DetectFrame->HostCombo->count();
            std::printf("ready_us=%lld peak_kb=%ld hosts=%d\n", static_cast<long long>(WallMicros()), usage.ru_maxrss, items);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        };
    });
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

    std::vector<double> millis;
    long peakKb = 0;
    int hosts = 0;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessEnvironment(env);
        const int64_t start = WallMicros();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed: %s\n", i, child.readAllStandardError().constData());
            return 1;
        }
        long long readyUs = 0;
        long kb = 0;
        if (std::sscanf(child.readAllStandardOutput().constData(), "ready_us=%lld peak_kb=%ld hosts=%d", &readyUs, &kb, &hosts) != 3) {
            std::fprintf(stderr, "run %d printed no figures\n", i);
            return 1;
        }
        millis.push_back(static_cast<double>(readyUs - start) / 1000.0);
        peakKb = std::max(peakKb, kb);
    }
    std::sort(millis.begin(), millis.end());
    std::printf("start-up to window shown and first scan listed (%d hosts), %d runs:\n", hosts, runs);
    std::printf("  median %.1f ms   min %.1f ms   max %.1f ms   (goal: median under 250 ms)\n",
                millis[millis.size() / 2], millis.front(), millis.back());
    std::printf("  peak memory %.1f MB   (goal: under 100 MB)\n", static_cast<double>(peakKb) / 1024.0);
    return 0;
}
