// Chaos run: Test All over and over on the station's run (TStationRun, no window) with a scripted
// operator, on simulated boards with random faults and a call layer that disturbs the board's answers. Fails on a crash, a hang,
// a false PASS or a value sent to the board that is not finite. Every run is drawn from the seed
// and its number, and printed before it starts, so a run that ends the process can be replayed
// with --seed S --first K --runs 1.
#include "ChaosLayer.h"
#include "ChaosPlan.h"

#include "station/NumberFormats.h"
#include "station/StationRun.h"
#include "testsupport/ScriptedOperator.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Far above a Test All at no latency: past it the operator closes the station.
constexpr auto RunDeadline = 60s;
// A station that does not wind down once closed: the watchdog ends the process.
constexpr auto WindDownBound = 60s;

// Statuses a panel may hear and still pass, each by its procedure's design.
struct TExcuse {
    size_t Entry;
    const char* Function;
};
const TExcuse Excuses[] = {
    // Outputs are on from power-up; the ramp is judged by the operator on the scope.
    {DARamp, "DAC_Enable"},
    // A raw scan that fails is a sample missed: D/A Calibrate takes up to 64 scans for the 16 good
    // samples a channel needs, and fails when it does not get them.
    {DACalibrate, "ADC_ImmediateGetScanRaw"},
    // DIO Loopback hands the user-DIO bits back as inputs after each bit; the next bit's set-up
    // writes every direction again, and the result is not judged.
    {DioLoopback, "Deb_SendReceiveDI (user-DIO release)"},
};

// Panels whose tests follow the board's profile (channel count, submuxes, differential inputs,
// DACs), which the Connect reads from the feature byte: what the Connect was told, they were told.
// The customer option rules D/A Calibrate out before it looks at the profile.
bool ReadsProfile(size_t entry, bool halvecor)
{
    static const size_t readers[] = {SEGround, SEUnipolar, SEBipolar, Differential, DARanges, DARamp, DACalibrate};
    if (entry == DACalibrate && halvecor)
        return false;
    return std::find(std::begin(readers), std::end(readers), entry) != std::end(readers);
}

// What a panel was told: while it was testing, and at the Connect when it reads the profile.
std::vector<TChaosLayer::TTold> ToldTo(const TChaosLayer& layer, size_t entry, bool halvecor)
{
    std::vector<TChaosLayer::TTold> told;
    if (const auto own = layer.Told.find(entry); own != layer.Told.end())
        told = own->second;
    if (ReadsProfile(entry, halvecor))
        told.insert(told.end(), layer.ToldAtConnect.begin(), layer.ToldAtConnect.end());
    return told;
}

bool Excused(size_t entry, const TChaosLayer::TTold& told)
{
    for (const TExcuse& e : Excuses)
        if (e.Entry == entry && told.Function == e.Function)
            return true;
    return false;
}

struct TOptions {
    int Runs = 100;
    uint64_t Seed = 0;
    double Minutes = 0; // 0: no time bound
    int First = 1;
    bool Logs = false; // every panel's log after each run, to read a replayed run
};

bool ParseOptions(int argc, char** argv, TOptions& options)
{
    options.Seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007u;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--logs") {
            options.Logs = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        char* end = nullptr;
        if (arg == "--runs")
            options.Runs = static_cast<int>(std::strtol(value, &end, 10));
        else if (arg == "--seed")
            options.Seed = std::strtoull(value, &end, 0);
        else if (arg == "--minutes")
            options.Minutes = std::strtod(value, &end);
        else if (arg == "--first")
            options.First = static_cast<int>(std::strtol(value, &end, 10));
        else
            return false;
        if (!end || *end != '\0')
            return false;
    }
    return options.Runs > 0 && options.First > 0 && options.Minutes >= 0;
}

// ---- Crashes and hangs: the process itself says which run it was in ----

char RunLine[160] = "before the first run";
std::atomic<int64_t> WatchdogDue{0}; // steady-clock milliseconds; 0: no run in progress

void SayAndDie(const char* what)
{
    const ssize_t a = write(STDOUT_FILENO, what, std::strlen(what));
    const ssize_t b = write(STDOUT_FILENO, RunLine, std::strlen(RunLine));
    const ssize_t c = write(STDOUT_FILENO, "\n", 1);
    (void)a, (void)b, (void)c;
}

void CrashHandler(int signal)
{
    SayAndDie(signal == SIGABRT ? "\nFINDING crash (abort) in " : "\nFINDING crash (signal) in ");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count();
}

void Watchdog()
{
    for (;;) {
        std::this_thread::sleep_for(1s);
        const int64_t due = WatchdogDue.load();
        if (due != 0 && NowMs() > due) {
            SayAndDie("\nFINDING hang (the station did not wind down once closed) in ");
            std::_Exit(1);
        }
    }
}

// ---- One run ----

struct TTally {
    int Runs = 0;
    int TestsRun = 0;
    int Passed = 0;
    int Failed = 0;
    std::map<std::string, int> Findings; // by kind
    std::map<std::string, int> Details;  // by kind and what (the panel and the function, say)
};

// group: what the summary counts the finding under (the text without its particular numbers).
void Finding(TTally& tally, const char* kind, const std::string& text, const std::string& group = {})
{
    ++tally.Findings[kind];
    ++tally.Details[std::string(kind) + ": " + (group.empty() ? text : group)];
    std::printf("  FINDING %s: %s\n", kind, text.c_str());
}

