/*
 * Lets status 0 through silently and turns any other into one failure line.
 */
#include "CallStatus.h"

bool CallOk(TTestRun& run, uint32_t status, const char* function, const QString& prefix)
{
    if (status == 0)
        return true;
    run.Fail(prefix + QStringLiteral("Error %1 from %2.").arg(status).arg(QLatin1String(function)));
    return false;
}
