// The station program as the end-to-end tests run it: its probe preloaded, which connects to
// sim-64 and presses one panel's Test, the simulator without its scan delay, the output merged.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class TProbedStation {
public:
    // Starts program with arguments, the probe (a library's path) testing panel; changes to the
    // environment on top of the probe's.
    testing::AssertionResult Start(const QString& program, const QString& probe, const QStringList& arguments,
                                   const QString& panel, const QProcessEnvironment& changes = {});
    // Waits for a line of the program's output that starts with line.
    testing::AssertionResult Says(const QByteArray& line);
    // Sends signal and waits for the program to end.
    testing::AssertionResult Ends(int signal);

    QProcess Process;
    QByteArray Output; // what the program wrote so far
};
