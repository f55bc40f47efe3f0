/*
 * Programs the identity and turns the optional failure text into a scan result, where no failure
 * means OK.
 */
#include "ScriptedScan.h"

#include "identity/IdentityProgramming.h"

#include <optional>

TBarcodeScan ScanAsTheDialogDoes(const TKorvexDrv& drv, KorvexHandle handle, const QByteArray& model,
                                 const QByteArray& serial)
{
    const std::optional<QString> failure = ProgramIdentity(drv, handle, model, serial);
    return {!failure, model, serial, failure.value_or(QString()), !failure};
}
