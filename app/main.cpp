#include "app/CommandLine.h"
#include "app/Station.h"

int main(int argc, char** argv)
{
    const TCommandLine line = ParseCommandLine(argc, argv);
    if (!line.Run)
        return FinishCommandLine(line);
    return RunStation(argc, argv, {}, line.ResultsDir);
}
