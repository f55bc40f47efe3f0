// The results record as a test engineer reads it after a technician's run: the station's real
// windows on the simulated boards, keeping their record as --results does, and the station program
// itself stopped in the middle of a test.
#include "StationOnSim.h"

#include "app/MainUnit.h"
#include "app/PanelTable.h"
#include "records/RecordSummary.h"
#include "records/ResultsRecord.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/ProbedStation.h"
#include "testsupport/RecordFiles.h"
#include "testsupport/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

testing::AssertionResult ConformsToSchema(const QJsonObject& record)
{
    const QStringList faults = RecordSchemaFaults(record);
    if (faults.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << faults.join(u'\n').toStdString();
}

// The only record in dir, named by its day and the board's serial.
// The one record in dir; a failure when there is not exactly one (the caller stops there).
testing::AssertionResult TheOnlyRecord(const QString& dir, QJsonObject& record)
{
    const QStringList files = FilesUnder(dir);
    if (files.size() != 1)
        return testing::AssertionFailure() << "records: " << files.join(u' ').toStdString();
    static const QRegularExpression name(QStringLiteral(R"(^\d{4}-\d\d-\d\d/\d{6}\.\d{3}Z_E2E0042\.json$)"));
    EXPECT_TRUE(name.match(files.front()).hasMatch()) << files.front().toStdString();
    record = ReadRecord(dir + u'/' + files.front());
    EXPECT_TRUE(ConformsToSchema(record));
    return testing::AssertionSuccess();
}

// The entry's test, or an empty object when the record has no such test (a failure then shows
// in what the caller expects of it, never an access out of bounds).
QJsonObject RecordedTest(const QJsonObject& record, size_t entry)
{
    return record[QStringLiteral("tests")].toArray().at(qsizetype(entry)).toObject();
}

QJsonArray Attempts(const QJsonObject& record, size_t entry)
{
    return RecordedTest(record, entry)[QStringLiteral("attempts")].toArray();
}

QJsonArray Measurements(const QJsonObject& attempt)
{
    return attempt[QStringLiteral("measurements")].toArray();
}

QJsonObject MeasurementNamed(const QJsonArray& measurements, const QString& name)
{
    for (const QJsonValue& m : measurements)
        if (m[QStringLiteral("name")].toString() == name)
            return m.toObject();
    return {};
}

QStringList Strings(const QJsonValue& array)
{
    QStringList strings;
    for (const QJsonValue& v : array.toArray())
        strings << v.toString();
    return strings;
}

// A station whose windows keep their record in a fresh results folder, as --results does.
class RecordOnSim : public TestAllOnSim {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        KeepResultsRecord(Station.Windows, Dir, Library);
    }

    // Test All on the board, then Disconnect: the screen as it stood at the end of the run, which
    // the session holds as shown; no prompt is left open and Disconnect clears the panels.
    struct TShown {
        QStringList States;
        std::vector<QStringList> Logs;
        QString Overall;
        QString Title;
    };
    TShown TestAllAndDisconnect(const QString& host)
    {
        TShown shown;
        EXPECT_TRUE(Station.Connect(host, false));
        const auto op = Station.TestAll(BenchFor(host));
        EXPECT_FALSE(op->TimedOut) << "Test All did not end";
        for (size_t i = 0; i < EntryCount; ++i) {
            shown.States << Station.State(i);
            shown.Logs.push_back(Station.Log(i));
        }
        shown.Overall = Controls(*Station.Form).MasterResultLabel->text();
        shown.Title = Station.Form->windowTitle();
        Station.ExpectRecordedAsShown(host);
        Station.ExpectQuietAndDisconnects();
        return shown;
    }

    QTemporaryDir Temp;
    QString Dir = Temp.path() + QStringLiteral("/results");
    const QString Library = QStringLiteral("libKorvexDrv.so");
    StationOnSim Station;
};

// ---- Test All's record, as the screen showed it ----

// A measurement that must be in the record: its test and name, and whether it passed.
struct TMeasured {
    size_t Entry;
    const char* Name;
    bool Pass;
};

struct TRecordCase {
    const char* Name;
    const char* Host;
    std::set<size_t> NotApplicable;
    std::set<size_t> Failing;
    std::vector<TMeasured> Measured;
    const char* Verdict;
};

