// What the barcode dialog does with a finished scan: decode the model string, then write the
// board's identity (submux count, model, serial number) through the library.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Decodes modelStr and, when the grammar accepts it, writes the submux count, then the model
// (only if the count was written) and always the serial number, each through cr. The texts go
// to the board as collected, 8-bit and NUL-terminated. Returns nothing when everything was
// written, else the text of the last failure; a model the grammar rejects writes nothing.
std::optional<QString> ProgramIdentity(const TKorvexDrv& drv, KorvexHandle cr, const QByteArray& modelStr,
                                       const QByteArray& serialNumberStr);
