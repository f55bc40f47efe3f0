/*
 * Takes one reading under a given range and calibration mode and judges it against a window.
 * Set-up, scan and verdict run in that order, and the first refused call ends the check with its
 * own line.
 */
#include "ReadingChecks.h"

#include "AdcVocabulary.h"
#include "procedures/WindowMeasurement.h"
#include "station/CallStatus.h"
#include "station/NumberFormats.h"

#include <cmath>

void CheckReading(TTestRun& run, const TBoard& board, const QString& name, uint32_t calMode, uint32_t rangeCode,
                  double expected, double tolerance)
{
    const QString lead = name + QStringLiteral(": ");
    // The second call is not made when the first is refused, so a failure adds one line and no
    // reading is taken in the wrong state.
    if (!CallOk(run, board.Drv.ADC_SetRange(board.DeviceHandle, -1, rangeCode), "ADC_SetRange", lead)
        || !CallOk(run, board.Drv.ADC_SetCalMode(board.DeviceHandle, calMode), "ADC_SetCalMode", lead))
        return;
    std::vector<double> readings = NewReadingBuffer(board);
    const uint32_t status = board.Drv.ADC_ImmediateGetScanV(board.DeviceHandle, readings.data(), nullptr, nullptr);
    if (!CallOk(run, status, "ADC_ImmediateGetScanV", lead))
        return;
    const double x = readings[0];
    // The limit itself passes. A reading that is not a number compares false and so fails.
    const bool pass = std::fabs(x - expected) <= tolerance;
    // The log aligns its labels with a second blank; the figure's name does without.
    run.Judge(WindowMeasurement(name.simplified(), x, QStringLiteral("V"), expected, tolerance, pass),
              name + QStringLiteral(": Expected ") + FormatFixedAligned(3, static_cast<float>(expected))
                  + QStringLiteral("V±") + FormatFixedAligned(6, static_cast<float>(tolerance))
                  + QStringLiteral("V, got ") + FormatFixedAligned(6, static_cast<float>(x)) + QStringLiteral("V [")
                  + QStringLiteral("%1").arg(VoltsToCounts(rangeCode, x), 4, 16, QLatin1Char('0')).toUpper()
                  + QStringLiteral(" counts]"),
              name + QStringLiteral(": Passed"));
}