const TRecordCase RecordCases[] = {
    {"Board64",
     "sim-64",
     {},
     {},
     {{CalibrationVoltages, "Unip Gnd", true},
      {CalibrationVoltages, "Bip Ref", true},
      {SEGround, "channel 63", true},
      {SEUnipolar, "channel 1 (0-10V)", true},
      {SEBipolar, "channel 0", true},
      {Differential, "channel 31", true},
      {ADCalibrate, "range 7 offset", true},
      {DACalibrate, "DAC 3 max", true}},
     "PASS"},
    // The board has neither differential inputs nor DACs: those tests did not run, and say so.
    {"Board128NotApplicable",
     "sim-128",
     {Differential, DARanges, DARamp, DACalibrate},
     {},
     {{SEGround, "channel 127", true}},
     "PASS"},
    {"InputOffset",
     "sim-64/ain-offset:5=0.5",
     {},
     {SEGround, SEUnipolar, SEBipolar, Differential},
     {{SEGround, "channel 5", false}, {SEGround, "channel 4", true}, {SEBipolar, "channel 5", false}},
     "FAIL"},
    {"ReferenceLow",
     "sim-64nd/ref:0.85",
     {DARanges, DARamp, DACalibrate},
     {CalibrationVoltages, ADCalibrate},
     {{CalibrationVoltages, "Unip Ref", false},
      {CalibrationVoltages, "Unip Gnd", true},
      {ADCalibrate, "range 0 scale", false}},
     "FAIL"},
};

void PrintTo(const TRecordCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TestAllRecord : public RecordOnSim, public testing::WithParamInterface<TRecordCase> { };

TEST_P(TestAllRecord, HoldsEveryTestAsTheScreenShowedItWithItsMeasurements)
{
    const TRecordCase& c = GetParam();
    const QString host = QString::fromLatin1(c.Host);
    const TShown shown = TestAllAndDisconnect(host);
    EXPECT_EQ(shown.Overall, QLatin1String(c.Verdict));
    // The barcode test set the caption from what it wrote into the board.
    EXPECT_EQ(shown.Title,
              QStringLiteral("Korvex-O* Test - %1 SN %2").arg(QLatin1String(ProfileOf(host).Model), Serial));
    EXPECT_EQ(Station.Windows.Record->Problem(), QString());

    QJsonObject record;
    ASSERT_TRUE(TheOnlyRecord(Dir, record));
    EXPECT_TRUE(record[QStringLiteral("complete")].toBool());
    EXPECT_EQ(record[QStringLiteral("verdict")].toString(), QLatin1String(c.Verdict));
    EXPECT_EQ(record[QStringLiteral("board")][QStringLiteral("host")].toString(), host);
    EXPECT_EQ(record[QStringLiteral("board")][QStringLiteral("serial")].toString(), Serial);
    EXPECT_EQ(record[QStringLiteral("board")][QStringLiteral("model")].toString(),
              QLatin1String(ProfileOf(host).Model));
    EXPECT_EQ(record[QStringLiteral("station")][QStringLiteral("library")].toString(), Library);
    const QJsonArray runs = record[QStringLiteral("testAllRuns")].toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0][QStringLiteral("overall")].toString(), shown.Overall);

    ASSERT_EQ(record[QStringLiteral("tests")].toArray().size(), qsizetype(EntryCount));
    for (size_t i = 0; i < EntryCount; ++i) {
        SCOPED_TRACE(PanelDesigns[i].Title);
        const QJsonObject test = RecordedTest(record, i);
        EXPECT_EQ(test[QStringLiteral("title")].toString(), QLatin1String(PanelDesigns[i].Title));
        const QString expected = c.Failing.count(i) ? QStringLiteral("FAIL")
            : c.NotApplicable.count(i)              ? QStringLiteral("NOT_APPLICABLE")
                                                    : QStringLiteral("PASS");
        EXPECT_EQ(test[QStringLiteral("outcome")].toString(), expected);
        EXPECT_EQ(OutcomeName(OutcomeShown(shown.States[qsizetype(i)], shown.Logs[i])), expected)
            << "the screen showed it";
        const QJsonArray attempts = Attempts(record, i);
        ASSERT_EQ(attempts.size(), 1);
        EXPECT_EQ(attempts[0][QStringLiteral("startedBy")].toString(), QStringLiteral("test_all"));
        EXPECT_EQ(attempts[0][QStringLiteral("outcome")].toString(), expected);
        EXPECT_EQ(Strings(attempts[0][QStringLiteral("lines")]), shown.Logs[i]);
        // A test that did not apply measured nothing; a failed analog test measured what failed it.
        if (c.NotApplicable.count(i)) {
            EXPECT_TRUE(Measurements(attempts[0].toObject()).isEmpty());
        }
    }
    for (const TMeasured& m : c.Measured) {
        SCOPED_TRACE(std::string(PanelDesigns[m.Entry].Title) + ": " + m.Name);
        const QJsonArray measured = Measurements(Attempts(record, m.Entry)[0].toObject());
        const QJsonObject measurement = MeasurementNamed(measured, QLatin1String(m.Name));
        ASSERT_FALSE(measurement.isEmpty()) << "not measured; measured:\n"
                                            << QJsonDocument(measured).toJson().left(2000).toStdString();
        EXPECT_TRUE(measurement[QStringLiteral("value")].isDouble());
        EXPECT_EQ(measurement[QStringLiteral("pass")].toBool(), m.Pass);
    }
    // An input test measures every channel the board has.
    EXPECT_EQ(Measurements(Attempts(record, SEGround)[0].toObject()).size(),
              record[QStringLiteral("board")][QStringLiteral("profile")][QStringLiteral("channels")].toInt());

    // The engineer's command reads the same: the session, its verdict and the tests that failed.
    const TRecordSet set = ReadRecords(Dir);
    EXPECT_TRUE(set.Warnings.isEmpty()) << set.Warnings.join(u'\n').toStdString();
    ASSERT_EQ(set.Sessions.size(), 1u);
    EXPECT_EQ(set.Sessions[0].Verdict, QLatin1String(c.Verdict));
    QStringList failedTitles;
    for (size_t i : c.Failing)
        failedTitles << QLatin1String(PanelDesigns[i].Title);
    EXPECT_EQ(set.Sessions[0].FailedTests, failedTitles);
}

