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
};

void PrintTo(const TLineCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CommandLine : public testing::TestWithParam<TLineCase> { };

TEST_P(CommandLine, AnswersOrRunsTheStation)
{
    const TLineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(QStringList{QStringLiteral("/usr/bin/korvextest")} + c.Arguments);
    EXPECT_EQ(line.Run, c.Run);
    EXPECT_EQ(line.ExitStatus, c.ExitStatus);
    EXPECT_EQ(line.ResultsDir, c.ResultsDir);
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
const QStringList Help{QStringLiteral("Usage: korvextest [options]\n"), QStringLiteral("  -h, --help     "),
                       QStringLiteral("  -v, --version  "),
                       QStringLiteral("  --results DIR  Record each board session's results in DIR"),
                       QStringLiteral("KORVEXDRV_LIBRARY")};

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
        TLineCase{"Argument",
                  {QStringLiteral("sim-64")},
                  false,
                  2,
                  {},
                  QStringLiteral("korvextest: Unexpected argument 'sim-64'.\n")}),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.Name); });

} // namespace
