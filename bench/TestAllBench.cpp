// Test All benchmark: the station's own overhead over the board's latency, and its calls per
// second with none.
//
// The station's run (TStationRun, no window) with the station's test plan, on the simulated board
// library loaded as the station loads it, through a layer that counts and times the calls; a
// scripted operator who answers each question at once. A run connects to the host and runs Test
// All, as the window's Connect and Test All do.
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
//
// Built a second time as korvextest_store_testall_bench (KORVEX_TESTALL_STORE): the records are
// also sent to the line's store, the database PGDATABASE (or korvex) that the environment's libpq
// settings reach (its schema is made first), from the sender's own thread as --results-db does;
// runs with the record alone are interleaved with them, so that the sender's own cost shows apart.
//
//     env $(cat CLUSTER/env) korvextest_store_testall_bench [runs] [host]
#include "CallCounter.h"
#include "DesignWaits.h"

#include "app/PanelTable.h"
#include "records/RecordDocument.h"
#include "records/ResultsRecord.h"
#include "station/NumberFormats.h"
#include "station/StationRun.h"
#include "store/StoreSchema.h"
#include "store/StoreSender.h"
#include "testsupport/PumpUntil.h"
#include "testsupport/ScriptedOperator.h"
#include "testsupport/SimProfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr bool SendToStore = KORVEX_TESTALL_STORE;
constexpr uint32_t LatencyMs = 1;
constexpr double OverheadTarget = 1.10;
constexpr double BusyMachineSlack = 1.03;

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

// Where a run's record goes: none (empty dir), a folder, or a folder and the line's store.
struct TKeep {
    QString Dir;
    QString Conninfo;
};

// One Test All on a fresh station, keeping its results record (and sending it to the store) as
// keep says; nullopt (and a line on stderr) when it does not run or does not pass, its record was
// not saved or the store did not take it, as a failing run's time says nothing of the station's
// speed.
std::optional<TRun> TestAll(TCallCounter& counter, const QString& host, const TSimProfile& profile,
                            const TKeep& keep = {})
{
    // Declared in this order so that they go in reverse: the sender, the record, then the station.
    TStationRun station(counter.Drv(), PanelPlan());
    TScriptedOperator op;
    op.Model = QByteArray(profile.Model);
    op.Serial = "BENCH0001";
    station.SetOperator(&op);
    std::unique_ptr<TResultsRecord> record;
    if (!keep.Dir.isEmpty()) {
        record = std::make_unique<TResultsRecord>(station.Run(), keep.Dir,
                                                  SystemStationFacts(QStringLiteral("korvextest"),
                                                                     QStringLiteral(KORVEXTEST_VERSION),
                                                                     QStringLiteral("bench")));
        record->CheckFolder();
    }
    std::unique_ptr<TStoreSender> sender;
    if (record && !keep.Conninfo.isEmpty()) {
        sender = std::make_unique<TStoreSender>(QDir::cleanPath(QDir(keep.Dir).absolutePath()), keep.Conninfo);
        QObject::connect(record.get(), &TResultsRecord::Written, sender.get(), &TStoreSender::RecordWritten);
        QObject::connect(sender.get(), &TStoreSender::ReasonLine, sender.get(),
                         [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    }
    TTestState overall = tsUntested;
    QObject::connect(&station, &TStationRun::OverallShown, &station, [&overall](TTestState s) { overall = s; });
    if (!station.Connect(host.toLocal8Bit())) {
        std::fprintf(stderr, "no connection to %s\n", qPrintable(host));
        return std::nullopt;
    }

    counter.Reset();
    DesignWaits::Arm();
    const TClock::time_point start = TClock::now();
    station.TestAll(); // returns when the last test has ended
    const TClock::duration wall = TClock::now() - start;
    DesignWaits::Disarm();

    TRun run;
    run.Calls = static_cast<double>(counter.Calls());
    run.WallMs = std::chrono::duration<double, std::milli>(wall).count();
    run.LibraryMs = Millis(counter.LibraryNanos());
    run.DesignWaitMs = Millis(DesignWaits::Nanos());
    station.Disconnect();
    if (record && !record->Problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(record->Problem()));
        return std::nullopt;
    }
    // Not timed: the records still on their way go before the next run.
    if (sender && !PumpUntil([&sender] { return sender->Waiting() == 0; }, 60s)) {
        std::fprintf(stderr, "the store did not take the records within a minute\n");
        return std::nullopt;
    }
    if (overall != tsPass) {
        std::fprintf(stderr, "Test All on %s ended %s, not PASS (asked %d questions, %d notes, %d scans)\n",
                     qPrintable(host), overall == tsFail ? "FAIL" : "without a verdict", op.Questions, op.Informs,
                     op.Scans);
        return std::nullopt;
    }
    return run;
}

// runs of each kind, interleaved so that a busy spell of the machine falls on every kind; empty
// when any run fails.
std::vector<std::vector<TRun>> Interleaved(int runs, const std::vector<std::function<std::optional<TRun>()>>& kinds)
{
    std::vector<std::vector<TRun>> done(kinds.size());
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            const std::optional<TRun> run = kinds[k]();
            if (!run)
                return {};
            done[k].push_back(*run);
        }
    }
    return done;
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

