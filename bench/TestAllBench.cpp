// Test All benchmark: the station's own overhead over the board's latency, and its calls per
// second with none.
//
// The station's real windows, offscreen, on the simulated board library loaded as the station
// loads it, through a layer that counts and times the calls; an operator who answers each prompt
// the moment it shows. A run types the host into the Device box, connects and presses Test All.
//
// With a per-call latency of 1 ms the least a run can take (the floor) is calls × 1 ms plus the
// waits the tests make by design (none on the 128-channel board, which has no DACs). The ratio of
// the wall time to the floor is the station's overhead; both come from the same run, so a busy
// machine moves it little. The library's own time per call is printed too: a latency that
// overshoots would count against the station. The same runs with the results record kept (in a
// temporary folder, written and synced before and after each test as --results does) give the
// record's cost against the same floor.
//
//     korvextest_testall_bench [runs] [host]      # defaults: 5 runs, sim-128
#include "CallCounter.h"
#include "DesignWaits.h"
#include "InstantOperator.h"

#include "app/BlurbUnit.h"
#include "app/MainUnit.h"
#include "app/Station.h"
#include "discovery/DetectUnit.h"
#include "records/ResultsRecord.h"
#include "station/NumberFormats.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/SimProfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr uint32_t LatencyMs = 1;
constexpr double OverheadTarget = 1.10;
constexpr double BusyMachineSlack = 1.03;

std::optional<QString> BarcodeFor(const QString& host)
{
    if (const TSimProfile* p = SimProfileOf(host))
        return QStringLiteral("4711\tBENCH0001\t%1\n").arg(QLatin1String(p->Model));
    return std::nullopt;
}

struct TRun {
    double Calls = 0;
    double WallMs = 0;
    double LibraryMs = 0;    // inside the library's calls
    double DesignWaitMs = 0; // the sleeps the tests ask for
};

double Millis(uint64_t nanos)
{
    return static_cast<double>(nanos) / 1.0e6;
}

// One Test All on a fresh station, keeping its results record in recordDir when one is given;
// nullopt (and a line on stderr) when it does not run or does not pass, or its record was not
// saved, as a failing run's time says nothing of the station's speed.
std::optional<TRun> TestAll(TCallCounter& counter, const QString& host, const QString& barcode,
                            const QString& recordDir = {})
{
    TStationWindows windows = CreateStationWindows(counter.Drv());
    if (!recordDir.isEmpty())
        KeepResultsRecord(windows, recordDir, QStringLiteral("bench"));
    TMainForm* form = windows.MainForm.get();
    TInstantOperator op(windows, barcode);
    form->show();
    QComboBox* hosts = form->DetectFrame->HostCombo;
    if (!PumpUntil([hosts] { return hosts->count() >= 1; }, 20s)) {
        std::fprintf(stderr, "the scan listed no host\n");
        return std::nullopt;
    }
    hosts->lineEdit()->selectAll();
    TypeKeys(hosts->lineEdit(), host);
    form->ConnectButton->click();
    if (form->Station()->Board().DeviceHandle == nullptr) {
        std::fprintf(stderr, "no connection to %s\n", qPrintable(host));
        return std::nullopt;
    }

    counter.Reset();
    DesignWaits::Arm();
    const TClock::time_point start = TClock::now();
    form->TestAllButton->click(); // returns when the last test has ended
    const TClock::duration wall = TClock::now() - start;
    DesignWaits::Disarm();

    TRun run;
    run.Calls = static_cast<double>(counter.Calls());
    run.WallMs = std::chrono::duration<double, std::milli>(wall).count();
    run.LibraryMs = Millis(counter.LibraryNanos());
    run.DesignWaitMs = Millis(DesignWaits::Nanos());
    const QString result = form->MasterResultLabel->text();
    form->DisconnectButton->click();
    if (windows.BlurbForm)
        windows.BlurbForm->hide();
    if (windows.Record && !windows.Record->Problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(windows.Record->Problem()));
        return std::nullopt;
    }
    if (result != u"PASS") {
        std::fprintf(stderr, "Test All on %s ended %s, not PASS (answered %d prompts)\n", qPrintable(host),
                     qPrintable(result), op.Answered);
        return std::nullopt;
    }
    return run;
}

