/*
 * Presence is settled first, so a board without DACs never brings up the dialog. After that one
 * array of range indexes carries the data: filled with the customer option's index, overwritten by
 * the dialog when that option is off, checked, and only then used to look up texts and codes for
 * the driver. Every return after BeginTest goes through EndTest.
 */
#include "DARanges.h"

#include "DacPresence.h"
#include "DacRanges.h"
#include "station/CallStatus.h"

#include <algorithm>

void DARangesTest(TTestContext& ctx, const TBoard& board)
{
    if (!DacTestApplies(ctx, board))
        return;
    BeginTest(ctx);

    std::array<int, DacCount> ranges{};
    ranges.fill(DacRangeHalvecor);
    if (!ctx.Operator().HalvecorChecked()) {
        // The dialog's caption; the ranges the operator chose are what the board records.
        TOperatorAnswer answer{QStringLiteral("DAC Range(s)"), QStringLiteral("OK"), {}};
        if (!ctx.Operator().AskDacRanges(ranges)) {
            answer.Answer = QStringLiteral("Closed");
            ctx.Answered(answer);
            ctx.Fail(QStringLiteral("D/A Ranges: Cancelled by user."));
            EndTest(ctx);
            return;
        }
        // Recorded before the check below, so a bad row still shows in the answer, for example as
        // "index -1". The test here also keeps DacRangeText from reading outside its table.
        for (const int range : ranges)
            answer.Choices << (IsDacRangeIndex(range) ? DacRangeText(range) : QStringLiteral("index %1").arg(range));
        ctx.Answered(answer);
    }
    // All rows are checked before the first write: with {0, -1, 0, 0} DAC 0 is not written either.
    for (int dac = 0; dac < DacCount; ++dac) {
        if (!IsDacRangeIndex(ranges[static_cast<size_t>(dac)])) {
            // The dialog always answers a range; anything else must not reach the board.
            ctx.Fail(QStringLiteral("D/A Ranges: No range chosen for DAC %1.").arg(dac));
            EndTest(ctx);
            return;
        }
    }

    uint32_t error = 0;
    const int first = ranges[0];
    if (std::all_of(ranges.begin(), ranges.end(), [first](int range) { return range == first; })) {
        ctx.Add(QStringLiteral("Writing All DACs: ") + DacRangeText(first));
        error = board.Drv.DAC_RecordRange(board.DeviceHandle, -1, DacRanges[static_cast<size_t>(first)].Code);
    } else {
        // Every DAC is written even after one fails; the first error is the one reported.
        for (int dac = 0; dac < DacCount; ++dac) {
            const int range = ranges[static_cast<size_t>(dac)];
            ctx.Add(QStringLiteral("Writing DAC %1: ").arg(dac) + DacRangeText(range));
            const uint32_t status
                = board.Drv.DAC_RecordRange(board.DeviceHandle, dac, DacRanges[static_cast<size_t>(range)].Code);
            // Statuses 0, 7, 9, 0 leave 7 here.
            if (error == 0)
                error = status;
        }
    }

    if (CallOk(ctx, error, "DAC_RecordRange", QStringLiteral("D/A Ranges: ")))
        ctx.Add(QStringLiteral("D/A Ranges: Passed"));
    EndTest(ctx);
}
