// The monkey run: the real station, each run in a child process of this program, on the simulated
// board library, played by a random person (TMonkey) who closes it at a random moment. Seeded and
// bounded; outside the test suite. Findings: two panels testing at once, a child that does
// not exit within the bound after the close (a hang: killed), a crash or a nonzero exit status.
//
//   korvextest_monkey [--runs N] [--seed S] [--exit-bound-ms M] [--run-bound-ms M] [--verbose]
//   korvextest_monkey --replay SEED    one run of that child seed, everything it printed shown
//   korvextest_monkey --child SEED     the station itself under the monkey (what a run starts)
#include "Monkey.h"

#include "app/MainUnit.h"
#include "app/Station.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The mixer turns neighbouring inputs into unrelated seeds. Its additions, odd multiplications and
// xor-shifts can each be undone in 64 bits, so two different inputs cannot give the same child
// seed.
uint64_t SplitMix64(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Base 0 lets the prefix choose: 0x1a is 26, 26 is 26, and a leading zero means octal, so 010 is
// 8. Text without digits gives 0, and a value past 64 bits gives the largest one.
uint64_t ParseSeed(const char* text)
{
    return std::strtoull(text, nullptr, 0);
}

int Child(int argc, char** argv, uint64_t seed)
{
    // Parent and child both work the plan out from the seed, so the seed alone has to cross the
    // command line.
    const TMonkeyPlan plan = PlanFor(seed);
    // Before the library loads and its scan thread reads them.
    qputenv("KORVEXSIM_SCAN_DELAY_MS", QByteArray::number(plan.ScanDelayMs));
    qputenv("KORVEXSIM_SCAN_EXTRA", plan.ExtraHosts.join(u';').toLatin1());
    // Qt reads this variable when the GUI application is constructed, so it has to be set before
    // RunStation. A platform already chosen outside is kept, which lets a run be watched on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The lambda borrows plan from this frame, so it must run before RunStation returns; TMonkey
    // keeps its own copy in FPlan.
    const int status = RunStation(argc, argv, [seed, &plan](TStationWindows& windows) {
        new TMonkey(windows, seed, plan); // owned by the main window
    });
    // The parent shows this line when verbose but does not parse it: it judges the run by the
    // process's own exit status.
    std::printf("exit status=%d\n", status);
    std::fflush(stdout);
    return status;
}

struct TOptions {
    int Runs = 20;
    uint64_t Seed = 1;
    std::vector<uint64_t> Replay; // child seeds given as they stand
    int ExitBoundMs = 10000;      // from the close to the child's exit
    int RunBoundMs = 120000;      // from the start to the close
    bool Verbose = false;
};

// The defaults describe a child whose close line was never seen: the flags stay false and Close
// empty. ExitAfterCloseMs also stays -1 for a child that had to be killed, so a negative value
// means there is no exit time to count.
struct TRunResult {
    QStringList Findings;
    QString Tally;
    QString Close;
    qint64 ExitAfterCloseMs = -1;
    bool ClosedBusy = false;
    bool ClosedInTest = false;
    bool ClosedInMonitor = false;
    bool ClosedWithModal = false;
    int Actions = 0;
    QByteArray ErrorTail;
};

// Picks one value out of an event line of key=value words. The key is searched with a space before
// it and '=' after it, so it cannot match the tail of a longer key, and the first word of a line
// is never found. Quotes let a value hold spaces: from "close testing='A B' modal=none", testing
// gives A B. An absent key gives an empty string.
QString Field(const QString& line, const QString& key)
{
    const int at = line.indexOf(u' ' + key + u'=');
    if (at < 0)
        return {};
    // The 2 skips the leading space and the '='.
    const int from = at + key.size() + 2;
    if (line.mid(from, 1) == u"'")
        return line.mid(from + 1, line.indexOf(u'\'', from + 1) - from - 1);
    // The last field has no space after it; the length -1 then takes the rest of the line.
    const int end = line.indexOf(u' ', from);
    return line.mid(from, end < 0 ? -1 : end - from);
}

TRunResult RunChild(uint64_t seed, const TOptions& options)
{
    TRunResult result;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Leaks are not what the monkey looks for (the test suite runs the same way).
    if (!env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess child;
    child.setProcessEnvironment(env);
    // The 0x prefix matters: the seed is padded to 16 digits, and without the prefix ParseSeed
    // would take the leading zeros for octal. Seed 26 goes over as 0x000000000000001a.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("0x%1").arg(seed, 16, 16, QLatin1Char('0'))});
    if (!child.waitForStarted(10000)) {
        result.Findings << QStringLiteral("the child did not start");
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    // Both a time and a state: while it is -1 the run bound applies, afterwards the exit bound.
    qint64 closedAt = -1;
    bool killed = false;
    QByteArray errors;
    // Takes complete lines only; a half-received one stays in the buffer for the next call. The
    // close is timed when the parent reads it, so the exit time carries an error of about one
    // polling step.
    auto readLines = [&] {
        while (child.canReadLine()) {
            const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
            if (options.Verbose)
                std::printf("    | %s\n", line.toLocal8Bit().constData());
            if (line.startsWith(u"nested")) {
                result.Findings << QStringLiteral("more than one panel testing: ") + line;
            } else if (line.startsWith(u"tally")) {
                // Drops "tally" and the space after it, leaving the name=count pairs that main
                // adds up.
                result.Tally = line.mid(6);
            } else if (line.startsWith(u"close")) {
                closedAt = clock.elapsed();
                result.Close = line;
                result.Actions = Field(line, QStringLiteral("actions")).toInt();
                result.ClosedBusy = Field(line, QStringLiteral("running")) == u"1";
                // Testing and modal are compared with "none", so the close line must carry both
                // fields: an absent one reads as empty and would count as set.
                result.ClosedInTest = Field(line, QStringLiteral("testing")) != u"none";
                result.ClosedInMonitor = Field(line, QStringLiteral("monitor")) == u"1";
                result.ClosedWithModal = Field(line, QStringLiteral("modal")) != u"none";
            }
        }
    };
    for (;;) {
        // No event loop runs in the parent, so this wait is also what moves the child's output
        // into the buffers. Its 20 ms limit sets how often the bounds are checked.
        const bool finished = child.waitForFinished(20);
        errors += child.readAllStandardError();
        readLines();
        if (finished)
            break;
        // The two bounds follow one another and do not overlap. With the defaults, a child that
        // closes at 115000 ms still has until 125000 ms to exit.
        if (closedAt < 0 && clock.elapsed() > options.RunBoundMs) {
            result.Findings << QStringLiteral("no close within %1 ms: the monkey stalled (the window stopped "
                                              "processing events?)")
                                   .arg(options.RunBoundMs);
            killed = true;
        } else if (closedAt >= 0 && clock.elapsed() - closedAt > options.ExitBoundMs) {
            result.Findings << QStringLiteral("hang: still running %1 ms after the close").arg(options.ExitBoundMs);
            killed = true;
        }
        if (killed) {
            child.kill();
            // Waits for the killed process to be gone, so that its last output can still be
            // collected below.
            child.waitForFinished(5000);
            break;
        }
    }
    errors += child.readAllStandardError();
    readLines();
    // A killed child did not exit by itself, so its time must stay out of the median and maximum.
    if (closedAt >= 0 && !killed)
        result.ExitAfterCloseMs = clock.elapsed() - closedAt;
    // A killed child also ends as CrashExit, and its hang or stall is already a finding. For the
    // others the crash is tested first, because the exit code means nothing after one.
    if (!killed) {
        if (child.exitStatus() == QProcess::CrashExit)
            result.Findings << QStringLiteral("crash (killed by a signal)");
        else if (child.exitCode() != 0)
            result.Findings << QStringLiteral("exit status %1").arg(child.exitCode());
        else if (closedAt < 0)
            result.Findings << QStringLiteral("the station ended before the monkey closed it");
    }
    // The end of what the child wrote to stderr: a sanitizer's report, Qt's warnings.
    result.ErrorTail = errors.right(3000);
    return result;
}

// Later options override earlier ones, except --replay, which adds a seed each time. Numbers are
// raised to a minimum: "--runs 0" or "--runs x" gives one run.
bool ParseOptions(int argc, char** argv, TOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value fails its test and falls through to the error branch, so
        // argv is not read past its end.
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            options.Runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed" && hasValue)
            options.Seed = ParseSeed(argv[++i]);
        else if (arg == "--replay" && hasValue)
            options.Replay.push_back(ParseSeed(argv[++i]));
        else if (arg == "--exit-bound-ms" && hasValue)
            options.ExitBoundMs = std::max(100, std::atoi(argv[++i]));
        else if (arg == "--run-bound-ms" && hasValue)
            options.RunBoundMs = std::max(1000, std::atoi(argv[++i]));
        else if (arg == "--verbose")
            options.Verbose = true;
        else {
            std::fprintf(stderr, "unknown or incomplete option %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

// A test outranks a mere run, while monitor, modal window and question are appended independently.
// With running=1, testing=none and monitor=1 the text is "while a run went on with no panel
// testing, monitor running".
QString Describe(const TRunResult& r)
{
    if (r.Close.isEmpty())
        return QStringLiteral("no close");
    QString where = QStringLiteral("idle");
    if (r.ClosedInTest)
        where = QStringLiteral("during test '%1'").arg(Field(r.Close, QStringLiteral("testing")));
    else if (r.ClosedBusy)
        where = QStringLiteral("while a run went on with no panel testing");
    if (r.ClosedInMonitor)
        where += QStringLiteral(", monitor running");
    if (r.ClosedWithModal)
        where += QStringLiteral(", %1 open").arg(Field(r.Close, QStringLiteral("modal")));
    if (Field(r.Close, QStringLiteral("ask")) == u"1")
        where += QStringLiteral(", scope question open");
    return QStringLiteral("closed after %1 actions %2").arg(r.Actions).arg(where);
}

} // namespace

int main(int argc, char** argv)
{
    // Branches off before the QCoreApplication below, because a process can hold one application
    // object and the station's windows need a GUI one. A --child without a seed falls through and
    // is refused as an option.
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv, ParseSeed(argv[2]));

    QCoreApplication app(argc, argv);
    TOptions options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    // Replay seeds are used unmixed, since the seeds printed for a run are already mixed; --runs
    // and --seed then have no effect.
    std::vector<uint64_t> seeds = options.Replay;
    // Neighbouring base seeds share runs: run 1 of seed 1 is run 0 of seed 2.
    if (seeds.empty())
        for (int i = 0; i < options.Runs; ++i)
            seeds.push_back(SplitMix64(options.Seed + static_cast<uint64_t>(i)));
    if (!options.Replay.empty())
        options.Verbose = true;

    if (options.Replay.empty())
        std::printf("monkey: %zu runs from seed %llu (exit bound %d ms)\n", seeds.size(),
                    static_cast<unsigned long long>(options.Seed), options.ExitBoundMs);
    else
        std::printf("monkey: replaying %zu child seeds (exit bound %d ms); timing may steer a replay off the "
                    "original\n",
                    seeds.size(), options.ExitBoundMs);
    QElapsedTimer wall;
    wall.start();
    int findings = 0;
    int failedRuns = 0;
    long long actions = 0;
    int inTest = 0, betweenTests = 0, inMonitor = 0, withModal = 0;
    std::vector<qint64> exitMs;
    std::map<QString, int> totals;
    for (size_t i = 0; i < seeds.size(); ++i) {
        const uint64_t seed = seeds[i];
        const TMonkeyPlan plan = PlanFor(seed);
        std::printf("run %zu seed 0x%016llx: scan %u ms, tick %d ms, extra [%s]\n", i,
                    static_cast<unsigned long long>(seed), plan.ScanDelayMs, plan.TickMs,
                    plan.ExtraHosts.join(QStringLiteral(" ")).toLocal8Bit().constData());
        // Puts the seed out before a run that may take minutes, so it is known even if the parent
        // is interrupted.
        std::fflush(stdout);
        const TRunResult r = RunChild(seed, options);
        // The constData pointers reach into temporaries, which live until the whole printf
        // statement ends.
        std::printf("  %s; exit %s\n  did: %s\n", Describe(r).toLocal8Bit().constData(),
                    r.ExitAfterCloseMs >= 0
                        ? QStringLiteral("%1 ms after the close").arg(r.ExitAfterCloseMs).toLocal8Bit().constData()
                        : "-",
                    r.Tally.toLocal8Bit().constData());
        for (const QString& f : r.Findings)
            std::printf("  FINDING (seed 0x%016llx): %s\n", static_cast<unsigned long long>(seed),
                        f.toLocal8Bit().constData());
        if ((!r.Findings.isEmpty() || options.Verbose) && !r.ErrorTail.isEmpty())
            std::printf("  its stderr ends:\n%s\n", r.ErrorTail.constData());
        std::fflush(stdout);
        findings += static_cast<int>(r.Findings.size());
        // Counts runs, not findings: one child can report several nested lines.
        failedRuns += r.Findings.isEmpty() ? 0 : 1;
        actions += r.Actions;
        inTest += r.ClosedInTest;
        betweenTests += r.ClosedBusy && !r.ClosedInTest;
        inMonitor += r.ClosedInMonitor;
        withModal += r.ClosedWithModal;
        if (r.ExitAfterCloseMs >= 0)
            exitMs.push_back(r.ExitAfterCloseMs);
        // For "a=3 b=1" this adds 3 to a and 1 to b; a count that is not a number adds 0.
        for (const QString& pair : r.Tally.split(u' ', Qt::SkipEmptyParts))
            totals[pair.section(u'=', 0, 0)] += pair.section(u'=', 1).toInt();
    }
    std::sort(exitMs.begin(), exitMs.end());
    QStringList totalText;
    for (const auto& [name, count] : totals)
        totalText << QStringLiteral("%1 %2").arg(name).arg(count);
    std::printf("\nsummary: %zu runs in %.1f s, %lld actions (%s)\n", seeds.size(), wall.elapsed() / 1000.0, actions,
                totalText.join(QStringLiteral(", ")).toLocal8Bit().constData());
    std::printf(
        "  closed during a test %d, in a run with no panel testing %d, with the monitor running %d, with a modal "
        "dialog open %d\n",
        inTest, betweenTests, inMonitor, withModal);
    // Without an exit time there is no median or maximum to index. For an even number of runs the
    // median is the upper middle one: of four, the third.
    if (!exitMs.empty())
        std::printf("  exit after the close: median %lld ms, max %lld ms\n",
                    static_cast<long long>(exitMs[exitMs.size() / 2]), static_cast<long long>(exitMs.back()));
    std::printf("  %d findings in %d runs\n", findings, failedRuns);
    // Status 1 means findings, while 2 is kept for bad options, so a script can tell them apart.
    return findings > 0 ? 1 : 0;
}
