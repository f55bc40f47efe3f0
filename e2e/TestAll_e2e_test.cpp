// Test All as the window runs it, on the station's run without the window: the simulated board
// library loaded as the station loads it, the operator at the bench answering from a script, and
// what the panels, the operator, Test All's overall state and the session tell at the end. What
// only the window shows of a Test All (the master label, the title) is checked in
// Record_e2e_test.cpp.
#include "app/PanelTable.h"
#include "procedures/dac/DacRanges.h"
#include "station/NumberFormats.h"
#include "station/RangeText.h"
#include "station/StationRun.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/ScriptedOperator.h"
#include "testsupport/SimBoardFixture.h"
#include "testsupport/SimProfiles.h"
#include "testsupport/SimTestLines.h"
#include "testsupport/TestAllChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each line of `wanted` starts a line of the log, in this order (other lines may come between).
testing::AssertionResult LogHolds(const QStringList& lines, const QStringList& wanted)
{
    int at = 0;
    for (const QString& line : wanted) {
        while (at < lines.size() && !lines[at].startsWith(line))
            ++at;
        if (at == lines.size())
            return testing::AssertionFailure() << "no line \"" << line.toStdString() << "\" (in order) in:\n"
                                               << lines.join(u'\n').toStdString();
        ++at;
    }
    return testing::AssertionSuccess();
}

// A panel's log: its whole lines; or the start of each line, where the board's noise shows; or
// its key lines in order and its closing line, where the numbers are the board's own.
struct TLog {
    enum TMatch { Whole, Prefixes, KeysAndClosing };
    QStringList Lines;
    TMatch Match = Whole;
};

testing::AssertionResult LogIs(const QStringList& lines, const TLog& log)
{
    switch (log.Match) {
    case TLog::Prefixes:
        return LinesStartWith(lines, log.Lines);
    case TLog::KeysAndClosing:
        if (lines.isEmpty() || lines.last() != log.Lines.last())
            return testing::AssertionFailure()
                << "the log does not close with \"" << log.Lines.last().toStdString() << "\":\n"
                << lines.join(u'\n').toStdString();
        return LogHolds(lines, log.Lines);
    case TLog::Whole:
        break;
    }
    if (lines == log.Lines)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "log:\n" << lines.join(u'\n').toStdString();
}

const TLog NotApplicable = {{QStringLiteral("This test does not apply.")}};

// The serial number on the board's barcode.
const QString Serial = QStringLiteral("E2E0042");

// The log a good board writes in each panel.
TLog GoodLog(size_t entry, const TSimProfile& profile, bool halvecor)
{
    switch (entry) {
    case Barcode:
        return {{QStringLiteral("Barcode: Passed"),
                 QStringLiteral("Scan: \"%1\" SN:\"%2\"").arg(QLatin1String(profile.Model), Serial)}};
    case DioPullup:
        return {{QString(), QStringLiteral("\tDIO Pullup: Passed")}};
    case DioLoopback:
        return {{"\tA to B: Passed", "", "\tB to A: Passed", "", "\tUser DIO: Passed", "", "\tDIO Loopback: Passed"}};
    case CalibrationVoltages:
        return {{"Unip Gnd: Passed", "Bip  Gnd: Passed", "Unip Ref: Passed", "Bip  Ref: Passed", "",
                 "Calibration Voltages: Passed"}};
    case SEUnipolar: {
        // Every channel within its limit writes nothing; channel 1's sweep writes each range.
        TLog log{{QStringLiteral("Channel 1:")}, TLog::Prefixes};
        for (uint8_t r = 0; r < 8; ++r)
            log.Lines << QStringLiteral("\t") + RangeText(r) + QStringLiteral("V: ");
        return log;
    }
    case Differential:
        return profile.Differential ? TLog{} : NotApplicable;
    case ADCalibrate: {
        // The simulated ranges read a little high with a small positive offset.
        TLog log{{}, TLog::Prefixes};
        for (uint8_t r = 0; r < 8; ++r)
            log.Lines << RangeText(r) + QStringLiteral(" Scale: 0.99") << RangeText(r) + QStringLiteral(" Offset: -");
        return log;
    }
    case DARanges:
        if (!profile.HasDacs)
            return NotApplicable;
        return {{QStringLiteral("Writing All DACs: ")
                     + (halvecor ? DacRangeText(DacRangeHalvecor) : QStringLiteral("±10 V")),
                 QStringLiteral("D/A Ranges: Passed")}};
    case DARamp:
        return profile.HasDacs ? TLog{} : NotApplicable;
    case DACalibrate:
        // The customer option fixes the DACs at 0-5 V, calibrated elsewhere.
        if (!profile.HasDacs || halvecor)
            return NotApplicable;
        return {{"Scale:", "×", "×", "×", "×", "Offset:", "D/A Calibrate: Passed"}, TLog::KeysAndClosing};
    default:
        return {}; // SE Ground and SE Bipolar write nothing when every channel passes
    }
}