INSTANTIATE_TEST_SUITE_P(Boards, TestAllRecord, testing::ValuesIn(RecordCases),
                         [](const testing::TestParamInfo<TRecordCase>& info) { return std::string(info.param.Name); });

TEST_F(RecordOnSim, RetestKeepsBothAttempts)
{
    const QString host = QStringLiteral("sim-64nd/ref:0.85");
    ASSERT_TRUE(Station.Connect(host, false));
    ASSERT_FALSE(Station.TestAll(BenchFor(host))->TimedOut);
    ASSERT_EQ(Station.State(CalibrationVoltages), QStringLiteral("FAIL"));
    const QStringList firstLog = Station.Log(CalibrationVoltages);
    ASSERT_FALSE(Station.TestOne(CalibrationVoltages, BenchFor(host))->TimedOut);
    const QStringList retestLog = Station.Log(CalibrationVoltages);

    // Written after the retest, before the session ends.
    QJsonObject record;
    ASSERT_TRUE(TheOnlyRecord(Dir, record));
    EXPECT_FALSE(record[QStringLiteral("complete")].toBool());
    EXPECT_EQ(record[QStringLiteral("verdict")].toString(), QStringLiteral("FAIL"));
    const QJsonArray attempts = Attempts(record, CalibrationVoltages);
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(attempts[0][QStringLiteral("startedBy")].toString(), QStringLiteral("test_all"));
    EXPECT_EQ(attempts[1][QStringLiteral("startedBy")].toString(), QStringLiteral("single"));
    EXPECT_EQ(Strings(attempts[0][QStringLiteral("lines")]), firstLog);
    EXPECT_EQ(Strings(attempts[1][QStringLiteral("lines")]), retestLog);
    for (const QJsonValue& attempt : attempts) {
        EXPECT_EQ(attempt[QStringLiteral("outcome")].toString(), QStringLiteral("FAIL"));
        EXPECT_FALSE(MeasurementNamed(Measurements(attempt.toObject()), QStringLiteral("Unip Ref")).isEmpty());
    }
    EXPECT_EQ(Attempts(record, SEGround).size(), 1) << "only the retested test has a second attempt";
    EXPECT_EQ(record[QStringLiteral("testAllRuns")].toArray().size(), 1);

    Controls(*Station.Form).DisconnectButton->click();
    ASSERT_TRUE(TheOnlyRecord(Dir, record));
    EXPECT_TRUE(record[QStringLiteral("complete")].toBool());
}

