// The analog-input tests in panel order on one connection, as Test All runs them: the jig follows
// the station from ground to +10 V to -10 V, A/D Calibrate's calibration stays in the board, and
// the monitor afterwards shows every input through it.
#include "procedures/adc/ADCalibrate.h"
#include "procedures/adc/ADDifferential.h"
#include "procedures/adc/ADSEBipolar.h"
#include "procedures/adc/ADSEGround.h"
#include "procedures/adc/ADSEUnipolar.h"
#include "procedures/adc/CalibrationVoltages.h"
#include "procedures/adc/CyclicAcquisition.h"
#include "procedures/adc/LadderFraction.h"
#include "station/NumberFormats.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimTestLines.h"

namespace {

TEST(AnalogInputsOnSim, GoodBoardOfEveryProfilePassesThemInPanelOrder)
{
    DecimalSeparator = QLatin1Char('.');
    struct TStep {
        const char* Name;
        void (*Procedure)(TTestContext&, const TBoard&);
    };
    const TStep steps[] = {
        {"Calibration Voltages", &CalibrationVoltagesTest},
        {"SE Ground", &ADSEGroundTest},
        {"SE Unipolar", &ADSEUnipolarTest},
        {"SE Bipolar", &ADSEBipolarTest},
        {"Differential", &ADDifferentialTest},
        {"A/D Calibrate", &ADCalibrateTest},
    };
    for (const char* host : SimHosts) {
        SCOPED_TRACE(host);
        TSimBoardFixture sim(QString::fromLatin1(host));
        ASSERT_TRUE(sim.Connected());
        for (const TStep& step : steps) {
            TScriptedContext ctx;
            step.Procedure(ctx, sim.Board);
            EXPECT_EQ(ctx.State(), tsPass) << step.Name << "\n" << ctx.Lines().join('\n').toStdString();
        }

        TCyclicAcquisition monitor(sim.Board);
        ASSERT_TRUE(monitor.Begin());
        ASSERT_TRUE(monitor.NextPass());
        ASSERT_EQ(monitor.Lines().size(), sim.Board.ChannelCount);
        for (int32_t ch = 0; ch < sim.Board.ChannelCount; ++ch) {
            const QString line = monitor.Lines()[ch];
            const double jig = -10.0 * LadderFraction(ch, sim.Board.Mux32Board);
            const double shown
                = line.section(QStringLiteral(": "), 1).replace(QChar(0x00B1), QLatin1Char('+')).toDouble();
            EXPECT_NEAR(shown, jig, 0.3) << line.toStdString();
        }
    }
}

} // namespace
