#include "CommandLine.h"

#include "devicelib/KorvexDrvSearch.h"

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

QList<QCommandLineOption> Options()
{
    return {HelpOption, VersionOption, ResultsOption};
}

// QCommandLineParser's own help needs a QCoreApplication; this needs nothing and lists every
// option of Options().
QString HelpText()
{
    QStringList names;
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
    return help;
}

TCommandLine Refused(const QString& why)
{
    TCommandLine line;
    line.Run = false;
    line.ExitStatus = 2;
    line.Error = QStringLiteral("korvextest: %1\nTry 'korvextest --help' for the options it takes.\n").arg(why);
    return line;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform): named whole when refused, not letter by letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(Options());
    if (!parser.parse(arguments))
        return Refused(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Refused(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().front()));
    TCommandLine line;
    if (parser.isSet(ResultsOption)) {
        line.ResultsDir = parser.value(ResultsOption);
        // «--results=» names no folder: refused rather than silently writing nothing.
        if (line.ResultsDir.isEmpty())
            return Refused(QStringLiteral("Missing folder after '--results'."));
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

TCommandLine ParseCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return ParseCommandLine(arguments);
}

QString StationVersion()
{
    return QStringLiteral(KORVEXTEST_VERSION);
}

int FinishCommandLine(const TCommandLine& line)
{
    std::fputs(qPrintable(line.Output), stdout);
    std::fputs(qPrintable(line.Error), stderr);
    return line.ExitStatus;
}
