// A/D Calibrate end to end on the simulated board: the calibration it writes is the one the
// board's sources call for, and every failure leaves the board uncalibrated.
#include "procedures/adc/ADCalibrate.h"

#include "devicelib/KorvexCodes.h"
#include "station/NumberFormats.h"
#include "station/RangeText.h"
#include "testsupport/DrvInterposer.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimTestLines.h"

#include <vector>

namespace {

// Channel 0 in a range index and calibration mode, through the calibration in force.
double ReadSource(const TBoard& board, uint32_t rangeIndex, uint32_t mode)
{
    std::vector<double> readings(MaxChannelCount);
    board.Drv.ADC_SetChScan(board.DeviceHandle, 0, 0);
    board.Drv.ADC_SetOversample(board.DeviceHandle, 254);
    board.Drv.ADC_SetRange(board.DeviceHandle, -1, rangeIndex);
    board.Drv.ADC_SetCalMode(board.DeviceHandle, mode);
    EXPECT_EQ(board.Drv.ADC_ImmediateGetScanV(board.DeviceHandle, readings.data(), nullptr, nullptr), 0u);
    return readings[0];
}

QStringList GoodLines()
{
    QStringList lines;
    for (uint8_t i = 0; i < 8; ++i)
        lines << RangeText(i) + QStringLiteral(" Scale: 0.99") << RangeText(i) + QStringLiteral(" Offset: -");
    return lines;
}

TEST(ADCalibrateOnSim, GoodBoardOfEveryProfileIsCalibratedInEveryRange)
{
    DecimalSeparator = QLatin1Char('.');
    for (const char* host : SimHosts) {
        SCOPED_TRACE(host);
        TSimBoardFixture sim(QString::fromLatin1(host));
        ASSERT_TRUE(sim.Connected());
        TScriptedContext ctx;
        ADCalibrateTest(ctx, sim.Board);
        // The simulated ranges read 0.5 to 0.8 % high with a small positive offset.
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), GoodLines()));
        EXPECT_EQ(ctx.State(), tsPass);

        // Through the calibration written, the reference reads 0.9 V above a ground at 0 V in every
        // range, within two counts.
        for (uint32_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const bool bipolar = RangeIndexBipolar(i);
            const double count = RangeIndexFullScale(i) * (bipolar ? 2 : 1) / 65536;
            const double ground = ReadSource(sim.Board, i, bipolar ? CalModeBipGround : CalModeUniGround);
            const double reference = ReadSource(sim.Board, i, bipolar ? CalModeBipRef : CalModeUniRef);
            EXPECT_NEAR(ground, 0.0, 2 * count);
            EXPECT_NEAR(reference - ground, 0.9, 2 * count);
        }
    }
}

TEST(ADCalibrateOnSim, FaultsFailAndLeaveTheBoardUncalibrated)
{
    DecimalSeparator = QLatin1Char('.');
    struct TSimCase {
        const char* Host;
        QStringList Prefixes;
        bool Scans = true; // the board still scans after the run
    };
    QStringList beforeZeroToOne = GoodLines().mid(0, 12);
    const TSimCase cases[] = {
        {"sim-64/adc-gain:-3", {"0-10 Scale: 1.0", "Fail: Scale out of range.", "Reset unfinished cal."}},
        {"sim-16/adc-gain:7", {"0-10 Scale: 0.93", "Fail: Scale out of range.", "Reset unfinished cal."}},
        {"sim-64nd/ref:0.85", {"0-10 Scale: 1.05", "Fail: Scale out of range.", "Reset unfinished cal."}},
        {"sim-64/gnd:0.03", {"0-10 Scale: 1.0", "Fail: Scale out of range.", "Reset unfinished cal."}},
        // 20 mV is more than 1024 counts in the 0-1 V range only, the seventh.
        {"sim-128/adc-offset:0.02",
         beforeZeroToOne
             + QStringList{" 0-1 Scale: 0.99", " 0-1 Offset: -14", "Fail: Offset out of range.",
                           "Reset unfinished cal."}},
        {"sim-64/fail:ADC_Reset=7", {"Fail: Error 7 from ADC_Reset."}},
        // Both reads of the first measurement are made.
        {"sim-16/fail:ADC_ImmediateGetScanV=4294967295",
         {"Fail: Error 4294967295 from ADC_ImmediateGetScanV.", "Fail: Error 4294967295 from ADC_ImmediateGetScanV.",
          "Reset unfinished cal."},
         false},
        // Without its source switch the converter would read the input leads: the refusal ends the search.
        {"sim-64/fail:ADC_SetCalMode=9", {"Fail: Error 9 from ADC_SetCalMode.", "Reset unfinished cal."}},
    };
    for (const TSimCase& c : cases) {
        SCOPED_TRACE(c.Host);
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        const double rawGround = c.Scans ? ReadSource(sim.Board, 1, CalModeBipGround) : 0.0;
        TScriptedContext ctx;
        ADCalibrateTest(ctx, sim.Board);
        EXPECT_TRUE(LinesStartWith(ctx.Lines(), c.Prefixes));
        EXPECT_EQ(ctx.State(), tsFail);
        // Range index 1 reads its ground as it did before the run, uncalibrated, even where the
        // run had calibrated it before failing.
        if (c.Scans) {
            EXPECT_NEAR(ReadSource(sim.Board, 1, CalModeBipGround), rawGround, 0.002);
        }
    }
}

