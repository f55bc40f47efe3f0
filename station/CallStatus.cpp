#include "CallStatus.h"

bool CallOk(TTestContext& ctx, uint32_t status, const char* function, const QString& prefix)
{
    if (status == 0)
        return true;
    ctx.Fail(prefix + QStringLiteral("Error %1 from %2.").arg(status).arg(QLatin1String(function)));
    return false;
}