// The record of a session with no Barcode test, named by its host.
QJsonObject TheOnlyHostRecord(const QString& dir)
{
    const QStringList files = FilesUnder(dir);
    if (files.size() != 1) {
        ADD_FAILURE() << "records: " << files.join(u' ').toStdString();
        return {};
    }
    const QJsonObject record = ReadRecord(dir + u'/' + files.front());
    EXPECT_TRUE(ConformsToSchema(record));
    return record;
}

// What decided each result is in the record: the limits as the test judged with them, the
// tester's answer on the scope, the ranges chosen in the dialog, the DIO lines bit by bit, and the
// Halvecor option, which makes D/A Calibrate not apply on a board that has DACs.
TEST_F(RecordOnSim, SaysWhatDecidedEachResult)
{
    for (const bool halvecor : {false, true}) {
        SCOPED_TRACE(halvecor ? "Halvecor" : "no option");
        const QString host = QStringLiteral("sim-64/pulldown");
        ASSERT_TRUE(Station.Connect(host, halvecor));
        TStationOperator::TBench bench = BenchFor(host, {0, 1, 2, 3});
        bench.ScopeAnswer = TPendingQuestion::IdNo;
        for (const size_t entry : {DioPullup, SEGround, DARanges, DARamp, DACalibrate})
            ASSERT_FALSE(Station.TestOne(entry, bench)->TimedOut) << PanelDesigns[entry].Title;
        Controls(*Station.Form).DisconnectButton->click();
        const QJsonObject record = TheOnlyHostRecord(Dir);
        ASSERT_TRUE(QDir(Dir).removeRecursively());
        EXPECT_TRUE(record[QStringLiteral("board")][QStringLiteral("profile")][QStringLiteral("hasDacs")].toBool());

        for (const size_t entry : {DioPullup, SEGround, DARanges, DARamp, DACalibrate}) {
            EXPECT_EQ(Attempts(record, entry)[0][QStringLiteral("options")][QStringLiteral("halvecor")].toBool(),
                      halvecor)
                << PanelDesigns[entry].Title;
        }
        // ±0.01 V, not the float widened.
        const QJsonObject ground = Measurements(Attempts(record, SEGround)[0].toObject())[0].toObject();
        EXPECT_EQ(ground[QStringLiteral("low")].toDouble(), -0.01);
        EXPECT_EQ(ground[QStringLiteral("high")].toDouble(), 0.01);

        // Pull-downs are right only under the option; the readings say so bit by bit.
        const QJsonObject pullup = Attempts(record, DioPullup)[0].toObject();
        EXPECT_EQ(pullup[QStringLiteral("outcome")].toString(),
                  halvecor ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
        const QJsonArray bits = pullup[QStringLiteral("bits")].toArray();
        ASSERT_EQ(bits.size(), 2);
        QJsonArray low;
        QJsonArray high;
        for (int bit = 0; bit < 16; ++bit) {
            low.append(0);
            high.append(1);
        }
        EXPECT_EQ(bits[0][QStringLiteral("name")].toString(), QStringLiteral("DIO lines"));
        EXPECT_EQ(bits[0][QStringLiteral("read")].toArray(), low);
        EXPECT_EQ(bits[0][QStringLiteral("expected")].toArray(), halvecor ? low : high);
        EXPECT_EQ(bits[0][QStringLiteral("pass")].toBool(), halvecor);

        // The dialog asks only without the option; the tester's No fails the ramp either way.
        const QJsonArray ranges = Attempts(record, DARanges)[0][QStringLiteral("answers")].toArray();
        if (halvecor) {
            EXPECT_TRUE(ranges.isEmpty());
        } else {
            ASSERT_EQ(ranges.size(), 1);
            EXPECT_EQ(ranges[0][QStringLiteral("question")].toString(), QStringLiteral("DAC Range(s)"));
            EXPECT_EQ(ranges[0][QStringLiteral("answer")].toString(), QStringLiteral("OK"));
            EXPECT_EQ(Strings(ranges[0][QStringLiteral("choices")]),
                      (QStringList{QStringLiteral("0-5 V"), QStringLiteral("±5 V"), QStringLiteral("0-10 V"),
                                   QStringLiteral("±10 V")}));
        }
        const QJsonObject ramp = Attempts(record, DARamp)[0].toObject();
        EXPECT_EQ(ramp[QStringLiteral("outcome")].toString(), QStringLiteral("FAIL"));
        const QJsonArray scope = ramp[QStringLiteral("answers")].toArray();
        ASSERT_EQ(scope.size(), 1);
        EXPECT_EQ(scope[0][QStringLiteral("question")].toString(), QStringLiteral("Scope Check"));
        EXPECT_EQ(scope[0][QStringLiteral("answer")].toString(), QStringLiteral("No"));

        const QJsonObject calibrate = Attempts(record, DACalibrate)[0].toObject();
        if (halvecor) {
            EXPECT_EQ(calibrate[QStringLiteral("outcome")].toString(), QStringLiteral("NOT_APPLICABLE"));
            EXPECT_EQ(calibrate[QStringLiteral("notApplicableReason")].toString(),
                      QStringLiteral("the Halvecor option is checked"));
        } else {
            EXPECT_FALSE(calibrate.contains(QStringLiteral("notApplicableReason")));
        }
    }
}

// Closing the window in the middle of a test: the record keeps the lines the test had written,
// marked interrupted (what it writes while winding down is the screen's alone).
TEST_F(RecordOnSim, WindowClosedMidTestKeepsTheLinesWrittenBeforeIt)
{
    const QString host = QStringLiteral("sim-64");
    ASSERT_TRUE(Station.Connect(host, false));
    QStringList shownAtClose;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (Station.Log(ADCalibrate).size() >= 2 && shownAtClose.isEmpty()) {
            shownAtClose = Station.Log(ADCalibrate);
            Station.Form->close();
        }
    });
    closer.start(1);
    Station.TestOne(ADCalibrate, BenchFor(host));
    closer.stop();
    ASSERT_GE(shownAtClose.size(), 2) << "the test ended before the close";

    const QJsonObject record = TheOnlyHostRecord(Dir);
    EXPECT_TRUE(record[QStringLiteral("complete")].toBool());
    const QJsonArray attempts = Attempts(record, ADCalibrate);
    ASSERT_EQ(attempts.size(), 1);
    EXPECT_EQ(attempts[0][QStringLiteral("outcome")].toString(), QStringLiteral("INTERRUPTED"));
    EXPECT_EQ(Strings(attempts[0][QStringLiteral("lines")]), shownAtClose);
    EXPECT_FALSE(Measurements(attempts[0].toObject()).isEmpty()) << "the figures judged before the close";
}

