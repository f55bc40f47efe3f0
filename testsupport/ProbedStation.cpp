/*
 * Runs the station program as a child process with a probe library preloaded and follows it
 * through its text output. Start() must succeed first; Says() then gathers output into Output
 * until a wanted line appears, and Ends() signals the process and waits for it.
 */
#include "ProbedStation.h"

#include <csignal>
#include <sys/types.h>

testing::AssertionResult TProbedStation::Start(const QString& program, const QString& probe,
                                               const QStringList& arguments, const QString& panel,
                                               const QProcessEnvironment& changes)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), probe);
    env.insert(QStringLiteral("KORVEX_PROBE_HOST"), QStringLiteral("sim-64"));
    env.insert(QStringLiteral("KORVEX_PROBE_TEST"), panel);
    env.insert(QStringLiteral("KORVEXSIM_SCAN_DELAY_MS"), QStringLiteral("0"));
    // A sanitized build's probe comes before the sanitizer's runtime in the load order.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0:detect_leaks=0"));
    // Applied last, so a caller's value replaces any default set above.
    for (const QString& name : changes.keys())
        env.insert(name, changes.value(name));
    Process.setProcessEnvironment(env);
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(program, arguments);
    if (!Process.waitForStarted(10000))
        return testing::AssertionFailure() << "not started: " << Process.errorString().toStdString();
    return testing::AssertionSuccess();
}

testing::AssertionResult TProbedStation::Says(const QByteArray& line)
{
    // Matches only at the start of a line. Output is never trimmed, so a line that arrived during
    // an earlier call is found at once, and the order of lines is not checked.
    while (!Output.contains("\n" + line) && !Output.startsWith(line)) {
        // The minute applies to each wait for new output, not to the whole call.
        if (!Process.waitForReadyRead(60000))
            return testing::AssertionFailure() << "no \"" << line.toStdString() << "\" in:\n" << Output.toStdString();
        Output += Process.readAll();
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult TProbedStation::Ends(int signal)
{
    if (kill(pid_t(Process.processId()), signal) != 0)
        return testing::AssertionFailure() << "cannot signal the station";
    // Only the ending is checked here; the exit code and status stay readable in Process.
    if (!Process.waitForFinished(60000))
        return testing::AssertionFailure() << "the station did not end";
    return testing::AssertionSuccess();
}
