#include "procedures/adc/ADCalibrate.h"

#include "devicelib/KorvexCodes.h"
#include "station/NumberFormats.h"
#include "station/RangeText.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace {

std::string Transcript(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// A noise-free linear converter on the scripted library: in every range the reference reads
// ReferenceAboveGround(scale) above ground (by default scale / Root x 0.9 V, so the scale search's
// root is Root), and ground reads Ground plus the slot's offset in counts of the range's span.
// The default ground, 2^-10 V, keeps reference minus ground exact in binary.
class ADCalibrate : public testing::Test {
protected:
    struct TSlot {
        double Scale = 1.0;
        double Offset = 0.0;
    };

    void SetUp() override
    {
        DecimalSeparator = QLatin1Char('.');
        Board.DeviceHandle = TFakeKorvexDrv::Handle;
        Board.ChannelCount = 64;
        Ground.fill(0x1p-10);
        Fake.On.ADC_SetRange = [this](KorvexHandle, int32_t, uint32_t range) {
            Range = range;
            return 0u;
        };
        Fake.On.ADC_SetRangeCal = [this](KorvexHandle, uint32_t range, double scale, double offset) {
            if (!std::isfinite(scale) || !std::isfinite(offset))
                ++NonFiniteWrites;
            Slots.at(range) = {scale, offset};
            return 0u;
        };
        Fake.On.ADC_SetCalMode = [this](KorvexHandle, uint32_t mode) {
            Mode = mode;
            return 0u;
        };
        Fake.On.ADC_ImmediateGetScanV = [this](KorvexHandle, double* readings, void*, void*) {
            ++Scans;
            const uint32_t status = ScanStatus();
            LastScanMode = Mode;
            if (status != 0)
                return status;
            readings[0] = Read();
            return 0u;
        };
    }

    double Read() const
    {
        const TSlot& slot = Slots.at(Range);
        const double span = RangeIndexFullScale(Range) * (RangeIndexBipolar(Range) ? 2 : 1);
        const double ground = Ground.at(Range) + slot.Offset * span / 65536;
        const bool reference = Mode == CalModeUniRef || Mode == CalModeBipRef;
        return reference ? ground + ReferenceAboveGround(slot.Scale) : ground;
    }

    QStringList Run()
    {
        ADCalibrateTest(Ctx, Board);
        return Ctx.Lines();
    }

    // The lines of ranges 0 to ranges - 1 of a run that found Root everywhere.
    QStringList GoodLines(const QStringList& offsets, uint32_t ranges) const
    {
        QStringList lines;
        for (uint32_t i = 0; i < ranges; ++i)
            lines << RangeText(static_cast<uint8_t>(i)) + QStringLiteral(" Scale: ") + FormatGeneral(Root)
                  << RangeText(static_cast<uint8_t>(i)) + QStringLiteral(" Offset: ") + offsets[static_cast<int>(i)];
        return lines;
    }

    bool SlotsAtIdentity() const
    {
        for (const TSlot& slot : Slots)
            if (slot.Scale != 1.0 || slot.Offset != 0.0)
                return false;
        return true;
    }

    TFakeKorvexDrv Fake;
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
    double Root = 0.9921875;
    std::function<double(double scale)> ReferenceAboveGround = [this](double scale) { return scale / Root * 0.9; };
    std::array<double, 8> Ground{};
    std::function<uint32_t()> ScanStatus = [] { return 0u; };
    std::array<TSlot, 8> Slots{};
    uint32_t Range = 0;
    uint32_t Mode = 0;
    uint32_t LastScanMode = 0;
    int Scans = 0;
    int NonFiniteWrites = 0;
    // Offsets of the default ground in each range: -2^-10 V x 65536 / span.
    const QStringList DefaultOffsets = {"-6.4", "-3.2", "-12.8", "-6.4", "-32", "-16", "-64", "-32"};
};

TEST_F(ADCalibrate, LinearBoardCalibratesEveryRangeAndWritesSixteenLines)
{
    EXPECT_EQ(Run(), GoodLines(DefaultOffsets, 8)) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Slots[i].Scale, Root, 1e-12);
        EXPECT_EQ(Slots[i].Offset, DefaultOffsets[static_cast<int>(i)].toDouble());
    }
    EXPECT_EQ(Mode, CalModeOff);
    EXPECT_GT(Ctx.MessagePumps, 8); // the search lets the window repaint at every pass

    const std::vector<std::string> calls = Fake.Calls();
    const std::vector<std::string> opening = {
        "ADC_Reset(h)",
        "ADC_SetRangeCal(h, 0, 1, 0)",
        "ADC_SetRangeCal(h, 1, 1, 0)",
        "ADC_SetRangeCal(h, 2, 1, 0)",
        "ADC_SetRangeCal(h, 3, 1, 0)",
        "ADC_SetRangeCal(h, 4, 1, 0)",
        "ADC_SetRangeCal(h, 5, 1, 0)",
        "ADC_SetRangeCal(h, 6, 1, 0)",
        "ADC_SetRangeCal(h, 7, 1, 0)",
        "ADC_SetDifferential(h, -1, 0)",
        "ADC_SetChScan(h, 0, 0)",
        "ADC_SetOversample(h, 254)",
        "ADC_SetRange(h, -1, 0)",
        "ADC_SetRangeCal(h, 0, 0.95, 0)",
        "ADC_SetCalMode(h, 3)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
        "ADC_SetCalMode(h, 1)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
        "ADC_SetRangeCal(h, 0, 1, 0)",
        "ADC_SetCalMode(h, 3)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
        "ADC_SetCalMode(h, 1)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
    };
    ASSERT_GT(calls.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(opening.size())), opening);
    // The bipolar ranges read their own sources; the run ends in mode 0.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ADC_SetCalMode(h, 7)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ADC_SetCalMode(h, 5)"), calls.end());
    EXPECT_EQ(calls.back(), "ADC_SetCalMode(h, 0)");
}

