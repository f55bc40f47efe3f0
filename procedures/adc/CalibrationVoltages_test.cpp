/*
 * Checks the calibration voltage test against a fake library, then the count conversion on its
 * own. The fixture's handlers imitate the board: setting a calibration mode stores it in Mode, and
 * the next scan answers from Source or ScanStatus under that mode. Tests change those maps,
 * replace a handler or make a named function fail, then call Run and compare the log, the state,
 * the measurements and the recorded calls. Fake and Ctx live for a whole test, so loops over cases
 * have to undo what the previous case set.
 */
#include "procedures/adc/CalibrationVoltages.h"

#include "devicelib/KorvexCodes.h"
#include "procedures/adc/AdcVocabulary.h"
#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

// A board whose internal sources read the given voltages (by calibration mode).
class CalibrationVoltages : public testing::Test {
protected:
    void SetUp() override
    {
        DecimalSeparator = QLatin1Char('.');
        Board.DeviceHandle = TFakeKorvexDrv::Handle;
        Board.ChannelCount = 64;
        // Remembers the mode so that the scan handler knows which source is connected; without
        // this each scan would look up the same entry.
        Fake.On.ADC_SetCalMode = [this](KorvexHandle, uint32_t mode) {
            Mode = mode;
            return 0u;
        };
        Fake.On.ADC_ImmediateGetScanV = [this](KorvexHandle, double* readings, void*, void*) {
            // An entry in ScanStatus wins over Source, and the buffer is then left untouched, as
            // with a scan that failed.
            auto status = ScanStatus.find(Mode);
            if (status != ScanStatus.end())
                return status->second;
            // Only element 0 is written, which matches the scan of channel 0 alone that the test
            // sets up. A mode missing from Source would read 0 V, because operator[] inserts a
            // zero.
            readings[0] = Source[Mode];
            return 0u;
        };
    }

    // Uses the fixture's Ctx as it stands, so a second call in one test also shows whether the run
    // clears the earlier results.
    QStringList Run()
    {
        CalibrationVoltagesTest(Ctx, Board);
        return Ctx.Lines();
    }

    // Declared before Board, which is initialised from Fake.Drv(); members are built in order of
    // declaration.
    TFakeKorvexDrv Fake;
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
    uint32_t Mode = 0;
    std::map<uint32_t, double> Source{
        {CalModeUniGround, 0.002}, {CalModeBipGround, -0.001}, {CalModeUniRef, 0.9012}, {CalModeBipRef, 0.8991}};
    std::map<uint32_t, uint32_t> ScanStatus;
};

TEST_F(CalibrationVoltages, GoodBoardPassesWithTheWholeCallSequence)
{
    EXPECT_EQ(Run(),
              (QStringList{"Unip Gnd: Passed", "Bip  Gnd: Passed", "Unip Ref: Passed", "Bip  Ref: Passed", "",
                           "Calibration Voltages: Passed"}));
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsPass}));
    EXPECT_EQ(Ctx.MessagePumps, 1);
    // Order matters as much as content. Each check sets the range, then the source, then scans, so
    // a reading belongs to the pair it is judged by. The source is switched off once, after the
    // last check, not between checks.
    const std::vector<std::string> expected = {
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
        "ADC_SetOversample(h, 15)",
        "ADC_SetRange(h, -1, 825241685)",
        "ADC_SetCalMode(h, 1)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
        "ADC_SetRange(h, -1, 825286978)",
        "ADC_SetCalMode(h, 5)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
        "ADC_SetRange(h, -1, 825241685)",
        "ADC_SetCalMode(h, 3)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
        "ADC_SetRange(h, -1, 825286978)",
        "ADC_SetCalMode(h, 7)",
        "ADC_ImmediateGetScanV(h, ptr, null, null)",
        "ADC_SetCalMode(h, 0)",
    };
    EXPECT_EQ(Fake.Calls(), expected);
}

