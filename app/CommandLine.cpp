/*
 * Turns the program's arguments into a TCommandLine: whether to run, where results go, the
 * station's name, and the text and status for ending early. Words that belong to Qt are filtered
 * out first, the rest is parsed, and the values are then checked; a failed check returns through
 * Refused. Nothing is printed while parsing: FinishCommandLine writes the collected texts and
 * hands back the exit status.
 */
#include "CommandLine.h"

#include "devicelib/KorvexDrvSearch.h"
#include "store/StoreConnection.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>

namespace {

const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Show the options and end."));
const QCommandLineOption VersionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Show the station's version and end."));

const QCommandLineOption ResultsOption(QStringLiteral("results"),
                                       QStringLiteral("Record each board session's results in DIR (off without it)."),
                                       QStringLiteral("DIR"));

const QCommandLineOption ResultsDbOption(
    QStringLiteral("results-db"),
    QStringLiteral("Send each record on to the line's database (a libpq connection string or URI, no password)."),
    QStringLiteral("CONNINFO"));

const QCommandLineOption StationOption(QStringLiteral("station"),
                                       QStringLiteral("The station's name in every record (default: the "
                                                      "computer's host name)."),
                                       QStringLiteral("NAME"));

// The one list behind both the parser and the help text, so an option added here is accepted and
// described together. Its value still has to be read in ParseCommandLine.
QList<QCommandLineOption> Options()
{
    return {HelpOption, VersionOption, ResultsOption, ResultsDbOption, StationOption};
}

// QCommandLineParser's own help needs a QCoreApplication; this needs nothing and lists every
// option of Options().
QString HelpText()
{
    QStringList names;
    // Widest left column so far, used to align the descriptions. "--results-db CONNINFO" is the
    // widest with 21 characters, so "-h, --help" is padded from 10 to 21.
    qsizetype width = 0;
    for (const QCommandLineOption& option : Options()) {
        QStringList spelled;
        for (const QString& name : option.names())
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString text = spelled.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            text += u' ' + option.valueName();
        width = std::max(width, text.size());
        names << text;
    }
    QString help = QStringLiteral("Usage: korvextest [options]\n"
                                  "KorvexTest, the production-test station for Korvex-O boards.\n\n"
                                  "Options:\n");
    const QList<QCommandLineOption> options = Options();
    for (qsizetype i = 0; i < options.size(); ++i)
        help += QStringLiteral("  %1  %2\n").arg(names[i].leftJustified(width), options[i].description());
    help += QStringLiteral("\nThe board library KorvexDrv is loaded from the file %1 names, else from beside the\n"
                           "program, else through the system's library search.\n")
                .arg(QLatin1String(KorvexDrvOverrideVariable));
    help += QStringLiteral("\nWith --results-db and no --results the records wait in the state folder,\n"
                           "$XDG_STATE_HOME/korvextest/results (~/.local/state/korvextest/results).\n");
    return help;
}

// Qt's own options (QGuiApplication, QApplication and the X11 platform), which QApplication takes
// out of argv itself; they pass here untouched. Whether each one takes the next word as its value.
struct TQtOption {
    // Written without dashes, since OptionName strips them: -style and --style both match "style".
    QLatin1StringView Name;
    // True makes WithoutQtOptions drop the next word as well; a wrong value would swallow one of
    // our own arguments or leave a stray word to be refused.
    bool TakesValue;
};
constexpr TQtOption QtOptions[] = {
    {QLatin1StringView("platform"), true},        {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true},   {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qwindowgeometry"), true}, {QLatin1StringView("qwindowicon"), true},
    {QLatin1StringView("qwindowtitle"), true},    {QLatin1StringView("geometry"), true},
    {QLatin1StringView("display"), true},         {QLatin1StringView("name"), true},
    {QLatin1StringView("title"), true},           {QLatin1StringView("visual"), true},
    {QLatin1StringView("style"), true},           {QLatin1StringView("stylesheet"), true},
    {QLatin1StringView("session"), true},         {QLatin1StringView("qmljsdebugger"), false},
    {QLatin1StringView("reverse"), false},        {QLatin1StringView("widgetcount"), false},
    {QLatin1StringView("nograb"), false},         {QLatin1StringView("dograb"), false},
    {QLatin1StringView("sync"), false},
};

// The option's name as written, without its dashes and any "=value": «--style=fusion» → «style».
QString OptionName(const QString& argument)
{
    QString name = argument;
    while (name.startsWith(u'-'))
        name.remove(0, 1);
    return name.section(u'=', 0, 0);
}

// The arguments with Qt's own options (and their values) left out, for our parser.
QStringList WithoutQtOptions(const QStringList& arguments)
{
    // {korvextest, -style, fusion, --station, A1} becomes {korvextest, --station, A1}. When a Qt
    // option that wants a value is the last word, the extra step merely ends the loop.
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(u'-') || argument == QLatin1String("--")) {
            ours << argument;
            continue;
        }
        const QString name = OptionName(argument);
        const auto qt = std::find_if(std::begin(QtOptions), std::end(QtOptions),
                                     [&name](const TQtOption& option) { return option.Name == name; });
        if (qt == std::end(QtOptions)) {
            ours << argument;
            continue;
        }
        // «-style fusion» carries its value in the next word; «-style=fusion» and the flags do not.
        if (qt->TakesValue && !argument.contains(u'='))
            ++i;
    }
    return ours;
}

