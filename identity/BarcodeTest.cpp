/*
 * Runs one barcode scan through the operator's dialog and turns its result into a verdict, log
 * lines and a window caption. BarcodeTest brackets the work with BeginTest and EndTest and fails
 * the context unless the scan was both accepted and written. From then on the context's Failed
 * flag decides which lines are logged and whether BarcodeCaption may name the board.
 */
#include "BarcodeTest.h"

#include "station/StationCaption.h"

#include <QRegularExpression>
#include <QStringList>

void AddLines(TTestRun& run, const QString& text)
{
    // CR LF has to be the first alternative: otherwise its CR would match alone and its LF again,
    // adding an empty line between the two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak))
        run.Add(line);
}

QString BarcodeCaption(const TBarcodeScan& scan, bool passed)
{
    QString caption = QString::fromLatin1(StationCaption);
    if (!passed)
        return caption;
    // Collecting the parts first means that a missing model or serial leaves no stray space, and
    // that the dash is added only when there is something to follow it.
    QStringList board;
    if (!scan.ModelStr.isEmpty())
        board << QString::fromLocal8Bit(scan.ModelStr);
    // A serial that names itself («SN0042») is not named twice.
    if (const QString serial = QString::fromLocal8Bit(scan.SerialNumberStr); !serial.isEmpty())
        board << (serial.startsWith(QStringLiteral("SN"), Qt::CaseInsensitive) ? serial
                                                                               : QStringLiteral("SN ") + serial);
    if (!board.isEmpty())
        caption += QStringLiteral(" - ") + board.join(u' ');
    // A title bar shows one line; control characters a scan may carry become spaces.
    for (QChar& c : caption)
        if (c.unicode() < 32)
            c = u' ';
    return caption;
}

void BarcodeTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    const TBarcodeScan scan = ctx.Operator().ScanBarcode(board.DeviceHandle, board.Drv);
    // The log names an identity only when this run wrote all of it into the board.
    const bool written = scan.Accepted && scan.Written;
    if (!written)
        ctx.Fail(QStringLiteral("Barcode failure."));
    if (ctx.Failed) {
        ctx.Add(QStringLiteral("Barcode: Failed"));
        // Tested before ErrorStr, because an accepted scan can still carry the text of an earlier
        // failure, which would be logged as the wrong reason.
        if (scan.Accepted && !scan.Written)
            ctx.Add(QStringLiteral("The scan wrote no identity into the board."));
        else if (scan.ErrorStr.isEmpty())
            ctx.Add(QStringLiteral("Scan cancelled: the dialog was closed; nothing was written to the board."));
        else
            AddLines(ctx, scan.ErrorStr);
    } else {
        ctx.Add(QStringLiteral("Barcode: Passed"));
        // Both values go into one arg call, which fills the places in a single pass: a model
        // containing "%2" is kept as scanned instead of receiving the serial number. AddLines is
        // needed because a scanned field may hold line breaks.
        AddLines(ctx,
                 QStringLiteral("Scan: \"%1\" SN:\"%2\"")
                     .arg(QString::fromLocal8Bit(scan.ModelStr), QString::fromLocal8Bit(scan.SerialNumberStr)));
    }
    ctx.Operator().SetCaption(BarcodeCaption(scan, !ctx.Failed));
    EndTest(ctx);
}