// The folder cannot be written: testing goes on as without a record, and the caption says so until
// a write succeeds; that write carries the errors.
TEST_F(RecordOnSim, ReadOnlyFolderShowsNotSavedAndTestingGoesOn)
{
    ASSERT_TRUE(QDir().mkpath(Dir));
    chmod(QFile::encodeName(Temp.path()).constData(), 0755); // open to the unprivileged user too
    TUnprivileged unprivileged(Dir);
    ASSERT_EQ(chmod(QFile::encodeName(Dir).constData(), 0555), 0);

    const QString host = QStringLiteral("sim-64");
    ASSERT_TRUE(Station.Connect(host, false));
    ASSERT_FALSE(Station.TestAll(BenchFor(host))->TimedOut);
    for (size_t i = 0; i < EntryCount; ++i)
        EXPECT_EQ(Station.State(i), QStringLiteral("PASS")) << PanelDesigns[i].Title;
    EXPECT_EQ(Controls(*Station.Form).MasterResultLabel->text(), QStringLiteral("PASS"));
    EXPECT_TRUE(Station.Form->windowTitle().contains(QStringLiteral("record not saved")))
        << Station.Form->windowTitle().toStdString();
    EXPECT_TRUE(FilesUnder(Dir).isEmpty());

    ASSERT_EQ(chmod(QFile::encodeName(Dir).constData(), 0755), 0);
    Controls(*Station.Form).DisconnectButton->click();
    EXPECT_FALSE(Station.Form->windowTitle().contains(QStringLiteral("not saved")))
        << Station.Form->windowTitle().toStdString();
    QJsonObject record;
    ASSERT_TRUE(TheOnlyRecord(Dir, record));
    EXPECT_EQ(record[QStringLiteral("verdict")].toString(), QStringLiteral("PASS"));
    EXPECT_FALSE(record[QStringLiteral("writeErrors")].toArray().isEmpty());
}

