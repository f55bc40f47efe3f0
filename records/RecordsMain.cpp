// korvextest-records DIR [--csv [--yield]]: the test engineer's view of a results folder.
#include "RecordSummary.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString output;
    QString errors;
    const int status = RecordsCommand(app.arguments().mid(1), output, errors);
    std::fputs(output.toUtf8().constData(), stdout);
    std::fputs(errors.toUtf8().constData(), stderr);
    return status;
}
