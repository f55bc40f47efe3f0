// What the barcode dialog does with a finished scan: decode the model string, then write the
// board's identity (submux count, model, serial number) through the library.
#pragma once

#include "devicelib/KorvexBinding.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Writes one scan's identity into the board through cr, or refuses it with no library call at
// all: a model the grammar rejects, a model or serial number holding a NUL (it would reach the
// board cut short), or no serial number (the board would get an empty one, or keep another's).
// Otherwise writes the submux count, then the model (only if the count was written) and always
// the serial number, 8-bit and NUL-terminated as collected. Returns nothing when all three were
// written, else the text of the refusal or of the last failed write.
std::optional<QString> ProgramIdentity(const TKorvexDrv& drv, KorvexHandle cr, const QByteArray& modelStr,
                                       const QByteArray& serialNumberStr);
