// The monitor's acquisition end to end on the simulated board: every channel of every profile
// shows the jig's -10 V ladder, and the library's refusals become the monitor's error texts.
#include "procedures/adc/CyclicAcquisition.h"

#include "procedures/adc/LadderFraction.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimTestLines.h"

#include <cmath>

namespace {

// The volts of a line «1F: +2.50», or NaN when the line is not of that form for this channel.
double LineVolts(const QString& line, int32_t channel)
{
    const QString lead = QString::number(channel, 16).toUpper() + QStringLiteral(": ");
    if (!line.startsWith(lead))
        return std::nan("");
    QString value = line.mid(lead.size());
    value.replace(QChar(0x00B1), QLatin1Char('+'));
    bool ok = false;
    const double volts = value.toDouble(&ok);
    return ok ? volts : std::nan("");
}

TEST(CyclicAcquisitionOnSim, EveryChannelOfEveryProfileShowsTheJig)
{
    for (const char* host : SimHosts) {
        SCOPED_TRACE(host);
        TSimBoardFixture sim(QString::fromLatin1(host));
        ASSERT_TRUE(sim.Connected());
        TCyclicAcquisition acquisition(sim.Board);
        ASSERT_TRUE(acquisition.Begin()) << acquisition.Lines().join('\n').toStdString();
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(acquisition.NextPass()) << acquisition.Lines().join('\n').toStdString();
            const QStringList& lines = acquisition.Lines();
            ASSERT_EQ(lines.size(), sim.Board.ChannelCount);
            for (int32_t ch = 0; ch < sim.Board.ChannelCount; ++ch) {
                const double jig = -10.0 * LadderFraction(ch, sim.Board.Mux32Board);
                EXPECT_NEAR(LineVolts(lines[ch], ch), jig, 0.3) << lines[ch].toStdString();
            }
        }
    }
}

TEST(CyclicAcquisitionOnSim, RefusalsBecomeTheErrorTexts)
{
    struct TCase {
        const char* Host;
        bool Begins;
        const char* Text;
    };
    const TCase cases[] = {
        {"sim-64/fail:ADC_AcquireBegin=7", false, "ADC_AcquireBegin returned error 7."},
        {"sim-16/fail:ADC_AcquireGetDataV=4294967295", true, "ADC_AcquireGetDataV returned error 4294967295."},
        // Silent after the profile read, the set-up and the start.
        {"sim-64/dead-after:7", true, "ADC_AcquireGetDataV returned error 5."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Host);
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        TCyclicAcquisition acquisition(sim.Board);
        ASSERT_EQ(acquisition.Begin(), c.Begins);
        if (c.Begins) {
            EXPECT_FALSE(acquisition.NextPass());
        }
        EXPECT_EQ(acquisition.Lines(), QStringList{QString::fromLatin1(c.Text)});
    }
}

TEST(CyclicAcquisitionOnSim, AResetBetweenPassesStopsTheAcquisition)
{
    // What a test started from inside the monitor does to it: its reset ends the acquisition.
    TSimBoardFixture sim(QStringLiteral("sim-16"));
    ASSERT_TRUE(sim.Connected());
    TCyclicAcquisition acquisition(sim.Board);
    ASSERT_TRUE(acquisition.Begin());
    ASSERT_TRUE(acquisition.NextPass());
    ASSERT_EQ(sim.Board.Drv.ADC_Reset(sim.Board.DeviceHandle), 0u);
    EXPECT_FALSE(acquisition.NextPass());
    EXPECT_EQ(acquisition.Lines(), QStringList{"ADC_AcquireGetDataV returned error 6."});
}

} // namespace
