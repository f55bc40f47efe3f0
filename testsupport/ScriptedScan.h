// The barcode dialog's finished scan without the dialog, for the scripted operators.
#pragma once

#include "station/Operator.h"

#include <QByteArray>

// What the barcode dialog gives for a scan of model and serial: the identity written through drv
// (the test's binding, which the board's leaving cuts) to handle, and OK only when all of it was
// written.
TBarcodeScan ScanAsTheDialogDoes(const TKorvexDrv& drv, KorvexHandle handle, const QByteArray& model,
                                 const QByteArray& serial);