// The prompts of a good run, as the operator notes them: the panel that asked, what it was, its
// caption.
QStringList GoodPrompts(const TSimProfile& profile, bool halvecor)
{
    QStringList prompts = {"0: barcode scan",
                           "1: information box: No Test Jig",
                           "2: information box: Test Jig Needed",
                           "4: information box: A/D Jig Needed",
                           "5: information box: +10V",
                           "6: information box: 10V Switch"};
    if (profile.HasDacs && !halvecor)
        prompts << "9: DAC ranges";
    if (profile.HasDacs)
        prompts << "10: question: Scope Check";
    return prompts;
}

const char* StateName(TTestState state)
{
    switch (state) {
    case tsTesting:
        return "testing";
    case tsPass:
        return "PASS";
    case tsFail:
        return "FAIL";
    default:
        return "untested";
    }
}

// The station's run with the operator at the bench, as the window holds it: connected to a host,
// Test All run to its end, and what it told on the way.
class StationRunOnSim : public testing::Test {
protected:
    static void SetUpTestSuite() { DecimalSeparator = QLatin1Char('.'); }

    StationRunOnSim()
    {
        Station.SetOperator(&Op);
        Op.Run = &Station.Run();
        QObject::connect(&Station.Run(), &TRunModel::StateChanged, &Station,
                         [this] { MostTestsAtOnce = std::max(MostTestsAtOnce, Station.Run().TestingCount()); });
        QObject::connect(&Station, &TStationRun::OverallShown, &Station,
                         [this](TTestState state) { Overall.push_back(StateName(state)); });
    }

    ~StationRunOnSim() override
    {
        if (Station.Connected())
            Station.Disconnect();
    }

    // Connects to the board on host, with the customer option as given, and runs Test All; the
    // operator knows the board's barcode and answers every prompt.
    testing::AssertionResult TestAll(const QString& host, bool halvecor)
    {
        const TSimProfile* profile = SimProfileOf(host);
        if (!profile)
            return testing::AssertionFailure() << "no profile for " << host.toStdString();
        Op.Model = profile->Model;
        Op.Serial = Serial.toLatin1();
        Op.Halvecor = halvecor;
        if (!Station.Connect(host.toLatin1()))
            return testing::AssertionFailure() << "not connected to " << host.toStdString();
        Station.TestAll();
        return testing::AssertionSuccess();
    }

    QString State(size_t entry) const { return QLatin1String(StateName(Station.Run().State(entry))); }
    QStringList Log(size_t entry) const { return Station.Run().Lines(entry); }

    // Test All has ended, and the run answers: Disconnect clears every panel.
    void ExpectIdleAndDisconnects()
    {
        EXPECT_FALSE(Station.TestRunning());
        Station.Disconnect();
        EXPECT_FALSE(Station.Connected());
        for (size_t i = 0; i < EntryCount; ++i) {
            EXPECT_TRUE(Log(i).isEmpty()) << "entry " << i;
            EXPECT_EQ(Station.Run().State(i), tsUntested) << "entry " << i;
        }
    }

    TScriptedOperator Op;
    TStationRun Station{TSimBoardFixture::Drv(), PanelPlan()};
    // The most panels testing at one moment: more than one is a nested run.
    int MostTestsAtOnce = 0;
    // Test All's overall state, each time the run set it.
    std::vector<std::string> Overall;
};

// ---- Good boards ----

struct TGoodCase {
    const char* Name;
    const char* Host;
    bool Halvecor;
};

const TGoodCase GoodBoards[] = {
    {"Board64", "sim-64", false},
    {"Board128", "sim-128", false},
    {"Board16", "sim-16", false},
    {"Board64NoDacs", "sim-64nd", false},
    // The customer option: pull-downs, and DACs recorded at its fixed 0-5 V.
    {"PulldownHalvecor", "sim-64/pulldown/dac-range:0-5", true},
};

void PrintTo(const TGoodCase& c, std::ostream* os)
{
    *os << c.Name;
}

class GoodBoard : public StationRunOnSim, public testing::WithParamInterface<TGoodCase> { };

