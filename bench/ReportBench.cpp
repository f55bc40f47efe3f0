// The engineer's command on a large results folder: the report (and the summary, and the
// measurements CSV) over 1,000 and 10,000 board sessions of synthetic records shaped like a 64-channel
// board's Test All. Each command runs as a child process, so its own peak memory is measured.
//
//     korvextest_report_bench [sessions...]     (default 1000 10000)
#include "testsupport/RecordBuilder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TChild {
    double Seconds = 0;
    double CpuSeconds = 0; // user and system: the machine's other load shows in Seconds alone
    double PeakMb = 0;
    int Status = -1;
};

// The command as a child process, its output thrown away: wall time and its own peak memory.
TChild RunChild(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    std::fflush(stdout); // the child must not print what the parent has buffered
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TChild child;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    child.Seconds = timer.nsecsElapsed() / 1e9;
    child.PeakMb = usage.ru_maxrss / 1024.0;
    child.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    child.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
}

const char* Met(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString& a : app.arguments().mid(1))
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000};
    const QString records = QCoreApplication::applicationDirPath() + QStringLiteral("/korvextest-records");
    std::printf("Reports over a results folder (synthetic 64-channel sessions, about 330 measurements each)\n");
    double perSession[2] = {0, 0};
    for (int n : sizes) {
        QTemporaryDir temp;
        const qint64 bytes = WriteTestAllFolder(temp.path() + QStringLiteral("/results"), n, QStringLiteral("RPT"));
        const QString dir = temp.path() + QStringLiteral("/results");
        const TChild report = RunChild(
            records, {QStringLiteral("report"), dir, QStringLiteral("--out"), temp.path() + QStringLiteral("/site")});
        const TChild summary = RunChild(records, {dir});
        const TChild csv = RunChild(records, {QStringLiteral("measurements"), dir, QStringLiteral("--csv")});
        const qint64 index = QFileInfo(temp.path() + QStringLiteral("/site/index.html")).size();
        std::printf("\n%d sessions (%.0f MB of records):\n", n, bytes / 1e6);
        std::printf("  report:       %6.2f s (cpu %6.2f s), peak %6.1f MB, index.html %.1f MB (exit %d)\n",
                    report.Seconds, report.CpuSeconds, report.PeakMb, index / 1e6, report.Status);
        std::printf("  summary:      %6.2f s (cpu %6.2f s), peak %6.1f MB (exit %d)\n", summary.Seconds,
                    summary.CpuSeconds, summary.PeakMb, summary.Status);
        std::printf("  measurements: %6.2f s (cpu %6.2f s), peak %6.1f MB (exit %d)\n", csv.Seconds, csv.CpuSeconds,
                    csv.PeakMb, csv.Status);
        if (n == 10000) {
            std::printf("  target: report at most 30 s: %s\n", Met(report.Seconds <= 30));
            std::printf("  target: report at most 500 MB: %s\n", Met(report.PeakMb <= 500));
            std::printf("  target: summary at most 5 s: %s\n", Met(summary.Seconds <= 5));
        }
        perSession[n == 10000 ? 1 : 0] = report.Seconds / n;
    }
    if (perSession[0] > 0 && perSession[1] > 0)
        std::printf("\nReport time per session, 10,000 against 1,000: %.2f (1.00 is linear)\n",
                    perSession[1] / perSession[0]);
    return 0;
}