TEST_F(ADCalibrate, ScaleAndOffsetLimits)
{
    struct TCase {
        const char* Name;
        double Root;
        std::map<int, double> Ground;       // ranges whose ground differs from the default
        std::map<int, QString> OffsetTexts; // and their offsets
        uint32_t RangesPassed;
        QStringList Tail; // after the ranges that passed
    };
    const TCase cases[] = {
        {"scale exactly 1.0 passes", 1.0, {}, {}, 8, {}},
        {"scale equal to the double 0.95 fails: the limit is 0.95 in extended precision",
         0.95,
         {},
         {},
         0,
         {"0-10 Scale: 0.95", "Fail: Scale out of range."}},
        {"scale above 1 fails", 1.0001, {}, {}, 0, {"0-10 Scale: 1.0001", "Fail: Scale out of range."}},
        // 1024 counts in 0-1 V are 2^-6 V.
        {"offset of exactly 1024 counts passes", 0.9921875, {{6, 0x1p-6}}, {{6, "-1024"}}, 8, {}},
        {"offset of 1024.5 counts fails",
         0.9921875,
         {{6, 1024.5 / 65536}},
         {},
         6,
         {" 0-1 Scale: 0.9921875", " 0-1 Offset: -1024.5", "Fail: Offset out of range."}},
        {"a unipolar range reading below zero cannot be corrected; a bipolar one can",
         0.9921875,
         {{1, -0x1p-10}, {2, -0x1p-10}},
         {{1, "3.2"}},
         2,
         {" 0-5 Scale: 0.9921875", " 0-5 Offset: 12.8", "Fail: Can't reach unipolar zero."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Root = c.Root;
        Ground.fill(0x1p-10);
        for (const auto& [range, volts] : c.Ground)
            Ground.at(static_cast<size_t>(range)) = volts;
        QStringList offsets = DefaultOffsets;
        for (const auto& [range, text] : c.OffsetTexts)
            offsets[range] = text;
        Slots = {};
        QStringList expected = GoodLines(offsets, c.RangesPassed) + c.Tail;
        if (c.RangesPassed < 8)
            expected << QStringLiteral("Reset unfinished cal.");
        EXPECT_EQ(Run(), expected) << Transcript(Ctx.Lines());
        EXPECT_EQ(Ctx.State(), c.RangesPassed == 8 ? tsPass : tsFail);
        EXPECT_EQ(SlotsAtIdentity(), c.RangesPassed < 8);
        EXPECT_EQ(Mode, CalModeOff);
    }
}

// Each range reports the scale and the offset it found, at the point each is judged: the scale
// within [0.95, 1], the offset within ±1024 counts and, in a unipolar range, not above 0. The
// figure that fails is the run's last.
TEST_F(ADCalibrate, ScaleAndOffsetOfEachRangeAreReportedWithTheirLimits)
{
    // The double 0.95 fails (the limit is 0.95 in extended precision): the next double up passes.
    const double scaleLow = std::nextafter(0.95, 1.0);
    struct TCase {
        const char* Name;
        double Root;
        std::map<int, double> Ground; // ranges whose ground differs from the default
        size_t Figures;
        double LastValue; // of the last figure
    };
    const TCase cases[] = {
        {"every range passes", 0.9921875, {}, 16, -32},
        {"scale equal to the double 0.95", 0.95, {}, 1, 0.95},
        {"scale above 1", 1.0001, {}, 1, 1.0001},
        {"offset beyond 1024 counts", 0.9921875, {{6, 1024.5 / 65536}}, 14, -1024.5},
        {"positive offset in a unipolar range", 0.9921875, {{2, -0x1p-10}}, 6, 12.8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ctx = TScriptedContext();
        Root = c.Root;
        Ground.fill(0x1p-10);
        for (const auto& [range, volts] : c.Ground)
            Ground.at(static_cast<size_t>(range)) = volts;
        Slots = {};
        Run();
        const bool passed = c.Figures == 16;
        EXPECT_EQ(Ctx.State(), passed ? tsPass : tsFail);
        ASSERT_EQ(Ctx.Measurements.size(), c.Figures);
        for (size_t k = 0; k < c.Figures; ++k) {
            const TMeasurement& m = Ctx.Measurements[k];
            const size_t range = k / 2;
            const bool scale = k % 2 == 0;
            const bool last = k + 1 == c.Figures;
            SCOPED_TRACE(m.Name.toStdString());
            EXPECT_EQ(m.Name, QStringLiteral("range %1 %2").arg(range).arg(QLatin1String(scale ? "scale" : "offset")));
            if (scale) {
                EXPECT_EQ(m.Unit, QString());
                EXPECT_EQ(m.Low, scaleLow);
                EXPECT_EQ(m.High, 1.0);
                if (!last) {
                    EXPECT_NEAR(m.Value, c.Root, 1e-12);
                }
            } else {
                EXPECT_EQ(m.Unit, QStringLiteral("counts"));
                EXPECT_EQ(m.Low, -1024.0);
                EXPECT_EQ(m.High, RangeIndexBipolar(static_cast<uint32_t>(range)) ? 1024.0 : 0.0);
                if (!last) {
                    EXPECT_EQ(m.Value, DefaultOffsets[static_cast<int>(range)].toDouble());
                }
            }
            if (last) {
                EXPECT_NEAR(m.Value, c.LastValue, 1e-9);
            }
            const bool pass = passed || !last;
            EXPECT_EQ(m.Pass, pass);
            EXPECT_EQ(m.Low <= m.Value && m.Value <= m.High, pass);
        }
    }
}

// A range whose search ends without a scale has judged nothing: the ranges before it keep their
// figures, it adds none.
TEST_F(ADCalibrate, RangeWhoseSearchFailsReportsNoFigure)
{
    ScanStatus = [this] { return Range == 5 ? 9u : 0u; };
    Run();
    ASSERT_EQ(Ctx.Measurements.size(), 10u);
    EXPECT_EQ(Ctx.Measurements.back().Name, QStringLiteral("range 4 offset"));
    for (const TMeasurement& m : Ctx.Measurements)
        EXPECT_TRUE(m.Pass) << m.Name.toStdString();
}

TEST_F(ADCalibrate, OffsetFollowsTheSpanOfEachRange)
{
    // Range index 0 (0-10 V) and 7 (±1 V) with the same 1 mV ground reading.
    Ground.fill(0.001);
    Run();
    ASSERT_EQ(Ctx.Lines().size(), 16) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.Lines()[1], QStringLiteral("0-10 Offset: -6.5536"));
    EXPECT_EQ(Ctx.Lines()[15], QStringLiteral("  ±1 Offset: -32.768"));
}

TEST_F(ADCalibrate, FailureAtRangeFiveResetsEverySlot)
{
    ScanStatus = [this] { return Range == 5 ? 9u : 0u; };
    QStringList expected = GoodLines(DefaultOffsets, 5);
    // Both reads of the first scale measurement are made; each failing read writes its line.
    expected << "Fail: Error 9 from ADC_ImmediateGetScanV."
             << "Fail: Error 9 from ADC_ImmediateGetScanV."
             << "Reset unfinished cal.";
    EXPECT_EQ(Run(), expected) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.State(), tsFail);
    EXPECT_TRUE(SlotsAtIdentity());
    const std::vector<std::string> calls = Fake.Calls();
    const std::vector<std::string> last(calls.end() - 9, calls.end());
    EXPECT_EQ(last,
              (std::vector<std::string>{
                  "ADC_SetRangeCal(h, 0, 1, 0)", "ADC_SetRangeCal(h, 1, 1, 0)", "ADC_SetRangeCal(h, 2, 1, 0)",
                  "ADC_SetRangeCal(h, 3, 1, 0)", "ADC_SetRangeCal(h, 4, 1, 0)", "ADC_SetRangeCal(h, 5, 1, 0)",
                  "ADC_SetRangeCal(h, 6, 1, 0)", "ADC_SetRangeCal(h, 7, 1, 0)", "ADC_SetCalMode(h, 0)"}));
}

// A range whose calibration the board does not store has not been calibrated.
TEST_F(ADCalibrate, CalibrationTheBoardRefusesToStoreFails)
{
    Fake.On.ADC_SetRangeCal = [this](KorvexHandle, uint32_t range, double scale, double offset) {
        // Only the result of a range carries an offset; the search and the resets write 0.
        if (offset != 0.0)
            return 3u;
        Slots.at(range) = {scale, offset};
        return 0u;
    };
    QStringList expected = GoodLines(DefaultOffsets, 1);
    expected << "Fail: Error 3 from ADC_SetRangeCal."
             << "Reset unfinished cal.";
    EXPECT_EQ(Run(), expected) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.State(), tsFail);
    EXPECT_TRUE(SlotsAtIdentity());
}