// The median of one figure over the runs.
double MedianOf(const std::vector<TRun>& runs, const std::function<double(const TRun&)>& figure)
{
    std::vector<double> values;
    for (const TRun& r : runs)
        values.push_back(figure(r));
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The offscreen platform warns on every dialog it lays out; the figures should not drown in that.
void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A scan as quick as the library allows: the runs wait for its list.
    qputenv("KORVEXSIM_SCAN_DELAY_MS", "0");
    qInstallMessageHandler(&QuietOffscreenWarnings);
    QApplication app(argc, argv);
    DecimalSeparator = QLatin1Char('.');

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString host = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("sim-128");
    const std::optional<QString> barcode = BarcodeFor(host);
    if (!barcode) {
        std::fprintf(stderr, "%s is no simulated profile\n", qPrintable(host));
        return 1;
    }
    TKorvexDrv library;
    QString error;
    if (!LoadKorvexDrv(QApplication::applicationDirPath(), library, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TCallCounter counter(library);

    const QString slow = host + QStringLiteral("/latency-ms:%1").arg(LatencyMs);
    const QString fast = host + QStringLiteral("/latency-ms:0");
    // The first run pays for what the program does once (fonts, first layouts); it is not counted.
    if (!TestAll(counter, fast, *barcode))
        return 1;
    QTemporaryDir results;
    if (!results.isValid()) {
        std::fprintf(stderr, "no temporary folder for the records: %s\n", qPrintable(results.errorString()));
        return 1;
    }
    std::vector<TRun> slowRuns;
    std::vector<TRun> recordedRuns;
    std::vector<TRun> fastRuns;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so that a busy spell of the machine falls on every kind.
        const std::optional<TRun> s = TestAll(counter, slow, *barcode);
        const std::optional<TRun> r = TestAll(counter, slow, *barcode, results.path());
        const std::optional<TRun> f = TestAll(counter, fast, *barcode);
        if (!s || !r || !f)
            return 1;
        slowRuns.push_back(*s);
        recordedRuns.push_back(*r);
        fastRuns.push_back(*f);
    }

    const auto floorOf = [](const TRun& r) { return r.Calls * LatencyMs + r.DesignWaitMs; };
    const double calls = MedianOf(slowRuns, &TRun::Calls);
    const double wall = MedianOf(slowRuns, &TRun::WallMs);
    const double waits = MedianOf(slowRuns, &TRun::DesignWaitMs);
    const double floor = MedianOf(slowRuns, floorOf);
    const double ratio = MedianOf(slowRuns, [&](const TRun& r) { return r.WallMs / floorOf(r); });
    const double perCall = MedianOf(slowRuns, [](const TRun& r) { return r.LibraryMs / r.Calls; });
    const double own = MedianOf(slowRuns, [](const TRun& r) { return r.WallMs - r.LibraryMs - r.DesignWaitMs; });
    // The overhead over what the library really took: the figure a busy machine moves least.
    const double measured = MedianOf(slowRuns, [](const TRun& r) { return r.WallMs / (r.LibraryMs + r.DesignWaitMs); });

    std::printf("Test All on %s, %d runs each, medians (offscreen, operator answering at once):\n", qPrintable(host),
                runs);
    std::printf("  with %u ms a call: %.0f library calls, wall %.1f ms, floor %.1f ms (calls x %u ms + %.1f ms of "
                "designed waits)\n",
                LatencyMs, calls, wall, floor, LatencyMs, waits);
    std::printf("    the library's own time a call %.4f ms (%+.2f %% of the latency asked for)\n", perCall,
                (perCall / LatencyMs - 1) * 100);
    std::printf("    the station's own time %.1f ms (%.1f us a call); wall/(library time + designed waits) %.3f\n", own,
                own * 1000 / calls, measured);
    std::printf("    wall/floor %.3f   target: at most %.2f: %s\n", ratio, OverheadTarget,
                Verdict(ratio <= OverheadTarget));
    // On a quiet machine the library keeps its latency within a percent or two; beyond that the
    // machine is too busy for the floor to hold, and the figure against the library's own time
    // tells more.
    if (perCall > LatencyMs * BusyMachineSlack)
        std::printf("    (the library's calls took %.0f %% longer than asked: the machine is busy, and the ratio "
                    "above counts that against the station)\n",
                    (perCall / LatencyMs - 1) * 100);
    const double recordedWall = MedianOf(recordedRuns, &TRun::WallMs);
    const double recordedRatio = MedianOf(recordedRuns, [&](const TRun& r) { return r.WallMs / floorOf(r); });
    std::printf("  the same with the results record kept: wall %.1f ms (%+.1f ms a run)\n", recordedWall,
                recordedWall - wall);
    std::printf("    wall/floor with the record %.3f   target: at most %.2f: %s\n", recordedRatio, OverheadTarget,
                Verdict(recordedRatio <= OverheadTarget));
    const double fastCalls = MedianOf(fastRuns, &TRun::Calls);
    const double fastWall = MedianOf(fastRuns, &TRun::WallMs);
    const double fastWaits = MedianOf(fastRuns, &TRun::DesignWaitMs);
    // The designed waits are not the station's speed: the rate is over the rest of the time.
    const double rate
        = MedianOf(fastRuns, [](const TRun& r) { return r.Calls / ((r.WallMs - r.DesignWaitMs) / 1000); });
    std::printf("  no latency: %.0f library calls in %.1f ms (%.1f ms of designed waits): %.0f calls per second (the "
                "library's share %.1f ms)\n",
                fastCalls, fastWall, fastWaits, rate, MedianOf(fastRuns, &TRun::LibraryMs));
    return 0;
}