TEST_P(GoodBoard, EveryTestPassesWithTheLinesOfAGoodRun)
{
    const TGoodCase& c = GetParam();
    const QString host = QString::fromLatin1(c.Host);
    ASSERT_TRUE(TestAll(host, c.Halvecor));
    const TSimProfile& profile = *SimProfileOf(host);

    EXPECT_EQ(MostTestsAtOnce, 1);
    EXPECT_EQ(Op.Prompts, GoodPrompts(profile, c.Halvecor));
    for (size_t i = 0; i < EntryCount; ++i) {
        SCOPED_TRACE(PanelDesigns[i].Title);
        EXPECT_EQ(State(i), QStringLiteral("PASS"));
        EXPECT_TRUE(LogIs(Log(i), GoodLog(i, profile, c.Halvecor)));
    }
    EXPECT_EQ(Overall, (std::vector<std::string>{"testing", "PASS"}));
    ExpectTestAllRecorded(Station.Run(), host);
    const TBoardSession& session = Station.Run().Session();
    ASSERT_FALSE(session.TestAllRuns.empty());
    EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QStringLiteral("PASS"));
    EXPECT_EQ(session.Model, QLatin1String(profile.Model));
    EXPECT_EQ(session.Serial, Serial);
    EXPECT_EQ(Op.Caption, QStringLiteral("Korvex-O* Test - %1 SN %2").arg(QLatin1String(profile.Model), Serial));
    ExpectIdleAndDisconnects();
    // The board left with every test passed or not applicable.
    EXPECT_EQ(session.Verdict(), QStringLiteral("PASS"));
}

INSTANTIATE_TEST_SUITE_P(Profiles, GoodBoard, testing::ValuesIn(GoodBoards),
                         [](const testing::TestParamInfo<TGoodCase>& info) { return std::string(info.param.Name); });

// ---- One run per fault family ----

// A panel the fault fails, and key lines of its log in order (its closing line among them).
struct TFailing {
    size_t Entry;
    QStringList Lines;
};

struct TFaultCase {
    const char* Name;
    const char* Host;
    std::vector<TFailing> Failing; // every other panel keeps its good result
};

const TFaultCase Faults[] = {
    {"DioStuckAgainstThePulls",
     "sim-64/dio-stuck0:3",
     {{DioPullup, {"\tExpected FFFF, got FFF7", "\tDIO Pullup: Failed"}},
      {DioLoopback,
       {"\tA to B: 128 Failures", "\tB to A: 128 Failures", "\tUser DIO: Passed", "A to B ___0____", "B to A ___0____",
        "\tOverall: 256 Failures", "\tDIO Loopback: Failed"}}}},
    {"DioWithoutPull", "sim-16/no-pull:5", {{DioPullup, {"\tExpected FFFF, got FFDF", "\tDIO Pullup: Failed"}}}},
    {"UserDioStuckHigh",
     "sim-64/udio-stuck1:7",
     {{DioLoopback,
       {"\tA to B: Passed", "\tB to A: Passed", "\tData mismatch clearing user DIO bit 0: expected 00, got 83.",
        "\tData mismatch clearing user DIO bit 1: expected 00, got 83.",
        "\tData mismatch clearing user DIO bit 7: expected 00, got 83.", "\tUser DIO: Failed", "\tOverall: 3 Failures",
        "\tDIO Loopback: Failed"}}}},
    {"UserDioWithoutPull", "sim-64/udio-no-pull:0", {{DioPullup, {"\tExpected 83, got 82", "\tDIO Pullup: Failed"}}}},
    {"ReferenceLow",
     "sim-64nd/ref:0.85",
     {{CalibrationVoltages, {"Unip Ref: Expected", "Bip  Ref: Expected", "Calibration Voltages: Failed"}},
      {ADCalibrate, {"Fail: Scale out of range.", "Reset unfinished cal."}}}},
    // A higher ground narrows the span to the reference: A/D Calibrate's scale goes above 1.
    {"GroundHigh",
     "sim-128/gnd:0.02",
     {{CalibrationVoltages, {"Unip Gnd: Expected", "Bip  Gnd: Expected", "Calibration Voltages: Failed"}},
      {ADCalibrate, {"Fail: Scale out of range.", "Reset unfinished cal."}}}},
    {"AdcOffset",
     "sim-128/adc-offset:0.02",
     {{CalibrationVoltages, {"Unip Gnd: Expected", "Bip  Gnd: Expected", "Calibration Voltages: Failed"}},
      {SEGround, {"Channel  0: expected 0V±  0.010V, got   0.020V", "Channel 127: expected 0V±  0.010V, got   0.020V"}},
      {ADCalibrate, {"Fail: Offset out of range.", "Reset unfinished cal."}}}},
    {"AdcGain", "sim-64nd/adc-gain:-2", {{ADCalibrate, {"Fail: Scale out of range.", "Reset unfinished cal."}}}},
    {"InputOffset",
     "sim-64/ain-offset:5=0.5",
     {{SEGround, {"Channel  5: expected 0V±  0.010V, got   0.5"}},
      {SEUnipolar, {"\tChannel  5: expected   3.33V±  0.300V, got   3.8", "Channel 1:"}},
      {SEBipolar, {"\tChannel  5: expected  -3.33V±  0.300V, got  -2.8"}},
      {Differential, {"\tChannel 5: expected   0.000V±  0.300V, got   0.5"}}}},
    {"DacGain",
     "sim-64/dac-gain:1=8",
     {{DACalibrate,
       {"DAC 1 min-scale cal fail.", "DAC 1 mid-scale cal fail.", "DAC 1 max-scale cal fail.",
        "D/A Calibrate: Failed"}}}},
    {"DacDead",
     "sim-16/dac-dead:2",
     {{DACalibrate, {"DAC 2 reads 32762 ct at max-scale, not above 32762 ct at min-scale", "D/A Calibrate: Failed"}}}},
    {"FailedModelWrite",
     "sim-64/fail:BRD_SetModel=3",
     {{Barcode,
       {"Barcode failure.", "Barcode: Failed", "Error [3] sending Model number string [Korvex-O16-64] to device"}}}},
    {"FailedLineRead",
     "sim-16/fail:DIO_ReadAll=0xFFFFFFFF",
     {{DioPullup, {"\tError 4294967295 from DIO_ReadAll.", "\tDIO Pullup: Failed"}},
      {DioLoopback,
       {"\tA to B: Error 4294967295 from DIO_ReadAll.", "\tB to A: Error 4294967295 from DIO_ReadAll.",
        "\tDIO Loopback: Failed"}}}},
    {"FailedRangeRecord",
     "sim-64/fail:DAC_RecordRange=9",
     {{DARanges, {"Writing All DACs: ±10 V", "D/A Ranges: Error 9 from DAC_RecordRange."}}}},
    {"FailedRampOutput",
     "sim-64/fail:DAC_OutputNCounts=4294967295",
     {{DARamp, {"Fail: DAC_OutputCounts returned error 4294967295."}}}},
    // It stops in the middle of DIO Loopback; every later test fails on its first call.
    {"BoardStopsAnswering",
     "sim-64/dead-after:300",
     {{DioLoopback, {"\tA to B: Error 5 from DIO_ReadAll.", "\tDIO Loopback: Failed"}},
      {CalibrationVoltages, {"Error 5 from ADC_Reset.", "Calibration Voltages: Failed"}},
      {SEGround, {"Error 5 from ADC_Reset."}},
      {SEUnipolar, {"Error 5 from ADC_Reset."}},
      {SEBipolar, {"Error 5 from ADC_Reset."}},
      {Differential, {"Error 5 from ADC_Reset."}},
      {ADCalibrate, {"Fail: Error 5 from ADC_Reset."}},
      {DARanges, {"D/A Ranges: Error 5 from DAC_RecordRange."}},
      {DARamp, {"Fail: DAC_OutputCounts returned error 5."}},
      {DACalibrate, {"Error 5 from ADC_Reset.", "D/A Calibrate: Failed"}}}},
};

