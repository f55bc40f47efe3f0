// The station's command line, read before Qt starts: --version and --help need no display. An
// option that changes the run (a results folder, say) joins the option list in CommandLine.cpp and
// a field here that RunStation is handed.
#pragma once

#include <QString>
#include <QStringList>

struct TCommandLine {
    bool Run = true;    // false: the program prints Output and Error and ends with ExitStatus
    int ExitStatus = 0; // 0 for --version and --help, 2 for a command line it does not take
    QString Output;     // for stdout
    QString Error;      // for stderr
    QString ResultsDir; // --results DIR: where the results record goes; empty: no record, no file
    // --results-db CONNINFO: the line's store the records are sent to; empty: none.
    QString ResultsDb;
    // ResultsDir is the state folder, taken because --results-db came without --results.
    bool ResultsDirIsDefault = false;
    // --station NAME: the station's name in every record; empty: the computer's host name.
    QString StationName;
};

// Where records wait for the store when no --results folder is given: the XDG state folder
// ($XDG_STATE_HOME/korvextest/results, ~/.local/state/korvextest/results when unset).
QString DefaultResultsDir();

// arguments[0] is the program, as in argv.
TCommandLine ParseCommandLine(const QStringList& arguments);
TCommandLine ParseCommandLine(int argc, char** argv);

// The station's version, as --version prints it.
QString StationVersion();

// Prints what the command line answered and returns the exit status.
int FinishCommandLine(const TCommandLine& line);