// Sources that read well, in a range, mode or scan the board refused to take, must not pass.
TEST_F(CalibrationVoltages, RefusedSetUpCallFailsWithItsLine)
{
    const QString failed = QStringLiteral("Calibration Voltages: Failed");
    struct TCase {
        const char* Function;
        QStringList Lines;
    };
    // The first four calls belong to the set-up, so a refusal leaves one error line and no checks;
    // the eight refused ADC_SetRangeCal calls also give just one. ADC_SetRange is called inside
    // each check, so its refusal shows up four times.
    const TCase cases[] = {
        {"ADC_SetRangeCal", {"Error 9 from ADC_SetRangeCal.", "", failed}},
        {"ADC_SetDifferential", {"Error 9 from ADC_SetDifferential.", "", failed}},
        {"ADC_SetChScan", {"Error 9 from ADC_SetChScan.", "", failed}},
        {"ADC_SetOversample", {"Error 9 from ADC_SetOversample.", "", failed}},
        {"ADC_SetRange",
         {"Unip Gnd: Error 9 from ADC_SetRange.", "Bip  Gnd: Error 9 from ADC_SetRange.",
          "Unip Ref: Error 9 from ADC_SetRange.", "Bip  Ref: Error 9 from ADC_SetRange.", "", failed}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Function);
        Ctx = TScriptedContext();
        // A failure set in an earlier round would still be in force, so all the functions are put
        // back to status 0 before one is made to fail.
        for (const TCase& other : cases)
            Fake.FailWith(other.Function, 0);
        Fake.FailWith(c.Function, 9);
        EXPECT_EQ(Run(), c.Lines);
        EXPECT_EQ(Ctx.State(), tsFail);
    }
}

TEST_F(CalibrationVoltages, SourceSwitchThatWillNotTurnOffFailsAPassingRun)
{
    Fake.On.ADC_SetCalMode = [this](KorvexHandle, uint32_t mode) {
        // Only switching off is refused; the other modes still have to be stored, or the checks
        // before it would read the wrong source and fail first.
        if (mode == CalModeOff)
            return 6u;
        Mode = mode;
        return 0u;
    };
    EXPECT_EQ(Run(),
              (QStringList{"Unip Gnd: Passed", "Bip  Gnd: Passed", "Unip Ref: Passed", "Bip  Ref: Passed",
                           "Error 6 from ADC_SetCalMode.", "", "Calibration Voltages: Failed"}));
    EXPECT_EQ(Ctx.State(), tsFail);
}

TEST_F(CalibrationVoltages, ReadingExactlyAtTheWindowEdgePassesAndJustBeyondFails)
{
    struct TEdge {
        double Unipolar;
        double Bipolar;
        TTestState State;
    };
    // The window includes its edges. std::nextafter gives the closest double outside, and each
    // failing case moves one range only, so both the upper and the lower edge are proved on their
    // own.
    const TEdge edges[] = {
        {0.00795, -0.00795, tsPass},
        {std::nextafter(0.00795, 1.0), -0.00795, tsFail},
        {0.00795, std::nextafter(-0.00795, -1.0), tsFail},
    };
    for (const TEdge& edge : edges) {
        Source[CalModeUniGround] = edge.Unipolar;
        Source[CalModeBipGround] = edge.Bipolar;
        Run();
        EXPECT_EQ(Ctx.State(), edge.State) << Ctx.Lines().join('\n').toStdString();
    }
}

TEST_F(CalibrationVoltages, FailureLinesShowExpectedToleranceReadingAndCounts)
{
    // Worked counts: 0.01 V / 2 * 65536 = 327.68, rounded to 328 = 0148. -0.0080001 V / 5 * 65536
    // = -104.86, rounded to -105, which wraps to FF97. 0.95 V / 5 * 65536 = 12451.84, rounded to
    // 12452 = 30A4. The second reading is printed as -0.008000 because the line shows six
    // decimals.
    Source = {{CalModeUniGround, 0.01}, {CalModeBipGround, -0.0080001}, {CalModeUniRef, 0.9}, {CalModeBipRef, 0.95}};
    EXPECT_EQ(Run(),
              (QStringList{"Unip Gnd: Expected   0.000V±  0.007950V, got   0.010000V [0148 counts]",
                           "Bip  Gnd: Expected   0.000V±  0.007950V, got  -0.008000V [FF97 counts]", "Unip Ref: Passed",
                           "Bip  Ref: Expected   0.900V±  0.031900V, got   0.950000V [30A4 counts]", "",
                           "Calibration Voltages: Failed"}));
    EXPECT_EQ(Ctx.State(), tsFail);
}

TEST_F(CalibrationVoltages, ScanErrorFailsThatCheckAndTheOthersStillRun)
{
    // The largest 32-bit status must be printed unsigned; as a signed number it would read -1.
    ScanStatus[CalModeBipGround] = 0xFFFFFFFFu;
    EXPECT_EQ(Run(),
              (QStringList{"Unip Gnd: Passed", "Bip  Gnd: Error 4294967295 from ADC_ImmediateGetScanV.",
                           "Unip Ref: Passed", "Bip  Ref: Passed", "", "Calibration Voltages: Failed"}));
    EXPECT_EQ(Ctx.State(), tsFail);
    // The source is switched off after a failed run too, although the status of that call is then
    // not reported.
    EXPECT_EQ(Fake.CallsOf("ADC_SetCalMode").back(), "ADC_SetCalMode(h, 0)");
}

