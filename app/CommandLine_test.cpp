#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TLineCase {
    const char* Name;
    QStringList Arguments; // after the program
    bool Run;
    int ExitStatus;
    QStringList OutputHas; // every one in stdout; none: stdout empty
    QString ErrorStarts;   // stderr's start; empty: stderr empty
    QString ResultsDir = {};
    QString ResultsDb = {};
    QString StationName = {};
    bool ResultsDirIsDefault = false;
};

void PrintTo(const TLineCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The state folder the table's cases see, whatever the environment of the run.
const QString StateHome = QStringLiteral("/var/lib/operator-state");

// Sets an environment variable (or unsets it: null) for the test's life.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const char* value) : FName(name), FWasSet(qEnvironmentVariableIsSet(name))
    {
        FOld = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~TEnvironmentVariable()
    {
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* FName;
    bool FWasSet;
    QByteArray FOld;
};

class CommandLine : public testing::TestWithParam<TLineCase> {
protected:
    TEnvironmentVariable FState{"XDG_STATE_HOME", "/var/lib/operator-state"};
};

TEST_P(CommandLine, AnswersOrRunsTheStation)
{
    const TLineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("/usr/bin/korvextest")} + c.Arguments);
    EXPECT_EQ(line.Run, c.Run);
    EXPECT_EQ(line.ExitStatus, c.ExitStatus);
    EXPECT_EQ(line.ResultsDir, c.ResultsDir);
    EXPECT_EQ(line.ResultsDb, c.ResultsDb);
    EXPECT_EQ(line.StationName, c.StationName);
    EXPECT_EQ(line.ResultsDirIsDefault, c.ResultsDirIsDefault);
    EXPECT_EQ(line.Output.isEmpty(), c.OutputHas.isEmpty()) << line.Output.toStdString();
    for (const QString& text : c.OutputHas)
        EXPECT_TRUE(line.Output.contains(text)) << "lacks «" << text.toStdString() << "»:\n"
                                                << line.Output.toStdString();
    if (c.ErrorStarts.isEmpty()) {
        EXPECT_TRUE(line.Error.isEmpty()) << line.Error.toStdString();
    } else {
        EXPECT_TRUE(line.Error.startsWith(c.ErrorStarts)) << line.Error.toStdString();
        EXPECT_TRUE(line.Error.endsWith(QStringLiteral("Try 'korvextest --help' for the options it takes.\n")))
            << line.Error.toStdString();
    }
}

const QString Version = QStringLiteral("korvextest " KORVEXTEST_VERSION "\n");
const QStringList Help{QStringLiteral("Usage: korvextest [options]\n"),
                       QStringLiteral("  -h, --help     "),
                       QStringLiteral("  -v, --version  "),
                       QStringLiteral("  --results DIR          Record each board session's results in DIR"),
                       QStringLiteral("  --results-db CONNINFO  Send each record on to the line's database"),
                       QStringLiteral("  --station NAME         The station's name in every record"),
                       QStringLiteral("~/.local/state/korvextest/results"),
                       QStringLiteral("KORVEXDRV_LIBRARY")};