// Every range calibrated, then the source switch refuses to go back to the input leads: the run
// fails, and the calibration it wrote does not stay in the board.
TEST_F(ADCalibrate, RefusedFinalCalModeFailsAndResetsEverySlot)
{
    Fake.On.ADC_SetCalMode = [this](KorvexHandle, uint32_t mode) {
        if (mode == CalModeOff)
            return 7u;
        Mode = mode;
        return 0u;
    };
    QStringList expected = GoodLines(DefaultOffsets, 8);
    expected << "Fail: Error 7 from ADC_SetCalMode."
             << "Reset unfinished cal.";
    EXPECT_EQ(Run(), expected) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsFail}));
    EXPECT_TRUE(SlotsAtIdentity());
    // The refused call, the reset of every slot, and one more try at the source switch.
    const std::vector<std::string> calls = Fake.Calls();
    ASSERT_GE(calls.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 10, calls.end()),
              (std::vector<std::string>{"ADC_SetCalMode(h, 0)", "ADC_SetRangeCal(h, 0, 1, 0)",
                                        "ADC_SetRangeCal(h, 1, 1, 0)", "ADC_SetRangeCal(h, 2, 1, 0)",
                                        "ADC_SetRangeCal(h, 3, 1, 0)", "ADC_SetRangeCal(h, 4, 1, 0)",
                                        "ADC_SetRangeCal(h, 5, 1, 0)", "ADC_SetRangeCal(h, 6, 1, 0)",
                                        "ADC_SetRangeCal(h, 7, 1, 0)", "ADC_SetCalMode(h, 0)"}));
}

