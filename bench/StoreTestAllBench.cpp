// Test All with the records sent to the line's store: the station's overhead over the board's
// latency while each record is committed to the results folder and the sender puts it into a
// throw-away cluster's database from its thread, against the same floor as the Test All
// benchmark's (calls × 1 ms plus the waits the tests make by design). Runs with the record alone
// are interleaved with them, so that the sender's own cost shows apart.
//
//     env $(cat CLUSTER/env) korvextest_store_testall_bench [runs] [host]   # 5 runs, sim-128
//
// The store is the database PGDATABASE (or korvex) the environment's libpq settings reach; its
// schema is made first.
#include "CallCounter.h"
#include "DesignWaits.h"
#include "InstantOperator.h"

#include "app/BlurbUnit.h"
#include "app/MainUnit.h"
#include "app/Station.h"
#include "discovery/DetectUnit.h"
#include "records/ResultsRecord.h"
#include "station/NumberFormats.h"
#include "store/StoreSchema.h"
#include "store/StoreSender.h"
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

struct TRun {
    double Calls = 0;
    double WallMs = 0;
    double DesignWaitMs = 0;
};

// One Test All on a fresh station keeping its record in dir and, when conninfo is given, sending
// it to the store; nullopt (and a line on stderr) when it does not pass, its record was not saved
// or the store did not take it.
std::optional<TRun> TestAll(TCallCounter& counter, const QString& host, const QString& barcode, const QString& dir,
                            const QString& conninfo)
{
    TStationWindows windows = CreateStationWindows(counter.Drv());
    KeepResultsRecord(windows, dir, QStringLiteral("bench"));
    if (!conninfo.isEmpty())
        SendRecordsToStore(windows, dir, conninfo);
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
    run.DesignWaitMs = static_cast<double>(DesignWaits::Nanos()) / 1.0e6;
    const QString result = form->MasterResultLabel->text();
    form->DisconnectButton->click();
    if (windows.BlurbForm)
        windows.BlurbForm->hide();
    if (!windows.Record->Problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(windows.Record->Problem()));
        return std::nullopt;
    }
    // Not timed: the records still on their way go before the next run.
    if (windows.Sender && !PumpUntil([&windows] { return windows.Sender->Waiting() == 0; }, 60s)) {
        std::fprintf(stderr, "the store did not take the records within a minute\n");
        return std::nullopt;
    }
    if (result != u"PASS") {
        std::fprintf(stderr, "Test All on %s ended %s, not PASS (answered %d prompts)\n", qPrintable(host),
                     qPrintable(result), op.Answered);
        return std::nullopt;
    }
    return run;
}

double MedianOf(const std::vector<TRun>& runs, const std::function<double(const TRun&)>& figure)
{
    std::vector<double> values;
    for (const TRun& r : runs)
        values.push_back(figure(r));
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KORVEXSIM_SCAN_DELAY_MS", "0");
    qInstallMessageHandler(&QuietOffscreenWarnings);
    QApplication app(argc, argv);
    DecimalSeparator = QLatin1Char('.');

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString host = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("sim-128");
    const TSimProfile* profile = SimProfileOf(host);
    if (!profile) {
        std::fprintf(stderr, "%s is no simulated profile\n", qPrintable(host));
        return 1;
    }
    const QString barcode = QStringLiteral("4711\tBENCH0001\t%1\n").arg(QLatin1String(profile->Model));
    const QString conninfo
        = QStringLiteral("dbname=%1").arg(qEnvironmentVariable("PGDATABASE", QStringLiteral("korvex")));
    {
        TStoreConnection connection;
        TStoreFault fault = TStoreFault::None;
        QString why;
        if (!connection.Open(conninfo, fault, why) || !InitStoreSchema(connection, why, fault)) {
            std::fprintf(stderr, "no store: %s\n", qPrintable(why));
            return 1;
        }
    }
    TKorvexDrv library;
    QString error;
    if (!LoadKorvexDrv(QApplication::applicationDirPath(), library, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TCallCounter counter(library);
    QTemporaryDir recorded;
    QTemporaryDir stored;
    if (!recorded.isValid() || !stored.isValid()) {
        std::fprintf(stderr, "no temporary folder for the records\n");
        return 1;
    }

    const QString slow = host + QStringLiteral("/latency-ms:%1").arg(LatencyMs);
    // The first run pays for what the program does once (fonts, first layouts, the first
    // connection's set-up); it is not counted.
    if (!TestAll(counter, host + QStringLiteral("/latency-ms:0"), barcode, stored.path(), conninfo))
        return 1;
    std::vector<TRun> recordedRuns;
    std::vector<TRun> storedRuns;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so that a busy spell of the machine falls on both kinds.
        const std::optional<TRun> r = TestAll(counter, slow, barcode, recorded.path(), {});
        const std::optional<TRun> s = TestAll(counter, slow, barcode, stored.path(), conninfo);
        if (!r || !s)
            return 1;
        recordedRuns.push_back(*r);
        storedRuns.push_back(*s);
    }

    const auto floorOf = [](const TRun& r) { return r.Calls * LatencyMs + r.DesignWaitMs; };
    const double recordedWall = MedianOf(recordedRuns, &TRun::WallMs);
    const double storedWall = MedianOf(storedRuns, &TRun::WallMs);
    const double floor = MedianOf(storedRuns, floorOf);
    const double ratio = MedianOf(storedRuns, [&](const TRun& r) { return r.WallMs / floorOf(r); });
    std::printf("Test All on %s with the records sent to the store, %d runs each, medians:\n", qPrintable(host), runs);
    std::printf("  wall %.1f ms, floor %.1f ms; with the record alone %.1f ms (the sender's share %+.1f ms a run)\n",
                storedWall, floor, recordedWall, storedWall - recordedWall);
    std::printf("    wall/floor with the record alone %.3f (the same machine's load, for comparison)\n",
                MedianOf(recordedRuns, [&](const TRun& r) { return r.WallMs / floorOf(r); }));
    std::printf("    wall/floor with --results-db %.3f   target: at most %.2f: %s\n", ratio, OverheadTarget,
                ratio <= OverheadTarget ? "met" : "NOT met");
    return 0;
}