// QCommandLineParser names an unknown option without its dashes; the operator reads it as typed.
QString UnknownOptionAsTyped(const QStringList& arguments, const QString& name)
{
    // Index 0 is the program's name. The first word whose bare name matches is returned with its
    // dashes but without a value: -colour=red comes back as -colour. With no match the bare name
    // is returned.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        if (arguments[i].startsWith(u'-') && OptionName(arguments[i]) == name)
            return arguments[i].section(u'=', 0, 0);
    }
    return name;
}

// The message goes on in a new line after the reason, so why should be a whole sentence with its
// full stop.
TCommandLine Refused(const QString& why)
{
    TCommandLine line;
    line.Run = false;
    line.ExitStatus = 2;
    line.Error = QStringLiteral("korvextest: %1\nTry 'korvextest --help' for the options it takes.\n").arg(why);
    return line;
}

} // namespace

// Help and version are looked at last, so a wrong option is refused even beside --help, and --help
// wins when both are given.
TCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform): named whole when refused, not letter by letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(Options());
    const QStringList ours = WithoutQtOptions(arguments);
    // parse() reports failure by its return value, where process() would print the error and end
    // the program itself.
    if (!parser.parse(ours)) {
        if (!parser.unknownOptionNames().isEmpty())
            return Refused(QStringLiteral("Unknown option '%1'.")
                               .arg(UnknownOptionAsTyped(ours, parser.unknownOptionNames().front())));
        return Refused(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty())
        return Refused(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().front()));
    TCommandLine line;
    // value() would quietly take the last of several, so repeats are refused: "--results a
    // --results b" has two values and stops here.
    for (const QCommandLineOption* option : {&ResultsOption, &ResultsDbOption, &StationOption})
        if (parser.values(*option).size() > 1)
            return Refused(QStringLiteral("'--%1' given more than once.").arg(option->names().front()));
    if (parser.isSet(ResultsOption)) {
        line.ResultsDir = parser.value(ResultsOption);
        // «--results=» names no folder: refused rather than silently writing nothing.
        if (line.ResultsDir.isEmpty())
            return Refused(QStringLiteral("Missing folder after '--results'."));
    }
    if (parser.isSet(StationOption)) {
        // Trimming is only for the test below: a name of blanks is refused, while any other is
        // stored with its spaces as given.
        line.StationName = parser.value(StationOption);
        if (line.StationName.trimmed().isEmpty())
            return Refused(QStringLiteral("Missing name after '--station'."));
    }
    if (parser.isSet(ResultsDbOption)) {
        line.ResultsDb = parser.value(ResultsDbOption);
        // An empty string would be libpq's defaults: a database nobody named.
        if (line.ResultsDb.trimmed().isEmpty())
            return Refused(QStringLiteral("Missing connection string after '--results-db'."));
        // Used for the check alone: params is not read afterwards, and line.ResultsDb keeps the
        // string as typed.
        TConnectParams params;
        QString why;
        if (!ConnectParams(line.ResultsDb, params, why))
            return Refused(QStringLiteral("'--results-db': %1.").arg(why));
        // An empty folder here means --results was not given, because an empty value was refused
        // above. The flag tells this default from a folder the operator named.
        if (line.ResultsDir.isEmpty()) {
            line.ResultsDir = DefaultResultsDir();
            line.ResultsDirIsDefault = true;
        }
    }
    if (parser.isSet(HelpOption)) {
        line.Run = false;
        line.Output = HelpText();
    } else if (parser.isSet(VersionOption)) {
        line.Run = false;
        line.Output = QStringLiteral("korvextest %1\n").arg(StationVersion());
    }
    return line;
}

// Copies the words, decoding them from the locale's encoding, and leaves argv as it is, so
// QApplication can still take its own options out of it.
TCommandLine ParseCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return ParseCommandLine(arguments);
}

QString DefaultResultsDir()
{
    // XDG ignores a relative XDG_STATE_HOME.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or empty variable fails this test as well. With HOME=/home/op the function then
    // returns /home/op/.local/state/korvextest/results.
    if (!state.startsWith(u'/'))
        state = qEnvironmentVariable("HOME") + QStringLiteral("/.local/state");
    return state + QStringLiteral("/korvextest/results");
}

QString StationVersion()
{
    // QStringLiteral works at compile time, so KORVEXTEST_VERSION has to be a string literal.
    return QStringLiteral(KORVEXTEST_VERSION);
}

int FinishCommandLine(const TCommandLine& line)
{
    // fputs adds no line break, so the texts bring their own. An empty text writes nothing to its
    // stream.
    std::fputs(qPrintable(line.Output), stdout);
    std::fputs(qPrintable(line.Error), stderr);
    return line.ExitStatus;
}
