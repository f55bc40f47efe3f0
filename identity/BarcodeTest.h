#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

// The Barcode test: the operator scans the board's barcode into the barcode dialog, which
// writes the board's identity; the log shows the scan or why it failed. It passes only when the
// dialog wrote the whole identity in this run.
void BarcodeTest(TTestContext& ctx, const TBoard& board);

// The window's caption after a scan: the station's own, with the board's model and serial
// number (those it has) when the scan passed.
QString BarcodeCaption(const TBarcodeScan& scan, bool passed);

// Adds text to the log one line per line break (CR LF, CR or LF), so that every line of the
// memo is one line of the log; an empty text adds one empty line.
void AddLines(TTestRun& run, const QString& text);