const QString StateResults = StateHome + QStringLiteral("/korvextest/results");
const QString Conninfo = QStringLiteral("host=store.line3 dbname=korvex user=station");

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    testing::Values(
        TLineCase{"NoneRunsTheStation", {}, true, 0, {}, {}},
        TLineCase{"Version", {QStringLiteral("--version")}, false, 0, {Version}, {}},
        TLineCase{"VersionShort", {QStringLiteral("-v")}, false, 0, {Version}, {}},
        TLineCase{"Help", {QStringLiteral("--help")}, false, 0, Help, {}},
        TLineCase{"HelpShort", {QStringLiteral("-h")}, false, 0, Help, {}},
        TLineCase{"UnknownOptionAsTyped",
                  {QStringLiteral("--frobnicate")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Unknown option '--frobnicate'.\n")},
        TLineCase{"UnknownSingleDashOptionAsTyped",
                  {QStringLiteral("-frobnicate=3")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Unknown option '-frobnicate'.\n")},
        // Qt's own options are QApplication's to take, with the word after them where they take one.
        TLineCase{"QtOptionWithItsValue", {QStringLiteral("-platform"), QStringLiteral("offscreen")}, true, 0, {}, {}},
        TLineCase{"QtOptionsAmongOurs",
                  {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--results"),
                   QStringLiteral("records"), QStringLiteral("-geometry"), QStringLiteral("800x600+0+0"),
                   QStringLiteral("--qwindowgeometry=640x480"), QStringLiteral("-reverse"), QStringLiteral("-display"),
                   QStringLiteral(":1")},
                  true,
                  0,
                  {},
                  {},
                  QStringLiteral("records")},
        TLineCase{"QtFlagTakesNoValue",
                  {QStringLiteral("-reverse"), QStringLiteral("sim-64")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Unexpected argument 'sim-64'.\n")},
        TLineCase{"ValueGivenToAFlag",
                  {QStringLiteral("--version=2")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Unexpected value after '--version'.\n")},
        TLineCase{"Results",
                  {QStringLiteral("--results"), QStringLiteral("/srv/line 3/records")},
                  true,
                  0,
                  {},
                  {},
                  QStringLiteral("/srv/line 3/records")},
        TLineCase{"ResultsJoined", {QStringLiteral("--results=records")}, true, 0, {}, {}, QStringLiteral("records")},
        TLineCase{"ResultsWithoutFolder",
                  {QStringLiteral("--results")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Missing value after '--results'.\n")},
        TLineCase{"ResultsEmptyFolder",
                  {QStringLiteral("--results=")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Missing folder after '--results'.\n")},
        TLineCase{"ResultsTwice",
                  {QStringLiteral("--results"), QStringLiteral("a"), QStringLiteral("--results=b")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: '--results' given more than once.\n")},
        TLineCase{"ResultsFolderLooksLikeAnOption",
                  {QStringLiteral("--results"), QStringLiteral("--version")},
                  true,
                  0,
                  {},
                  {},
                  QStringLiteral("--version")},
        TLineCase{"ResultsDbKeepsTheGivenFolder",
                  {QStringLiteral("--results-db"), Conninfo, QStringLiteral("--results"), QStringLiteral("records")},
                  true,
                  0,
                  {},
                  {},
                  QStringLiteral("records"),
                  Conninfo},
        TLineCase{"ResultsDbWithoutFolderTakesTheStateFolder",
                  {QStringLiteral("--results-db=postgresql://station@store.line3/korvex")},
                  true,
                  0,
                  {},
                  {},
                  StateResults,
                  QStringLiteral("postgresql://station@store.line3/korvex"),
                  {},
                  true},
        TLineCase{"ResultsDbWithAPasswordInTheString",
                  {QStringLiteral("--results-db"), Conninfo + QStringLiteral(" password=secret")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: '--results-db': the connection string holds a password: ")},
        TLineCase{"ResultsDbWithAPasswordInTheUri",
                  {QStringLiteral("--results-db=postgresql://station:secret@store.line3/korvex")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: '--results-db': the connection string holds a password: ")},
        TLineCase{"ResultsDbNotAConnectionString",
                  {QStringLiteral("--results-db"), QStringLiteral("store.line3")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: '--results-db': not a connection string or URI: ")},
        TLineCase{"ResultsDbEmpty",
                  {QStringLiteral("--results-db=")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Missing connection string after '--results-db'.\n")},
        TLineCase{"ResultsDbTwice",
                  {QStringLiteral("--results-db"), Conninfo, QStringLiteral("--results-db"), Conninfo},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: '--results-db' given more than once.\n")},
        TLineCase{"Station",
                  {QStringLiteral("--station"), QStringLiteral("line3-bench2"), QStringLiteral("--results=records")},
                  true,
                  0,
                  {},
                  {},
                  QStringLiteral("records"),
                  {},
                  QStringLiteral("line3-bench2")},
        TLineCase{"StationEmpty",
                  {QStringLiteral("--station= ")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Missing name after '--station'.\n")},
        TLineCase{"StationTwice",
                  {QStringLiteral("--station=a"), QStringLiteral("--station=b")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: '--station' given more than once.\n")},
        TLineCase{"Argument",
                  {QStringLiteral("sim-64")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Unexpected argument 'sim-64'.\n")}),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.Name); });

struct TStateCase {
    const char* Name;
    const char* XdgStateHome; // null: unset
    QString Expected;
};

void PrintTo(const TStateCase& c, std::ostream* os)
{
    *os << c.Name;
}

class StateFolder : public testing::TestWithParam<TStateCase> { };

// The base directory rules: an absolute XDG_STATE_HOME, else the home's .local/state.
TEST_P(StateFolder, FollowsTheBaseDirectoryRules)
{
    const TStateCase& c = GetParam();
    const TEnvironmentVariable home("HOME", "/home/operator");
    const TEnvironmentVariable state("XDG_STATE_HOME", c.XdgStateHome);
    EXPECT_EQ(DefaultResultsDir(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Xdg, StateFolder,
    testing::Values(TStateCase{"Set", "/srv/state", QStringLiteral("/srv/state/korvextest/results")},
                    TStateCase{"Unset", nullptr, QStringLiteral("/home/operator/.local/state/korvextest/results")},
                    TStateCase{"Empty", "", QStringLiteral("/home/operator/.local/state/korvextest/results")},
                    TStateCase{"Relative", "state", QStringLiteral("/home/operator/.local/state/korvextest/results")}),
    [](const testing::TestParamInfo<TStateCase>& info) { return std::string(info.param.Name); });

} // namespace