// Each check that reads a number reports it with the window it was held to and its verdict; a
// check that got no reading reports nothing.
TEST_F(CalibrationVoltages, EveryCheckWithAReadingIsReportedWithItsWindowAndVerdict)
{
    // What one reported measurement should hold; Mode finds the voltage the fake supplied for it.
    struct TFigure {
        const char* Name;
        uint32_t Mode;
        double Expected;
        double Tolerance;
        bool Pass;
    };
    const TFigure unipGnd{"Unip Gnd", CalModeUniGround, 0.0, 0.00795, true};
    // The measurement name has a single space, while the log line for the same check pads it to
    // "Bip  Gnd" with two.
    const TFigure bipGnd{"Bip Gnd", CalModeBipGround, 0.0, 0.00795, true};
    const TFigure unipRef{"Unip Ref", CalModeUniRef, 0.9, 0.0319, true};
    const TFigure bipRef{"Bip Ref", CalModeBipRef, 0.9, 0.0319, true};
    TFigure bipRefFails = bipRef;
    bipRefFails.Pass = false;
    struct TCase {
        const char* Name;
        std::map<uint32_t, double> Source;   // modes whose reading differs from the good board's
        std::map<uint32_t, uint32_t> Status; // modes whose scan fails
        uint32_t ResetStatus;
        std::vector<TFigure> Figures;
    };
    const TCase cases[] = {
        {"all pass", {}, {}, 0, {unipGnd, bipGnd, unipRef, bipRef}},
        {"the bipolar reference reads high", {{CalModeBipRef, 0.95}}, {}, 0, {unipGnd, bipGnd, unipRef, bipRefFails}},
        {"a check without a reading", {}, {{CalModeUniRef, 3}}, 0, {unipGnd, bipGnd, bipRef}},
        {"the reset fails", {}, {}, 7, {}},
    };
    // Copied before the loop, since each case overwrites entries of Source.
    const std::map<uint32_t, double> good = Source;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Ctx = TScriptedContext();
        Source = good;
        for (const auto& [mode, volts] : c.Source)
            Source[mode] = volts;
        // Replacing the whole map also drops the failures of the case before; the reset status
        // below is cleared likewise by the cases that pass 0.
        ScanStatus = c.Status;
        Fake.FailWith("ADC_Reset", c.ResetStatus);
        Run();
        // Figures are matched by position among the checks that gave a reading. With the unipolar
        // reference scan failing, the bipolar reference moves up to index 2. The size must hold
        // before the loop indexes both lists.
        ASSERT_EQ(Ctx.Measurements.size(), c.Figures.size());
        for (size_t i = 0; i < c.Figures.size(); ++i) {
            const TFigure& f = c.Figures[i];
            const TMeasurement& m = Ctx.Measurements[i];
            SCOPED_TRACE(f.Name);
            EXPECT_EQ(m.Name, QString::fromLatin1(f.Name));
            // Compared exactly: the measurement carries the reading itself, not the rounded figure
            // of the log line.
            EXPECT_EQ(m.Value, Source[f.Mode]);
            EXPECT_EQ(m.Unit, QStringLiteral("V"));
            EXPECT_DOUBLE_EQ(m.Low, f.Expected - f.Tolerance);
            EXPECT_DOUBLE_EQ(m.High, f.Expected + f.Tolerance);
            EXPECT_EQ(m.Pass, f.Pass);
            // The reported limits must lead to the same verdict as the check: 0.95 V lies above
            // 0.9 + 0.0319 = 0.9319 V, so Pass must be false.
            EXPECT_EQ(m.Low <= m.Value && m.Value <= m.High, f.Pass);
        }
        EXPECT_FALSE(Ctx.NotApplicable);
    }
}

TEST_F(CalibrationVoltages, ResetErrorStopsBeforeTouchingTheCalibrations)
{
    Fake.FailWith("ADC_Reset", 7);
    EXPECT_EQ(Run(), (QStringList{"Error 7 from ADC_Reset.", "", "Calibration Voltages: Failed"}));
    // With the reset refused, not even the final ADC_SetCalMode is sent, because it sits inside
    // the same branch as the checks.
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"ADC_Reset(h)"});
    EXPECT_EQ(Ctx.States, (std::vector<TTestState>{tsTesting, tsFail}));
}