// A results folder that cannot be made is told at the start, before any test; testing still works.
TEST_F(TestAllOnSim, UnusableResultsFolderIsToldAtTheStart)
{
    QTemporaryDir temp;
    QFile blocker(temp.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StationOnSim station;
    KeepResultsRecord(station.Windows, blocker.fileName() + QStringLiteral("/results"), QStringLiteral("lib"));
    EXPECT_TRUE(station.Form->windowTitle().startsWith(QStringLiteral("record not saved")))
        << station.Form->windowTitle().toStdString();
    ASSERT_TRUE(station.Connect(QStringLiteral("sim-64"), false));
    ASSERT_FALSE(station.TestOne(CalibrationVoltages, BenchFor(QStringLiteral("sim-64")))->TimedOut);
    EXPECT_EQ(station.State(CalibrationVoltages), QStringLiteral("PASS"));
}

// ---- The station program ----

// The station program itself, its probe (preloaded) connecting to sim-64 and pressing one panel's
// Test on a slow simulated board.
class StationProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Temp.isValid()); }

    // Starts the program with arguments and the environment's changes, the probe testing panel.
    testing::AssertionResult Start(const QStringList& arguments, const char* panel,
                                   const QProcessEnvironment& changes = {})
    {
        QProcessEnvironment slow = changes;
        if (!slow.contains(QStringLiteral("KORVEXSIM_LATENCY_MS")))
            slow.insert(QStringLiteral("KORVEXSIM_LATENCY_MS"), QStringLiteral("5"));
        return Probed.Start(QStringLiteral(KORVEX_STATION), QStringLiteral(KORVEX_PROBE), arguments,
                            QLatin1String(panel), slow);
    }

    testing::AssertionResult Says(const QByteArray& line) { return Probed.Says(line); }
    testing::AssertionResult Ends(int signal) { return Probed.Ends(signal); }

    QTemporaryDir Temp;
    QString Dir = Temp.path() + QStringLiteral("/results");
    TProbedStation Probed;
    QProcess& Station = Probed.Process;
    QByteArray& Output = Probed.Output;
};

// Without --results the program writes nothing: not in the home folder, the temporary folder or
// the folder it was started in.
TEST_F(StationProgram, WithoutAResultsFolderATestWritesNoFile)
{
    QTemporaryDir home;
    QTemporaryDir temp;
    QTemporaryDir work;
    QProcessEnvironment changes;
    changes.insert(QStringLiteral("HOME"), home.path());
    changes.insert(QStringLiteral("TMPDIR"), temp.path());
    Station.setWorkingDirectory(work.path());
    ASSERT_TRUE(Start({}, "CalibrationVoltages", changes));
    ASSERT_TRUE(Says("probe: ended: PASS"));
    ASSERT_TRUE(Ends(SIGTERM));
    for (const QTemporaryDir* dir : {&home, &temp, &work})
        EXPECT_EQ(FilesUnder(dir->path()), QStringList()) << dir->path().toStdString();
}