// The simulated board with a source switch that will not go back to the input leads: every
// other call reaches the board.
class TCalModeOffRefused : public TDrvInterposer {
public:
    using TDrvInterposer::TDrvInterposer;
    uint32_t ADC_SetCalMode(KorvexHandle handle, uint32_t mode) override
    {
        return mode == CalModeOff ? 9u : TDrvInterposer::ADC_SetCalMode(handle, mode);
    }
};

TEST(ADCalibrateOnSim, RefusedFinalCalModeLeavesTheBoardUncalibrated)
{
    DecimalSeparator = QLatin1Char('.');
    TSimBoardFixture sim(QStringLiteral("sim-16"));
    ASSERT_TRUE(sim.Connected());
    // In ±1 V a calibration moves the ground by a millivolt or more and the reference's height
    // above it by several: both are far above the noise.
    constexpr uint32_t Range = 7;
    const double rawGround = ReadSource(sim.Board, Range, CalModeBipGround);
    const double rawHeight = ReadSource(sim.Board, Range, CalModeBipRef) - rawGround;

    TCalModeOffRefused refusing(TSimBoardFixture::Drv());
    TBoard board(refusing.Drv());
    board.DeviceHandle = sim.Board.DeviceHandle;
    board.ChannelCount = sim.Board.ChannelCount;
    TScriptedContext ctx;
    ADCalibrateTest(ctx, board);
    EXPECT_TRUE(LinesStartWith(
        ctx.Lines(), GoodLines() + QStringList{"Fail: Error 9 from ADC_SetCalMode.", "Reset unfinished cal."}));
    EXPECT_EQ(ctx.State(), tsFail);

    const double ground = ReadSource(sim.Board, Range, CalModeBipGround);
    EXPECT_NEAR(ground, rawGround, 0.0002);
    EXPECT_NEAR(ReadSource(sim.Board, Range, CalModeBipRef) - ground, rawHeight, 0.0002);
}

TEST(ADCalibrateOnSim, BoardThatStopsAnsweringMidwayFailsWithoutHanging)
{
    for (const char* host : {"sim-64/dead-after:40", "sim-16/dead-after:400", "sim-128/dead-after:300"}) {
        SCOPED_TRACE(host);
        const TScriptedContext ctx = RunOnSim(host, &ADCalibrateTest);
        ASSERT_GE(ctx.Lines().size(), 2);
        // A board that no longer answers cannot have been reset, and the log does not say it was.
        EXPECT_EQ(ctx.Lines().last(), QStringLiteral("Unfinished cal. not reset: Error 5 from ADC_SetRangeCal."));
        // Wherever the board stopped: a scan or a set-up call.
        EXPECT_TRUE(ctx.Lines()[ctx.Lines().size() - 2].startsWith(QStringLiteral("Fail: Error 5 from ADC_")))
            << ctx.Lines().join('\n').toStdString();
        EXPECT_EQ(ctx.State(), tsFail);
    }
}

} // namespace