void RunOnce(TChaosLayer& layer, const TRunPlan& plan, bool logs, TTally& tally)
{
    TStationRun station(layer.Drv(), PanelPlan());
    TScriptedOperator op;
    op.Halvecor = plan.Halvecor;
    op.DacRanges = plan.DacRanges;
    op.ScopeAnswer = plan.ScopeAnswer;
    op.Model = plan.Model.toLatin1();
    op.Serial = QStringLiteral("CHAOS%1").arg(plan.Run).toLatin1();
    station.SetOperator(&op);
    layer.Arm(plan.Disturbances, &station.Run());
    if (!station.Connect(plan.Host.toLocal8Bit())) {
        layer.Disarm();
        Finding(tally, "setup", "no connection to " + plan.Host.toStdString());
        return;
    }

    WatchdogDue = NowMs() + std::chrono::duration_cast<std::chrono::milliseconds>(RunDeadline + WindDownBound).count();
    // Past the deadline the operator closes the station, so that a run that hangs ends.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &station, [&station, &timedOut] {
        timedOut = true;
        station.Close();
    });
    deadline.start(RunDeadline);
    station.TestAll();
    deadline.stop();
    WatchdogDue = 0;

    const QStringList& titles = station.Run().Titles();
    std::string states;
    for (size_t i = 0; i < station.TestCount(); ++i) {
        const TTestState state = station.Run().State(i);
        tally.TestsRun += state != tsUntested;
        tally.Passed += state == tsPass;
        tally.Failed += state == tsFail;
        states += state == tsPass ? 'P' : state == tsFail ? 'F' : state == tsTesting ? 'T' : '-';
    }
    std::printf("  %s calls %d readings %d\n", states.c_str(), layer.Calls(), layer.Readings());
    if (logs) {
        for (size_t i = 0; i < station.TestCount(); ++i) {
            std::printf("  == %s: %c\n", qPrintable(titles[static_cast<int>(i)]), states[i]);
            for (const QString& line : station.Run().Lines(i))
                std::printf("    %s\n", qPrintable(line));
        }
    }
    if (timedOut)
        Finding(tally, "hang", "Test All did not end within " + std::to_string(RunDeadline.count()) + " s");
    for (size_t i = 0; i < station.TestCount(); ++i) {
        if (station.Run().State(i) != tsPass)
            continue;
        const std::string title = titles[static_cast<int>(i)].toStdString();
        if (plan.MustFail.count(i))
            Finding(tally, "false PASS", title + " passed on a board whose fault it must fail");
        for (const TChaosLayer::TTold& t : ToldTo(layer, i, plan.Halvecor)) {
            if (!Excused(i, t)) {
                Finding(tally, "false PASS", title + " passed after " + t.Function + " gave " + t.What,
                        title + " passed after " + t.Function + " gave a failure");
                break;
            }
        }
    }
    for (const std::string& sent : layer.NonFiniteSent)
        Finding(tally, "non-finite sent", sent, sent.substr(0, sent.find('(')));

    if (station.Connected())
        station.Disconnect();
    layer.Disarm();
}

// The offscreen platform's remark about size hints, once per window, says nothing about the run.
QtMessageHandler QtHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    if (QtHandler)
        QtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: korvextest_chaos [--runs N] [--seed S] [--minutes M] [--first K] [--logs]\n");
        return 2;
    }
    QtHandler = qInstallMessageHandler(QuietHandler);
    QCoreApplication app(argc, argv);
    ReadRegionalSettings();
    static TKorvexDrv library;
    QString error;
    if (!LoadKorvexDrv(QCoreApplication::applicationDirPath(), library, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    TChaosLayer layer(library);
    std::signal(SIGSEGV, CrashHandler);
    std::signal(SIGABRT, CrashHandler);
    std::signal(SIGFPE, CrashHandler);
    std::signal(SIGBUS, CrashHandler);
    std::signal(SIGILL, CrashHandler);
    std::thread(Watchdog).detach();

    std::printf("chaos seed %llu, runs %d from %d%s\n", static_cast<unsigned long long>(options.Seed), options.Runs,
                options.First,
                options.Minutes > 0 ? (", at most " + std::to_string(options.Minutes) + " min").c_str() : "");
    const auto start = TClock::now();
    TTally tally;
    for (int run = options.First; run < options.First + options.Runs; ++run) {
        if (options.Minutes > 0
            && TClock::now() - start > std::chrono::duration<double, std::ratio<60>>(options.Minutes))
            break;
        const TRunPlan plan = MakeRunPlan(options.Seed, run);
        std::snprintf(RunLine, sizeof RunLine, "run %d (--seed %llu --first %d --runs 1)", run,
                      static_cast<unsigned long long>(options.Seed), run);
        std::printf("run %d: %s\n", run, plan.Text().c_str());
        std::fflush(stdout);
        RunOnce(layer, plan, options.Logs, tally);
        ++tally.Runs;
        std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    int findings = 0;
    std::printf("\nchaos seed %llu: %d runs in %.0f s, %d tests run: %d PASS, %d FAIL\n",
                static_cast<unsigned long long>(options.Seed), tally.Runs, seconds, tally.TestsRun, tally.Passed,
                tally.Failed);
    for (const auto& [kind, count] : tally.Findings) {
        std::printf("  %d %s\n", count, kind.c_str());
        findings += count;
    }
    if (findings > 0) {
        std::printf("by finding:\n");
        for (const auto& [text, count] : tally.Details)
            std::printf("  %4d  %s\n", count, text.c_str());
    }
    std::printf("%d findings\n", findings);
    return findings > 0 ? 1 : 0;
}