TEST_F(CalibrationVoltages, NoBoardConnectedFailsWithTheLibraryStatus)
{
    Board.DeviceHandle = nullptr;
    Board.ChannelCount = 0; // profile never read
    Fake.FailWith("ADC_Reset", 1);
    EXPECT_EQ(Run(), (QStringList{"Error 1 from ADC_Reset.", "", "Calibration Voltages: Failed"}));
    // The null handle is handed on to the library, and its status is what gets reported; the test
    // has no check of its own for a missing board.
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"ADC_Reset(null)"});
}

TEST_F(CalibrationVoltages, UnreadProfileStillGivesTheLibraryARoomyBuffer)
{
    Board.ChannelCount = 0;
    // Counts the scans that filled the buffer to the end; four are expected, one for each check.
    size_t writable = 0;
    Fake.On.ADC_ImmediateGetScanV = [&](KorvexHandle, double* readings, void*, void*) {
        // A library that writes a whole 128-channel scan must stay inside the buffer (ASan checks).
        for (int k = 0; k < MaxChannelCount; ++k)
            readings[k] = 0.0;
        ++writable;
        return 0u;
    };
    // The replaced scan handler no longer reads Source. All readings are 0 V here, and the verdict
    // is deliberately left unasserted, since only the buffer size matters.
    Source.clear();
    Run();
    EXPECT_EQ(writable, 4u);
}

TEST_F(CalibrationVoltages, LibraryThatReportsSuccessButWritesNothingFailsEveryCheck)
{
    // A reading of 0 V would pass both ground checks; an unwritten buffer must not.
    Fake.On.ADC_ImmediateGetScanV = [](KorvexHandle, double*, void*, void*) { return 0u; };
    const QStringList lines = Run();
    // Four checks, the blank line and the verdict; asserted first because the lines are then read
    // by index.
    ASSERT_EQ(lines.size(), 6);
    // The count figure is 0000 because VoltsToCounts returns 0 for a reading that is not finite.
    EXPECT_EQ(lines[0].toStdString(), "Unip Gnd: Expected   0.000V±  0.007950V, got        NANV [0000 counts]");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].contains(QStringLiteral("NAN"))) << lines[i].toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Calibration Voltages: Failed"));
    EXPECT_EQ(Ctx.State(), tsFail);
}

TEST_F(CalibrationVoltages, RerunClearsTheEarlierLog)
{
    Fake.FailWith("ADC_Reset", 7);
    Run();
    Fake.FailWith("ADC_Reset", 0);
    // The first run left three lines, so a log that was not cleared would hold nine. The pass
    // below also needs the earlier failed flag to be gone.
    EXPECT_EQ(Run().size(), 6);
    EXPECT_EQ(Ctx.State(), tsPass);
}

// One conversion: a range code, a reading and the 16-bit figure expected for it.
struct TCountCase {
    uint32_t RangeCode;
    double Volts;
    uint16_t Counts;
};

TEST(VoltsToCounts, ScalesByTheCodeBitsAndWrapsOutOfRangeReadings)
{
    // RangeUni1V has bit 1 clear and bit 2 set, so volts are multiplied by 32768; RangeBip1V has
    // them the other way round, which gives 13107.2. Dividing by 32768 is exact in binary, so the
    // two halfway cases really land on 0.5 and 1.5.
    const TCountCase cases[] = {
        {RangeUni1V, 0.01, 0x0148},   // 327.68 -> 328
        {RangeBip1V, 0.95, 0x30A4},   // 12451.84 -> 12452
        {RangeUni1V, 0.5 / 32768, 0}, // 0.5 -> 0, halves to even
        {RangeUni1V, 1.5 / 32768, 2}, // 1.5 -> 2
        {RangeBip1V, -0.001, 0xFFF3}, // -13.1 -> -13, shown as 16-bit two's complement
        {RangeUni1V, 2.0, 0x0000},    // 65536 -> wraps
        {RangeUni10V, 1.0, 0x8000},   // the code's own bits decide, not the range it names
        {RangeUni1V, std::numeric_limits<double>::quiet_NaN(), 0},
        {RangeUni1V, std::numeric_limits<double>::infinity(), 0},
    };
    for (const TCountCase& c : cases)
        EXPECT_EQ(VoltsToCounts(c.RangeCode, c.Volts), c.Counts) << c.Volts;
}

} // namespace
