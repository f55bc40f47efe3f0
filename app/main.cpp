/*
 * Parses the command line, then either finishes at once with its exit status or runs the station
 * with the options it gave.
 */
#include "app/CommandLine.h"
#include "app/Station.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    const TCommandLine line = ParseCommandLine(argc, argv);
    if (!line.Run)
        return FinishCommandLine(line);
    if (line.ResultsDirIsDefault) {
        // The record makes its own folder, not the state folder's parents.
        QDir().mkpath(line.ResultsDir);
        std::fprintf(stderr, "korvextest: records kept in %s until the results database takes them\n",
                     qPrintable(QDir::toNativeSeparators(line.ResultsDir)));
    }
    // The empty function is beforeShow: nothing here needs the windows before they are shown.
    return RunStation(argc, argv, {}, TStationOptions{line.ResultsDir, line.ResultsDb, line.StationName});
}
