/*
 * Runs one pass or fail test over four internal voltages: set up the converter, take the four
 * readings, switch the source off, then log the verdict. Failure travels through ctx.Failed, which
 * decides both whether the switch-off status is reported and which closing line is written.
 */
#include "CalibrationVoltages.h"

#include "AdcVocabulary.h"
#include "ReadingChecks.h"
#include "station/CallStatus.h"

void CalibrationVoltagesTest(TTestContext& ctx, const TBoard& board)
{
    BeginTest(ctx);
    const uint32_t status = board.Drv.ADC_Reset(board.DeviceHandle);
    // The && chain stops at the first refused call, so one error line is logged and no reading is
    // taken with a half-made set-up.
    if (CallOk(ctx, status, "ADC_Reset") && CallOk(ctx, ResetAdcRangeCals(board), "ADC_SetRangeCal")
        && CallOk(ctx, board.Drv.ADC_SetDifferential(board.DeviceHandle, -1, 0), "ADC_SetDifferential")
        && CallOk(ctx, board.Drv.ADC_SetChScan(board.DeviceHandle, 0, 0), "ADC_SetChScan")
        && CallOk(ctx, board.Drv.ADC_SetOversample(board.DeviceHandle, 15), "ADC_SetOversample")) {
        struct TCheck {
            const char* Name;
            uint32_t CalMode;
            uint32_t RangeCode;
            double Expected;
            double Tolerance;
        };
        static const TCheck Checks[] = {
            {"Unip Gnd", CalModeUniGround, RangeUni1V, 0.0, 0.00795},
            {"Bip  Gnd", CalModeBipGround, RangeBip1V, 0.0, 0.00795},
            {"Unip Ref", CalModeUniRef, RangeUni1V, ReferenceVolts, 0.0319},
            {"Bip  Ref", CalModeBipRef, RangeBip1V, ReferenceVolts, 0.0319},
        };
        // A failed check does not end the loop, so one run reports on all four sources.
        for (const TCheck& check : Checks)
            CheckReading(ctx, board, QString::fromLatin1(check.Name), check.CalMode, check.RangeCode, check.Expected,
                         check.Tolerance);
        // Putting the source switch back matters only to a test that passes: a failed one has said why.
        const uint32_t off = board.Drv.ADC_SetCalMode(board.DeviceHandle, CalModeOff);
        if (!ctx.Failed)
            CallOk(ctx, off, "ADC_SetCalMode");
    }
    ctx.Add(QString());
    // Reached on every path, so a failed set-up also gets its blank line and closing verdict.
    ctx.Add(ctx.Failed ? QStringLiteral("Calibration Voltages: Failed")
                       : QStringLiteral("Calibration Voltages: Passed"));
    EndTest(ctx);
}