void PrintTo(const TFaultCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FaultyBoard : public StationRunOnSim, public testing::WithParamInterface<TFaultCase> { };

TEST_P(FaultyBoard, TheTestsTheFaultReachesFailAndTheRestPass)
{
    const TFaultCase& c = GetParam();
    const QString host = QString::fromLatin1(c.Host);
    ASSERT_TRUE(TestAll(host, false));
    const TSimProfile& profile = *SimProfileOf(host);

    EXPECT_EQ(MostTestsAtOnce, 1);
    for (size_t i = 0; i < EntryCount; ++i) {
        SCOPED_TRACE(PanelDesigns[i].Title);
        const auto failing
            = std::find_if(c.Failing.begin(), c.Failing.end(), [i](const TFailing& f) { return f.Entry == i; });
        if (failing != c.Failing.end()) {
            EXPECT_EQ(State(i), QStringLiteral("FAIL"));
            EXPECT_TRUE(LogHolds(Log(i), failing->Lines));
        } else {
            EXPECT_EQ(State(i), QStringLiteral("PASS"));
            EXPECT_TRUE(LogIs(Log(i), GoodLog(i, profile, false)));
        }
    }
    EXPECT_EQ(Overall, (std::vector<std::string>{"testing", "FAIL"}));
    ExpectTestAllRecorded(Station.Run(), host);
    const TBoardSession& session = Station.Run().Session();
    ASSERT_FALSE(session.TestAllRuns.empty());
    EXPECT_EQ(OutcomeName(session.TestAllRuns.front().Overall), QStringLiteral("FAIL"));
    ExpectIdleAndDisconnects();
    EXPECT_EQ(session.Verdict(), QStringLiteral("FAIL"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyBoard, testing::ValuesIn(Faults),
                         [](const testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.Name); });

} // namespace
