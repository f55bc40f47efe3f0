// korvextest-records DIR [--csv [--yield]]: the test engineer's view of a results folder; its
// measurements and report subcommands read every figure.
#include "StoreCommand.h"
#include "records/RecordSummary.h"
#include "records/ReportCommand.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString output;
    QString errors;
    const QStringList arguments = app.arguments().mid(1);
    int status = 0;
    if (IsReportCommand(arguments)) {
        // The CSV of a large folder goes out as it is made, not held whole.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        status = IsStoreReportCommand(arguments) ? StoreReportCommand(arguments, out, errors)
                                                 : ReportCommand(arguments, out, errors);
    } else if (IsStoreCommand(arguments)) {
        status = StoreCommand(arguments, output, errors);
    } else {
        status = RecordsCommand(arguments, output, errors);
        // The line's store has its own forms; the folder's help names them too.
        if (status == 0
            && (arguments == QStringList{QStringLiteral("--help")} || arguments == QStringList{QStringLiteral("-h")}))
            output += u'\n' + QString::fromUtf8(StoreUsage);
    }
    std::fputs(output.toUtf8().constData(), stdout);
    std::fputs(errors.toUtf8().constData(), stderr);
    return status;
}