// The reset that undoes a failed run's calibration is refused: the log says so instead of
// claiming the reset.
TEST_F(ADCalibrate, RefusedResetOfTheUnfinishedCalibrationIsNotCalledAReset)
{
    struct TCase {
        const char* Name;
        bool RefuseFirstReset; // the reset that opens the run is refused too
        QStringList Lines;
    };
    const TCase cases[] = {
        {"only the closing reset refused",
         false,
         {"Fail: Stopped, the station is closing.", "Unfinished cal. not reset: Error 8 from ADC_SetRangeCal."}},
        {"every reset refused",
         true,
         {"Fail: Error 8 from ADC_SetRangeCal.", "Unfinished cal. not reset: Error 8 from ADC_SetRangeCal."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ctx = TScriptedContext();
        Ctx.IsClosing = !c.RefuseFirstReset;
        Fake.On.ADC_SetRangeCal = [this, &c](KorvexHandle, uint32_t range, double scale, double offset) {
            const bool reset = scale == 1.0 && offset == 0.0;
            if (reset && (Ctx.Failed || c.RefuseFirstReset))
                return 8u;
            Slots.at(range) = {scale, offset};
            return 0u;
        };
        EXPECT_EQ(Run(), c.Lines) << Transcript(Ctx.Lines());
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_EQ(Fake.CallsOf("ADC_SetCalMode").back(), "ADC_SetCalMode(h, 0)");
    }
}

TEST_F(ADCalibrate, RefusedSetUpCallFailsBeforeAnyScan)
{
    for (const char* function : {"ADC_SetDifferential", "ADC_SetChScan", "ADC_SetOversample"}) {
        SCOPED_TRACE(function);
        Ctx = TScriptedContext();
        Scans = 0;
        for (const char* other : {"ADC_SetDifferential", "ADC_SetChScan", "ADC_SetOversample"})
            Fake.FailWith(other, 0);
        Fake.FailWith(function, 0xFFFFFFFF);
        EXPECT_EQ(Run(),
                  (QStringList{QStringLiteral("Fail: Error 4294967295 from %1.").arg(QLatin1String(function)),
                               "Reset unfinished cal."}));
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_EQ(Scans, 0);
    }
}

TEST_F(ADCalibrate, RefusedRangeEndsTheRunBeforeItsSearch)
{
    Fake.On.ADC_SetRange = [this](KorvexHandle, int32_t, uint32_t range) {
        if (range == 2)
            return 2u;
        Range = range;
        return 0u;
    };
    QStringList expected = GoodLines(DefaultOffsets, 2);
    expected << "Fail: Error 2 from ADC_SetRange."
             << "Reset unfinished cal.";
    EXPECT_EQ(Run(), expected) << Transcript(Ctx.Lines());
    EXPECT_EQ(Ctx.State(), tsFail);
}

TEST_F(ADCalibrate, BoardsThatCannotBeCalibratedFailAndLeaveIdentity)
{
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        QStringList Lines;
    };
    const TCase cases[] = {
        // The offset read is the only ground read that follows another ground read.
        {"the offset read fails",
         [this] {
             ScanStatus = [this] { return Mode == CalModeUniGround && LastScanMode == CalModeUniGround ? 4u : 0u; };
         },
         {"0-10 Scale: 0.9921875", "Fail: Error 4 from ADC_ImmediateGetScanV.", "Reset unfinished cal."}},
        {"the board stops answering in the search",
         [this] { ScanStatus = [this] { return Scans > 6 ? 5u : 0u; }; },
         {"Fail: Error 5 from ADC_ImmediateGetScanV.", "Fail: Error 5 from ADC_ImmediateGetScanV.",
          "Reset unfinished cal."}},
        {"readings that are not numbers",
         [this] { ReferenceAboveGround = [](double) { return std::numeric_limits<double>::quiet_NaN(); }; },
         {"Fail: Reading NAN from ADC_ImmediateGetScanV.", "Reset unfinished cal."}},
        {"a dead reference reads the same at every scale",
         [this] { ReferenceAboveGround = [](double) { return 0.5; }; },
         {"Fail: Scale search stalled: no usable secant step.", "Reset unfinished cal."}},
        // The errors form a bowl that never reaches zero: the secant overshoots into nothing.
        {"a reference that never reads 0.9 V",
         [this] { ReferenceAboveGround = [](double scale) { return 0.4 + 100 * (scale - 0.97) * (scale - 0.97); }; },
         {"Fail: Scale search found no scale that reads the reference as 0.9 V.", "Reset unfinished cal."}},
        {"a reference that never settles",
         [this] {
             // Alternating sign, shrinking by a hair: every pass improves on the last, none settles.
             ReferenceAboveGround
                 = [this](double) { return 0.9 + (Scans % 4 == 1 ? 0.01 : -0.01) * (1 - Scans * 1e-9); };
         },
         {"Fail: Scale search did not settle in 50 passes.", "Reset unfinished cal."}},
        {"the station is closing",
         [this] { Ctx.IsClosing = true; },
         {"Fail: Stopped, the station is closing.", "Reset unfinished cal."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Slots = {};
        Scans = 0;
        ScanStatus = [] { return 0u; };
        ReferenceAboveGround = [this](double scale) { return scale / Root * 0.9; };
        Ctx.IsClosing = false;
        c.Arrange();
        EXPECT_EQ(Run(), c.Lines) << Transcript(Ctx.Lines());
        EXPECT_EQ(Ctx.State(), tsFail);
        EXPECT_TRUE(SlotsAtIdentity());
        EXPECT_EQ(Mode, CalModeOff);
        EXPECT_EQ(NonFiniteWrites, 0);
    }
}

TEST_F(ADCalibrate, ResetErrorTouchesNoSlotAndLeavesTheModeAlone)
{
    Fake.FailWith("ADC_Reset", 7);
    EXPECT_EQ(Run(), QStringList{"Fail: Error 7 from ADC_Reset."});
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsFail}));
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"ADC_Reset(h)"});
}

} // namespace
