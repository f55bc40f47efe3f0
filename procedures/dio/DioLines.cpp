/*
 * Makes the call that turns the DIO lines into inputs, and formats hexadecimal for the logs.
 */
#include "DioLines.h"

#include "devicelib/KorvexCodes.h"
#include "station/CallStatus.h"

bool ConfigureDioInputs(TTestRun& run, const TBoard& board)
{
    int32_t size = DioWordSize;
    uint32_t levels = 0;
    uint32_t undriven = DioAllLinesUndriven;
    const uint32_t status = board.Drv.DIO_Configure(board.DeviceHandle, &size, &levels, &undriven);
    return CallOk(run, status, "DIO_Configure", QStringLiteral("\t"));
}

// With two digits, 0xA gives 0A and 0x1AB gives 1AB.
QString HexText(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}