// Nor do the windows during a Test All, made as the program makes them without --results.
TEST_F(TestAllOnSim, WithoutAResultsFolderTestAllWritesNoFile)
{
    QTemporaryDir home;
    QTemporaryDir temp;
    QTemporaryDir work;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const QString savedWork = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QDir::setCurrent(work.path());
    QString result;
    {
        StationOnSim station;
        EXPECT_TRUE(station.Connect(QStringLiteral("sim-64"), false));
        EXPECT_FALSE(station.TestAll(BenchFor(QStringLiteral("sim-64")))->TimedOut);
        result = Controls(*station.Form).MasterResultLabel->text();
        Controls(*station.Form).DisconnectButton->click();
    }
    QDir::setCurrent(savedWork);
    qputenv("HOME", savedHome);
    qputenv("TMPDIR", savedTemp);
    EXPECT_EQ(result, QStringLiteral("PASS"));
    for (const QTemporaryDir* dir : {&home, &temp, &work})
        EXPECT_EQ(FilesUnder(dir->path()), QStringList()) << dir->path().toStdString();
}

// The program started with a results folder that cannot be made says why on stderr at once, and
// still tests.
TEST_F(StationProgram, UnusableResultsFolderIsToldAtTheStart)
{
    QFile blocker(Temp.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(
        Start({QStringLiteral("--results"), blocker.fileName() + QStringLiteral("/results")}, "CalibrationVoltages"));
    ASSERT_TRUE(Says("korvextest: record not saved: cannot make the folder "));
    ASSERT_TRUE(Says("probe: ended: PASS"));
    EXPECT_LT(Output.indexOf("korvextest: record not saved"), Output.indexOf("probe: connect")) << Output.toStdString();
    ASSERT_TRUE(Ends(SIGTERM));
}

// ---- The station program stopped in the middle of a test ----

class StoppedStation : public StationProgram, public testing::WithParamInterface<int> { };

TEST_P(StoppedStation, LeavesAWholeRecordThatSaysTheTestDidNotEnd)
{
    const int signal = GetParam();
    ASSERT_TRUE(Start({QStringLiteral("--results"), Dir}, "ADSEGround"));
    ASSERT_TRUE(Says("probe: testing: ADSEGround"));
    ASSERT_TRUE(Ends(signal));

    const QStringList files = FilesUnder(Dir);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.front().endsWith(QStringLiteral("_sim-64.json"))) << files.front().toStdString();
    const QJsonObject record = ReadRecord(Dir + u'/' + files.front());
    EXPECT_TRUE(ConformsToSchema(record));
    EXPECT_TRUE(record[QStringLiteral("station")][QStringLiteral("library")].toString().endsWith(
        QStringLiteral("libKorvexDrv.so")));
    EXPECT_EQ(record[QStringLiteral("verdict")].toString(), QStringLiteral("INCOMPLETE"));
    const QJsonArray attempts = Attempts(record, SEGround);
    ASSERT_EQ(attempts.size(), 1);
    for (size_t i = 0; i < EntryCount; ++i)
        if (i != SEGround) {
            EXPECT_EQ(RecordedTest(record, i)[QStringLiteral("outcome")].toString(), QStringLiteral("NOT_RUN"));
        }

    const TRecordSet set = ReadRecords(Dir);
    ASSERT_EQ(set.Sessions.size(), 1u);
    if (signal == SIGKILL) {
        // Killed: the record stands as last written, before the test; the command reads it as
        // interrupted.
        EXPECT_FALSE(record[QStringLiteral("complete")].toBool());
        EXPECT_EQ(attempts[0][QStringLiteral("outcome")].toString(), QStringLiteral("RUNNING"));
        EXPECT_EQ(set.Sessions[0].Verdict, QStringLiteral("INTERRUPTED"));
    } else {
        // Ended like a close: the session ends with the test interrupted.
        EXPECT_TRUE(record[QStringLiteral("complete")].toBool());
        EXPECT_EQ(attempts[0][QStringLiteral("outcome")].toString(), QStringLiteral("INTERRUPTED"));
        EXPECT_FALSE(record[QStringLiteral("end")].isNull());
        EXPECT_EQ(set.Sessions[0].Verdict, QStringLiteral("INCOMPLETE"));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedStation, testing::Values(SIGKILL, SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                             case SIGKILL:
                                 return std::string("Killed");
                             case SIGTERM:
                                 return std::string("Terminated");
                             case SIGINT:
                                 return std::string("Interrupted");
                             default:
                                 return std::string("HungUp");
                             }
                         });

} // namespace