double FloorOf(const TRun& r)
{
    return r.Calls * LatencyMs + r.DesignWaitMs;
}

double RatioOf(const TRun& r)
{
    return r.WallMs / FloorOf(r);
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// The store's database, its schema made; empty (and a line on stderr) when it cannot be reached.
QString OpenStore()
{
    const QString conninfo
        = QStringLiteral("dbname=%1").arg(qEnvironmentVariable("PGDATABASE", QStringLiteral("korvex")));
    TStoreConnection connection;
    TStoreFault fault = TStoreFault::None;
    QString why;
    if (!connection.Open(conninfo, fault, why) || !InitStoreSchema(connection, why, fault)) {
        std::fprintf(stderr, "no store: %s\n", qPrintable(why));
        return {};
    }
    return conninfo;
}

// The overhead with and without the record, and the rate with no latency.
void PrintOverhead(const QString& host, int runs, const std::vector<TRun>& slowRuns,
                   const std::vector<TRun>& recordedRuns, const std::vector<TRun>& fastRuns)
{
    const double calls = MedianOf(slowRuns, &TRun::Calls);
    const double wall = MedianOf(slowRuns, &TRun::WallMs);
    const double waits = MedianOf(slowRuns, &TRun::DesignWaitMs);
    const double floor = MedianOf(slowRuns, FloorOf);
    const double ratio = MedianOf(slowRuns, RatioOf);
    const double perCall = MedianOf(slowRuns, [](const TRun& r) { return r.LibraryMs / r.Calls; });
    const double own = MedianOf(slowRuns, [](const TRun& r) { return r.WallMs - r.LibraryMs - r.DesignWaitMs; });
    // The overhead over what the library really took: the figure a busy machine moves least.
    const double measured = MedianOf(slowRuns, [](const TRun& r) { return r.WallMs / (r.LibraryMs + r.DesignWaitMs); });

    std::printf("Test All on %s, %d runs each, medians (no window, operator answering at once):\n", qPrintable(host),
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
    const double recordedRatio = MedianOf(recordedRuns, RatioOf);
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
}

// The sender's share against the record alone.
void PrintStored(const QString& host, int runs, const std::vector<TRun>& recordedRuns,
                 const std::vector<TRun>& storedRuns)
{
    const double recordedWall = MedianOf(recordedRuns, &TRun::WallMs);
    const double storedWall = MedianOf(storedRuns, &TRun::WallMs);
    const double ratio = MedianOf(storedRuns, RatioOf);
    std::printf("Test All on %s with the records sent to the store, %d runs each, medians:\n", qPrintable(host), runs);
    std::printf("  wall %.1f ms, floor %.1f ms; with the record alone %.1f ms (the sender's share %+.1f ms a run)\n",
                storedWall, MedianOf(storedRuns, FloorOf), recordedWall, storedWall - recordedWall);
    std::printf("    wall/floor with the record alone %.3f (the same machine's load, for comparison)\n",
                MedianOf(recordedRuns, RatioOf));
    std::printf("    wall/floor with --results-db %.3f   target: at most %.2f: %s\n", ratio, OverheadTarget,
                Verdict(ratio <= OverheadTarget));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DecimalSeparator = QLatin1Char('.');

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString host = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("sim-128");
    const TSimProfile* profile = SimProfileOf(host);
    if (!profile) {
        std::fprintf(stderr, "%s is no simulated profile\n", qPrintable(host));
        return 1;
    }
    const QString conninfo = SendToStore ? OpenStore() : QString();
    if (SendToStore && conninfo.isEmpty())
        return 1;
    TKorvexDrv library;
    QString error;
    if (!LoadKorvexDrv(QCoreApplication::applicationDirPath(), library, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TCallCounter counter(library);
    QTemporaryDir recorded;
    QTemporaryDir stored;
    if (!recorded.isValid() || !stored.isValid()) {
        std::fprintf(stderr, "no temporary folder for the records: %s\n", qPrintable(recorded.errorString()));
        return 1;
    }

    const QString slow = host + QStringLiteral("/latency-ms:%1").arg(LatencyMs);
    const QString fast = host + QStringLiteral("/latency-ms:0");
    const TKeep keepRecord{recorded.path(), {}};
    const TKeep keepStored{stored.path(), conninfo};
    // The first run pays for what the program does once (first allocations, the first
    // connection's set-up); it is not counted.
    if (!TestAll(counter, fast, *profile, SendToStore ? keepStored : TKeep{}))
        return 1;
    using TKind = std::function<std::optional<TRun>()>;
    const TKind plain = [&] { return TestAll(counter, slow, *profile); };
    const TKind withRecord = [&] { return TestAll(counter, slow, *profile, keepRecord); };
    const TKind withStore = [&] { return TestAll(counter, slow, *profile, keepStored); };
    const TKind noLatency = [&] { return TestAll(counter, fast, *profile); };
    const std::vector<std::vector<TRun>> kinds
        = SendToStore ? Interleaved(runs, {withRecord, withStore}) : Interleaved(runs, {plain, withRecord, noLatency});
    if (kinds.empty())
        return 1;
    if (SendToStore)
        PrintStored(host, runs, kinds[0], kinds[1]);
    else
        PrintOverhead(host, runs, kinds[0], kinds[1], kinds[2]);
    return 0;
}
