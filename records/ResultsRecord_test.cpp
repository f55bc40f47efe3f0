/*
 * Plays board sessions on a TRunModel and then checks the JSON files that a TResultsRecord
 * watching it leaves in a temporary folder. Nothing here calls Save(): the record writes when an
 * attempt starts or ends, when Test All ends and when the session ends, so the order of the model
 * calls decides what is on disk. Two parameterized suites cover what a session leaves in its
 * document and how host and serial become a file name. The fixture tests cover a full document,
 * sessions without a test, and renames and name clashes.
 */
#include "records/RecordName.h"
#include "records/ResultsRecord.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordSessionFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace {

// Member order matters: the folder exists before the record that writes into it, and the model
// before the record that holds a reference to it. Destruction runs the other way, so the record
// goes first and the folder last.
class ResultsRecord : public testing::Test {
protected:
    QTemporaryDir Temp;
    TRunModel Model{RecordTestTitles()};
    TResultsRecord Record{Model, Temp.path(), RecordTestFacts()};

    // The path of an unsuffixed record for the current session. The board name goes in as the host
    // with no serial, which gives the same path as a serial with that text for the plain names
    // used here. It needs a begun session, and it still works after EndSession because the model
    // keeps the ended session's start.
    QString Expected(const QString& board) const
    {
        return QStringLiteral("%1/%2").arg(Temp.path(), RecordRelativePath(Model.Session().Start, {}, board));
    }
};

// A reading in volts. The verdict is the caller's and is not worked out from the limits, so a case
// must pass a flag that agrees with its own numbers.
TMeasurement Reading(const QString& name, double value, double low, double high, bool pass)
{
    return TMeasurement{name, value, QStringLiteral("V"), low, high, pass};
}

// Test All on a board whose Barcode test writes its identity: every field the record holds.
TEST_F(ResultsRecord, CompletePassSessionHoldsEveryField)
{
    Model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    Model.BeginTestAll();
    RunTest(Model, BarcodePanel, {tsPass, {QStringLiteral("Barcode: Passed")}, {}, false, TStartedBy::TestAll});
    // Setting the identity saves nothing by itself. The record lies under the host's name until
    // the next attempt starts; that save writes it under the serial and then removes the old file.
    Model.SetIdentity(QStringLiteral("KX-64-D"), QStringLiteral("SN12345"));
    RunTest(Model, PullupPanel, {tsPass, {QStringLiteral("DIO Pullup: Passed")}, {}, false, TStartedBy::TestAll});
    // The two measurements differ on purpose: one has a unit and both limits, the other an empty
    // unit and no low limit, so both forms are checked in the document below.
    RunTest(Model, GroundPanel,
            {tsPass,
             {QStringLiteral(" 0: 0.0012"), QStringLiteral("A/D SE Ground: Passed")},
             {Reading(QStringLiteral("channel 0"), 0.0012, -0.01, 0.01, true),
              TMeasurement{QStringLiteral("offset"), 3.5, QString(), TMeasurement::NoLimit, 10, true}},
             false,
             TStartedBy::TestAll});
    RunTest(Model, RampPanel, {tsPass, {QStringLiteral("D/A Ramp: Passed")}, {}, false, TStartedBy::TestAll});
    // Must come before EndSession: a session that ends with Test All still open records the run as
    // INTERRUPTED, not PASS.
    Model.EndTestAll(TOutcome::Pass);
    Model.EndSession();

    const TBoardSession& session = Model.Session();
    const QString path = Expected(QStringLiteral("SN12345"));
    // Expected() uses the same RecordRelativePath as the writer, so comparing the two cannot show
    // a change in the naming scheme. This literal pins the end of the name independently.
    EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QStringLiteral("Z_SN12345.json")));
    EXPECT_EQ(Record.FilePath(), path);
    // Comparing the whole list also proves that the host-named file written before SetIdentity is
    // gone.
    EXPECT_EQ(FilesUnder(Temp.path()), QStringList{QDir(Temp.path()).relativeFilePath(path)});
    EXPECT_EQ(Record.Problem(), QString());

    const QJsonObject r = ReadRecord(path);
    EXPECT_EQ(RecordSchemaFaults(r), QStringList());
    EXPECT_EQ(r[u"schema"].toString(), QStringLiteral("korvextest-record"));
    EXPECT_EQ(r[u"schemaVersion"].toInt(), 1);
    // QUuid::fromString returns a null UUID for text it cannot parse, so this rejects a malformed
    // id as well as a missing one.
    EXPECT_FALSE(QUuid::fromString(r[u"runId"].toString()).isNull());
    EXPECT_EQ(r[u"software"].toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("korvextest")},
                           {QStringLiteral("version"), QStringLiteral("0.1")}}));
    EXPECT_EQ(r[u"station"].toObject(),
              (QJsonObject{{QStringLiteral("hostName"), QStringLiteral("bench-7")},
                           {QStringLiteral("login"), QStringLiteral("ada")},
                           {QStringLiteral("library"), QStringLiteral("libKorvexDrv.so")}}));
    const QJsonObject board = r[u"board"].toObject();
    EXPECT_EQ(board[u"host"].toString(), QStringLiteral("sim-64"));
    EXPECT_EQ(board[u"model"].toString(), QStringLiteral("KX-64-D"));
    EXPECT_EQ(board[u"serial"].toString(), QStringLiteral("SN12345"));
    EXPECT_EQ(board[u"profile"].toObject(),
              (QJsonObject{{QStringLiteral("channels"), 64},
                           {QStringLiteral("submux32"), false},
                           {QStringLiteral("differentialApplies"), true},
                           {QStringLiteral("hasDacs"), true},
                           {QStringLiteral("featuresUnread"), false}}));
    EXPECT_EQ(r[u"start"].toString(), session.Start.toString(Qt::ISODateWithMs));
    EXPECT_EQ(r[u"lastUpdate"].toString(), session.LastUpdate.toString(Qt::ISODateWithMs));
    EXPECT_EQ(r[u"end"].toString(), session.End.toString(Qt::ISODateWithMs));
    // The comparisons above format the model's own times and would agree in local time too. ISO
    // text ends in Z only for UTC, so this is the line that requires UTC.
    EXPECT_TRUE(r[u"start"].toString().endsWith(u'Z'));
    EXPECT_TRUE(r[u"complete"].toBool());
    EXPECT_EQ(r[u"verdict"].toString(), QStringLiteral("PASS"));

    const QJsonArray tests = r[u"tests"].toArray();
    // Fatal on a mismatch, because the loop uses the same index for the title list and the model's
    // attempts.
    ASSERT_EQ(tests.size(), 4);
    for (qsizetype i = 0; i < tests.size(); ++i) {
        const QJsonObject test = tests[i].toObject();
        // The array is in panel order, whatever order the tests ran in. The lookups by GroundPanel
        // and the like rely on it.
        EXPECT_EQ(test[u"panel"].toInt(), i);
        EXPECT_EQ(test[u"title"].toString(), RecordTestTitles()[i]);
        EXPECT_EQ(test[u"outcome"].toString(), QStringLiteral("PASS"));
        ASSERT_EQ(test[u"attempts"].toArray().size(), 1);
        const QJsonObject attempt = test[u"attempts"].toArray()[0].toObject();
        EXPECT_EQ(attempt[u"startedBy"].toString(), QStringLiteral("test_all"));
        EXPECT_EQ(attempt[u"outcome"].toString(), QStringLiteral("PASS"));
        EXPECT_EQ(attempt[u"start"].toString(), session.Attempts[size_t(i)][0].Start.toString(Qt::ISODateWithMs));
        EXPECT_EQ(attempt[u"end"].toString(), session.Attempts[size_t(i)][0].End.toString(Qt::ISODateWithMs));
    }
    const QJsonObject ground = tests[GroundPanel].toObject()[u"attempts"].toArray()[0].toObject();
    EXPECT_EQ(ground[u"lines"].toArray(),
              QJsonArray({QStringLiteral(" 0: 0.0012"), QStringLiteral("A/D SE Ground: Passed")}));
    const QJsonArray measurements = ground[u"measurements"].toArray();
    ASSERT_EQ(measurements.size(), 2);
    EXPECT_EQ(measurements[0].toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("channel 0")},
                           {QStringLiteral("value"), 0.0012},
                           {QStringLiteral("unit"), QStringLiteral("V")},
                           {QStringLiteral("low"), -0.01},
                           {QStringLiteral("high"), 0.01},
                           {QStringLiteral("pass"), true}}));
    EXPECT_TRUE(measurements[1].toObject()[u"low"].isNull()) << "a missing limit is null";
    EXPECT_EQ(measurements[1].toObject()[u"high"].toDouble(), 10);
    EXPECT_EQ(measurements[1].toObject()[u"unit"].toString(), QString());

    const QJsonArray runs = r[u"testAllRuns"].toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].toObject()[u"overall"].toString(), QStringLiteral("PASS"));
    EXPECT_FALSE(runs[0].toObject()[u"end"].isNull());
    // A write error is added when a save fails or its folder cannot be synced, and is carried by
    // the session's later records. Empty here means that the saves before this one succeeded as
    // well.
    EXPECT_EQ(r[u"writeErrors"].toArray(), QJsonArray());
}

// ---- What each kind of session leaves in its record ----

struct TSessionCase {
    // Also becomes part of the GoogleTest name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* Name;
    std::function<void(TRunModel&)> Run; // after BeginSession on sim-64
    const char* Verdict;
    // Whether the script ended the session. It is independent of the verdict: an ended session
    // with panels not run is complete and still INCOMPLETE.
    bool Complete;
    // The panel's own result, which follows its latest attempt: a panel with attempts FAIL then
    // PASS is PASS. A panel without attempts is NOT_RUN.
    QStringList Outcomes;              // per panel
    std::vector<QStringList> Attempts; // per panel, each attempt's outcome
    // Extra checks on the parsed document, for what the common fields do not cover. An ASSERT
    // inside it leaves only this function, not the test body.
    std::function<void(const QJsonObject&)> More = nullptr;
};

// GoogleTest finds this by the argument's type, so it must stay in the type's namespace. Failures
// then show the case's name instead of a dump of the object's bytes.
void PrintTo(const TSessionCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The attempt n, counted from 0 in the order they were started, of one panel. Both indices must
// exist in the document, so call it only for attempts the case has made.
QJsonObject Attempt(const QJsonObject& record, size_t panel, qsizetype n)
{
    return record[u"tests"].toArray()[qsizetype(panel)].toObject()[u"attempts"].toArray()[n].toObject();
}

// No shared members: the test body makes a new folder, model and record for each case, so no case
// sees another's files or session.
class RecordedSession : public testing::TestWithParam<TSessionCase> { };

TEST_P(RecordedSession, IsWholeAndHonest)
{
    const TSessionCase& c = GetParam();
    QTemporaryDir temp;
    TRunModel model(RecordTestTitles());
    // Has to exist before the session begins, since it learns of attempts only through the model's
    // signals. Declared after the model, it is also destroyed before it.
    TResultsRecord record(model, temp.path(), RecordTestFacts());
    model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    c.Run(model);
    // Each script starts at least one test, so a path is due. Stop here without one, as the rest
    // reads that file.
    ASSERT_FALSE(record.FilePath().isEmpty());
    // However many saves a script causes, they must all end up in one file. The list is printed on
    // failure to show which extra name appeared.
    EXPECT_EQ(FilesUnder(temp.path()).size(), 1) << FilesUnder(temp.path()).join(u' ').toStdString();

    const QJsonObject r = ReadRecord(record.FilePath());
    EXPECT_EQ(RecordSchemaFaults(r), QStringList());
    EXPECT_EQ(r[u"verdict"].toString(), QLatin1String(c.Verdict));
    EXPECT_EQ(r[u"complete"].toBool(), c.Complete);
    // The end is null exactly while the session is open, so a reader can tell a live or killed
    // station's record from a finished one.
    EXPECT_EQ(r[u"end"].isNull(), !c.Complete);
    const QJsonArray tests = r[u"tests"].toArray();
    ASSERT_EQ(tests.size(), c.Outcomes.size());
    for (size_t panel = 0; panel < size_t(tests.size()); ++panel) {
        const QJsonObject test = tests[qsizetype(panel)].toObject();
        EXPECT_EQ(test[u"outcome"].toString(), c.Outcomes[qsizetype(panel)]) << "panel " << panel;
        QStringList attempts;
        for (const QJsonValue& attempt : test[u"attempts"].toArray())
            attempts << attempt.toObject()[u"outcome"].toString();
        EXPECT_EQ(attempts, c.Attempts[panel]) << "panel " << panel;
    }
    // Calling an empty std::function throws, and several cases leave this one unset.
    if (c.More)
        c.More(r);
}

const QStringList AllPass{QStringLiteral("PASS"), QStringLiteral("PASS"), QStringLiteral("PASS"),
                          QStringLiteral("PASS")};
const QStringList Pass{QStringLiteral("PASS")};
const QStringList Fail{QStringLiteral("FAIL")};
// For a panel with no attempts: an empty list, not an outcome of that name.
const QStringList None{};

// Passes each of the four panels but one, which the caller then runs in its own way. The default
// 99 matches no panel, so nothing is left out. With GroundPanel, panels 0, 1 and 3 run first and
// ground comes last in time, yet it stays at index 2 in the document.
void RunAll(TRunModel& model, size_t except = 99)
{
    for (size_t panel = 0; panel < 4; ++panel)
        if (panel != except)
            RunTest(model, panel, {tsPass, {QStringLiteral("Passed")}});
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, RecordedSession,
    testing::Values(
        TSessionCase{"FailWithItsFailedMeasurement",
                     [](TRunModel& m) {
                         RunAll(m, GroundPanel);
                         // Channel 7 reads 0.5 against limits of -0.01 and 0.01, while channel 6
                         // is within them. One failed panel makes the verdict FAIL although the
                         // other three passed.
                         RunTest(m, GroundPanel,
                                 {tsFail,
                                  {QStringLiteral(" 7: 0.5000 *"), QStringLiteral("A/D SE Ground: FAILED")},
                                  {Reading(QStringLiteral("channel 6"), 0.001, -0.01, 0.01, true),
                                   Reading(QStringLiteral("channel 7"), 0.5, -0.01, 0.01, false)}});
                         m.EndSession();
                     },
                     "FAIL",
                     true,
                     {QStringLiteral("PASS"), QStringLiteral("PASS"), QStringLiteral("FAIL"), QStringLiteral("PASS")},
                     {Pass, Pass, Fail, Pass},
                     [](const QJsonObject& r) {
                         const QJsonArray ms = Attempt(r, GroundPanel, 0)[u"measurements"].toArray();
                         ASSERT_EQ(ms.size(), 2);
                         EXPECT_TRUE(ms[0].toObject()[u"pass"].toBool());
                         EXPECT_FALSE(ms[1].toObject()[u"pass"].toBool());
                         EXPECT_EQ(ms[1].toObject()[u"value"].toDouble(), 0.5);
                         EXPECT_EQ(Attempt(r, GroundPanel, 0)[u"lines"].toArray().last().toString(),
                                   QStringLiteral("A/D SE Ground: FAILED"));
                     }},
        TSessionCase{"RetestKeepsBothAttempts",
                     [](TRunModel& m) {
                         RunAll(m, PullupPanel);
                         // The failed attempt stays in the record. The panel and the session take
                         // the later result, so the attempts read FAIL, PASS and the verdict is
                         // PASS.
                         RunTest(m, PullupPanel, {tsFail, {QStringLiteral("first: FAILED")}});
                         RunTest(m, PullupPanel, {tsPass, {QStringLiteral("second: Passed")}});
                         m.EndSession();
                     },
                     "PASS",
                     true,
                     AllPass,
                     {Pass, {QStringLiteral("FAIL"), QStringLiteral("PASS")}, Pass, Pass},
                     [](const QJsonObject& r) {
                         EXPECT_EQ(Attempt(r, PullupPanel, 0)[u"lines"].toArray(),
                                   QJsonArray{QStringLiteral("first: FAILED")});
                         EXPECT_EQ(Attempt(r, PullupPanel, 1)[u"lines"].toArray(),
                                   QJsonArray{QStringLiteral("second: Passed")});
                     }},
        // The screen shows PASS; the record does not pretend the test ran.
        TSessionCase{
            "NotApplicable",
            [](TRunModel& m) {
                RunAll(m, RampPanel);
                // The state is tsPass, but the flag after the empty measurements marks the test as
                // not applicable. The record says so for the attempt and the panel, and the
                // session may still be PASS.
                RunTest(m, RampPanel, {tsPass, {QStringLiteral("This test does not apply.")}, {}, true});
                m.EndSession();
            },
            "PASS",
            true,
            {QStringLiteral("PASS"), QStringLiteral("PASS"), QStringLiteral("PASS"), QStringLiteral("NOT_APPLICABLE")},
            {Pass, Pass, Pass, {QStringLiteral("NOT_APPLICABLE")}}},
        TSessionCase{
            "NotAllRunIsIncomplete",
            [](TRunModel& m) {
                // One panel passed and three never ran: the session is complete because it was
                // ended, but the verdict cannot be PASS.
                RunTest(m, BarcodePanel, {tsPass, {}});
                m.EndSession();
            },
            "INCOMPLETE",
            true,
            {QStringLiteral("PASS"), QStringLiteral("NOT_RUN"), QStringLiteral("NOT_RUN"), QStringLiteral("NOT_RUN")},
            {Pass, None, None, None}},
        TSessionCase{"EndedWhileRunningIsInterrupted",
                     [](TRunModel& m) {
                         m.BeginTestAll();
                         RunTest(m, BarcodePanel, {tsPass, {}, {}, false, TStartedBy::TestAll});
                         // Only started, so both this attempt and the Test All run are open when
                         // the session ends. Ending it must close both as INTERRUPTED, give the
                         // attempt an end time and keep the line it had logged.
                         StartTest(m, PullupPanel, {QStringLiteral("Pin 1")}, TStartedBy::TestAll);
                         m.EndSession();
                     },
                     "INCOMPLETE",
                     true,
                     {QStringLiteral("PASS"), QStringLiteral("INTERRUPTED"), QStringLiteral("NOT_RUN"),
                      QStringLiteral("NOT_RUN")},
                     {Pass, {QStringLiteral("INTERRUPTED")}, None, None},
                     [](const QJsonObject& r) {
                         EXPECT_EQ(Attempt(r, PullupPanel, 0)[u"lines"].toArray(), QJsonArray{QStringLiteral("Pin 1")});
                         EXPECT_FALSE(Attempt(r, PullupPanel, 0)[u"end"].isNull());
                         EXPECT_EQ(r[u"testAllRuns"].toArray()[0].toObject()[u"overall"].toString(),
                                   QStringLiteral("INTERRUPTED"));
                     }},
        // What a reader finds while the station still tests (or after it was killed): a retest
        // running, whose panel showed the first attempt's log when it began.
        TSessionCase{
            "ReadWhileOpen",
            [](TRunModel& m) {
                RunTest(m, BarcodePanel, {tsPass, {}});
                RunTest(m, GroundPanel, {tsPass, {QStringLiteral("A/D SE Ground: Passed")}});
                // No EndSession follows, so the file read is the one saved when this second
                // attempt started.
                StartTest(m, GroundPanel, {QStringLiteral("Testing…")});
            },
            "INCOMPLETE",
            false,
            {QStringLiteral("PASS"), QStringLiteral("NOT_RUN"), QStringLiteral("RUNNING"), QStringLiteral("NOT_RUN")},
            {Pass, None, {QStringLiteral("PASS"), QStringLiteral("RUNNING")}, None},
            [](const QJsonObject& r) {
                EXPECT_EQ(Attempt(r, GroundPanel, 0)[u"lines"].toArray(),
                          QJsonArray{QStringLiteral("A/D SE Ground: Passed")});
                EXPECT_TRUE(Attempt(r, GroundPanel, 1)[u"end"].isNull());
                // Neither the first attempt's log nor this one's own text is in the running
                // attempt. Copying the panel's log here would credit the old result to the retest.
                EXPECT_EQ(Attempt(r, GroundPanel, 1)[u"lines"].toArray(), QJsonArray{});
            }},
        // What decided a result goes with its attempt: the tester's No on the scope, the ranges the
        // operator chose, the lines read bit by bit, the option that set what was expected.
        (TSessionCase{
            "WhatDecidedTheResults",
            [](TRunModel& m) {
                RunTest(m, BarcodePanel,
                        {.State = tsPass,
                         .Lines = {QStringLiteral("D/A Ranges: Passed")},
                         .Answers = {TOperatorAnswer{QStringLiteral("DAC Range(s)"),
                                                     QStringLiteral("OK"),
                                                     {QStringLiteral("0-5 V"), QStringLiteral("±5 V"),
                                                      QStringLiteral("0-10 V"), QStringLiteral("±10 V")}}}});
                // The numbers after each name are the width, the mask of judged bits, the expected
                // value and the value read. In the first check 0x0800 is bit 11, set where 0 was
                // expected; in the second, mask 0x83 judges bits 0, 1 and 7 only.
                RunTest(m, PullupPanel,
                        {.State = tsFail,
                         .Lines = {QStringLiteral("\tExpected 0000, got 0800")},
                         .BitChecks = {TBitCheck{QStringLiteral("DIO lines"), 16, 0xFFFF, 0x0000, 0x0800},
                                       TBitCheck{QStringLiteral("user DIO"), 8, 0x83, 0x00, 0x00}},
                         .Options = {.Halvecor = true}});
                RunTest(m, GroundPanel, {tsPass, {QStringLiteral("Passed")}});
                RunTest(m, RampPanel,
                        {.State = tsFail,
                         .Lines = {QStringLiteral("Fail: Tester reported at least one DAC bad.")},
                         .Answers = {TOperatorAnswer{QStringLiteral("Scope Check"), QStringLiteral("No"), {}}}});
                m.EndSession();
            },
            "FAIL",
            true,
            {QStringLiteral("PASS"), QStringLiteral("FAIL"), QStringLiteral("PASS"), QStringLiteral("FAIL")},
            {Pass, Fail, Pass, Fail},
            [](const QJsonObject& r) {
                const QJsonObject ramp = Attempt(r, RampPanel, 0);
                // A question without choices still has the key, holding an empty array.
                EXPECT_EQ(ramp[u"answers"].toArray(),
                          (QJsonArray{QJsonObject{{QStringLiteral("question"), QStringLiteral("Scope Check")},
                                                  {QStringLiteral("answer"), QStringLiteral("No")},
                                                  {QStringLiteral("choices"), QJsonArray()}}}));
                EXPECT_EQ(Attempt(r, BarcodePanel, 0)[u"answers"].toArray()[0].toObject()[u"choices"].toArray(),
                          (QJsonArray{QStringLiteral("0-5 V"), QStringLiteral("±5 V"), QStringLiteral("0-10 V"),
                                      QStringLiteral("±10 V")}));
                const QJsonObject pullup = Attempt(r, PullupPanel, 0);
                EXPECT_TRUE(pullup[u"options"].toObject()[u"halvecor"].toBool());
                // Options belong to the attempt, not the session: the pullup attempt ran with this
                // one set, and the later ramp attempt did not.
                EXPECT_FALSE(ramp[u"options"].toObject()[u"halvecor"].toBool());
                const QJsonArray bits = pullup[u"bits"].toArray();
                ASSERT_EQ(bits.size(), 2);
                const QJsonObject lines = bits[0].toObject();
                EXPECT_EQ(lines[u"name"].toString(), QStringLiteral("DIO lines"));
                // The script passes no verdict for the bits; it follows from the one judged bit
                // that differs.
                EXPECT_FALSE(lines[u"pass"].toBool());
                QJsonArray expected;
                QJsonArray read;
                // Element 0 is the lowest bit, so 0x0800 puts the single 1 at index 11 of 16.
                for (int bit = 0; bit < 16; ++bit) {
                    expected.append(0);
                    read.append(bit == 11 ? 1 : 0);
                }
                EXPECT_EQ(lines[u"expected"].toArray(), expected);
                EXPECT_EQ(lines[u"read"].toArray(), read);
                // Bits 2-6 of the user byte are not judged: null, not a level.
                const QJsonObject user = bits[1].toObject();
                const QJsonValue n(QJsonValue::Null);
                EXPECT_EQ(user[u"expected"].toArray(), (QJsonArray{0, 0, n, n, n, n, n, 0}));
                // The judged bits, 0, 1 and 7, were read as 0 as expected, so this check passes
                // even though its attempt failed.
                EXPECT_TRUE(user[u"pass"].toBool());
                // An attempt that did apply leaves the key out instead of storing an empty reason.
                EXPECT_FALSE(pullup.contains(u"notApplicableReason"));
            }}),
        // A test that did not apply on a board with DACs says why.
        (TSessionCase{
            "NotApplicableSaysWhy",
            [](TRunModel& m) {
                RunAll(m, RampPanel);
                RunTest(m, RampPanel,
                        {.State = tsPass,
                         .Lines = {QStringLiteral("This test does not apply.")},
                         .NotApplicable = true,
                         .NotApplicableReason = QStringLiteral("the Halvecor option is checked"),
                         .Options = {.Halvecor = true}});
                m.EndSession();
            },
            "PASS",
            true,
            {QStringLiteral("PASS"), QStringLiteral("PASS"), QStringLiteral("PASS"), QStringLiteral("NOT_APPLICABLE")},
            {Pass, Pass, Pass, {QStringLiteral("NOT_APPLICABLE")}},
            [](const QJsonObject& r) {
                const QJsonObject ramp = Attempt(r, RampPanel, 0);
                // The board has DACs, so the profile alone cannot explain why the ramp test was
                // skipped; the reason and the option have to.
                EXPECT_TRUE(r[u"board"].toObject()[u"profile"].toObject()[u"hasDacs"].toBool());
                EXPECT_EQ(ramp[u"notApplicableReason"].toString(), QStringLiteral("the Halvecor option is checked"));
                EXPECT_TRUE(ramp[u"options"].toObject()[u"halvecor"].toBool());
            }}),
        // Test All's result is on disk once the screen shows it, while the board is still connected.
        TSessionCase{"TestAllEndedBeforeTheDisconnect",
                     [](TRunModel& m) {
                         m.BeginTestAll();
                         for (size_t panel = 0; panel < 4; ++panel)
                             RunTest(m, panel, {tsPass, {QStringLiteral("Passed")}, {}, false, TStartedBy::TestAll});
                         // The last attempt's save comes before this call, when the run has no
                         // overall result yet. Only the save on TestAllEnded puts it on disk while
                         // the board is connected. The verdict stays INCOMPLETE until the session
                         // ends, though the four panels passed.
                         m.EndTestAll(TOutcome::Pass);
                     },
                     "INCOMPLETE",
                     false,
                     AllPass,
                     {Pass, Pass, Pass, Pass},
                     [](const QJsonObject& r) {
                         const QJsonObject run = r[u"testAllRuns"].toArray()[0].toObject();
                         EXPECT_EQ(run[u"overall"].toString(), QStringLiteral("PASS"));
                         EXPECT_FALSE(run[u"end"].isNull());
                     }}),
    [](const testing::TestParamInfo<TSessionCase>& info) { return std::string(info.param.Name); });

TEST_F(ResultsRecord, SessionWithoutATestWritesNothing)
{
    Model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    // Beginning a session ends the open one, so this covers an untested session closed by the next
    // Connect as well as one closed by EndSession.
    Model.BeginSession(QStringLiteral("sim-16"), RecordTestProfile());
    Model.EndSession();
    EXPECT_EQ(FilesUnder(Temp.path()), QStringList());
    EXPECT_EQ(Record.FilePath(), QString());
}

TEST_F(ResultsRecord, EachSessionItsOwnRecord)
{
    Model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    RunTest(Model, BarcodePanel, {tsPass, {}});
    // A copy is needed: FilePath() returns a reference to a member that the next session's first
    // save changes.
    const QString first = Record.FilePath();
    const QString firstRun = ReadRecord(first)[u"runId"].toString();
    // Ends the first session, which saves it once more under its own name. The new session number
    // then makes the writer take a new run id and forget the old path; if it kept the path, it
    // would treat the first record as superseded and remove it.
    Model.BeginSession(QStringLiteral("sim-16"), RecordTestProfile());
    RunTest(Model, BarcodePanel, {tsFail, {}});
    Model.EndSession();
    EXPECT_NE(Record.FilePath(), first);
    EXPECT_EQ(FilesUnder(Temp.path()).size(), 2);
    // The first session's record was closed when the next Connect ended it.
    const QJsonObject closed = ReadRecord(first);
    EXPECT_TRUE(closed[u"complete"].toBool());
    EXPECT_EQ(closed[u"board"].toObject()[u"host"].toString(), QStringLiteral("sim-64"));
    EXPECT_NE(ReadRecord(Record.FilePath())[u"runId"].toString(), firstRun);
}

// ---- File names: whatever the board says, the record stays a plain file inside DIR ----

struct TNameCase {
    // Also part of the GoogleTest name, with the same limits as the session cases' names.
    const char* Name;
    QString Host;
    QString Serial; // empty: none known
    QString Part;   // what follows «<time>Z_» and precedes «.json»
};

void PrintTo(const TNameCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RecordFileName : public testing::TestWithParam<TNameCase> { };

// With a serial, the first save still uses the host's name, so those cases go through the rename
// as well as the cleaning of the name.
TEST_P(RecordFileName, StaysInsideTheFolder)
{
    const TNameCase& c = GetParam();
    QTemporaryDir temp;
    // Not created here, so the writer has to make it. It lies one level below the temporary folder
    // so that a name climbing out of it would show up in FilesUnder(temp.path()).
    const QString dir = temp.path() + QStringLiteral("/results");
    TRunModel model(RecordTestTitles());
    TResultsRecord record(model, dir, RecordTestFacts());
    model.BeginSession(c.Host, RecordTestProfile());
    StartTest(model, BarcodePanel, {});
    if (!c.Serial.isEmpty())
        model.SetIdentity(QStringLiteral("KX-64"), c.Serial);
    model.SetState(BarcodePanel, tsPass);
    model.EndAttempt(BarcodePanel, TOutcome::Pass);
    model.EndSession();

    EXPECT_EQ(record.Problem(), QString());
    // Spelled out instead of calling RecordRelativePath, so the layout itself is tested: a folder
    // for the day, then the time to the millisecond.
    const QString start = model.Session().Start.toString(QStringLiteral("yyyy-MM-dd/HHmmss.zzz"));
    const QString expected = QStringLiteral("%1Z_%2.json").arg(start, c.Part);
    EXPECT_EQ(FilesUnder(temp.path()), QStringList{QStringLiteral("results/") + expected});
    EXPECT_EQ(record.FilePath(), dir + u'/' + expected);
    EXPECT_TRUE(LiesInside(record.FilePath(), dir)) << record.FilePath().toStdString();
    // Only the file name is cleaned. The document keeps the serial as it was read, so SN/12\34 is
    // stored whole although its file is named SN_12_34.
    EXPECT_EQ(ReadRecord(record.FilePath())[u"board"].toObject()[u"serial"].toString(), c.Serial);
}

// Each character that is not kept becomes one underscore, and leading dots are dropped:
// ../../etc/passwd turns into .._.._etc_passwd and then _.._etc_passwd. A name is cut to 64
// characters, and one with nothing left, such as two dots, becomes board. Spaces count as
// characters, so three of them give three underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordFileName,
    testing::Values(
        TNameCase{"Serial", QStringLiteral("sim-64"), QStringLiteral("SN12345"), QStringLiteral("SN12345")},
        TNameCase{"NoSerialTakesTheHost", QStringLiteral("sim-64"), {}, QStringLiteral("sim-64")},
        TNameCase{
            "HostWithFaultOptions", QStringLiteral("sim-64/dio-stuck1:11"), {}, QStringLiteral("sim-64_dio-stuck1_11")},
        TNameCase{"Slashes", QStringLiteral("sim-64"), QStringLiteral("SN/12\\34"), QStringLiteral("SN_12_34")},
        TNameCase{"ClimbsOut", QStringLiteral("sim-64"), QStringLiteral("../../etc/passwd"),
                  QStringLiteral("_.._etc_passwd")},
        TNameCase{"DotDot", QStringLiteral("sim-64"), QStringLiteral(".."), QStringLiteral("board")},
        TNameCase{"LeadingDot", QStringLiteral("sim-64"), QStringLiteral(".hidden"), QStringLiteral("hidden")},
        TNameCase{"ControlCharacters", QStringLiteral("sim-64"), QStringLiteral("SN\x01\n\t7"),
                  QStringLiteral("SN___7")},
        TNameCase{"NotAscii", QStringLiteral("sim-64"), QStringLiteral("Ω12 ä"), QStringLiteral("_12__")},
        TNameCase{"VeryLong", QStringLiteral("sim-64"), QString(300, u'9'), QString(64, u'9')},
        TNameCase{"NothingLeft", QString(), {}, QStringLiteral("board")},
        TNameCase{"SpacesOnly", QStringLiteral("   "), {}, QStringLiteral("___")}),
    [](const testing::TestParamInfo<TNameCase>& info) { return std::string(info.param.Name); });

// ---- One file per session, whoever else writes into the folder ----

TEST_F(ResultsRecord, SerialRenameKeepsExactlyOneFile)
{
    Model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    // The save at the attempt's start happens before the serial is known, so it claims the host's
    // name.
    StartTest(Model, BarcodePanel, {});
    const QString hostNamed = Expected(QStringLiteral("sim-64"));
    EXPECT_EQ(Record.FilePath(), hostNamed);
    // Read now, because the rename removes this file.
    const QString runId = ReadRecord(hostNamed)[u"runId"].toString();
    Model.SetIdentity(QStringLiteral("KX-64"), QStringLiteral("SN9"));
    Model.SetState(BarcodePanel, tsPass);
    Model.EndAttempt(BarcodePanel, TOutcome::Pass);

    const QString serialNamed = Expected(QStringLiteral("SN9"));
    EXPECT_EQ(Record.FilePath(), serialNamed);
    EXPECT_EQ(FilesUnder(Temp.path()), QStringList{QDir(Temp.path()).relativeFilePath(serialNamed)});
    EXPECT_EQ(ReadRecord(serialNamed)[u"runId"].toString(), runId) << "the same session, renamed";
    // The name no longer changes, so these saves replace the session's own file. Treating that
    // name as taken would leave a second file with a suffix.
    RunTest(Model, PullupPanel, {tsPass, {}});
    Model.EndSession();
    EXPECT_EQ(FilesUnder(Temp.path()).size(), 1);
}

// Two stations with the same host name, starting the same millisecond: the same session watched
// by two writers is exactly that.
TEST_F(ResultsRecord, TwoWritersSameHostAndTimeGiveTwoFiles)
{
    // Connected to the model after the fixture's record, so on each signal it writes second and
    // finds the plain name taken. On later saves it tries the plain name again, is refused, and
    // reaches the -2 name, which it knows as its own and replaces.
    TResultsRecord other(Model, Temp.path(), RecordTestFacts());
    Model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    RunTest(Model, BarcodePanel, {tsPass, {}});
    RunTest(Model, PullupPanel, {tsFail, {}});
    Model.EndSession();

    const QString plain = Expected(QStringLiteral("sim-64"));
    // Five characters are the length of .json, so the suffix goes between the stem and the
    // extension.
    const QString suffixed = plain.chopped(5) + QStringLiteral("-2.json");
    EXPECT_EQ(Record.FilePath(), plain);
    EXPECT_EQ(other.FilePath(), suffixed);
    EXPECT_EQ(FilesUnder(Temp.path()).size(), 2);
    const QJsonObject a = ReadRecord(plain);
    const QJsonObject b = ReadRecord(suffixed);
    EXPECT_NE(a[u"runId"], b[u"runId"]) << "each writer kept its own file through every save";
    EXPECT_TRUE(a[u"complete"].toBool());
    EXPECT_TRUE(b[u"complete"].toBool());
}

TEST_F(ResultsRecord, SerialNameTakenByAnotherFileGetsASuffix)
{
    Model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    // This save also creates the day's folder, without which the foreign file below could not be
    // opened for writing.
    StartTest(Model, BarcodePanel, {});
    const QString taken = Expected(QStringLiteral("SN9"));
    {
        // The block closes the file, so its text is on disk before the writer meets the name.
        QFile foreign(taken);
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("another station's record");
    }
    Model.SetIdentity(QStringLiteral("KX-64"), QStringLiteral("SN9"));
    Model.SetState(BarcodePanel, tsPass);
    // This save wants the serial's name, finds it held by a file it did not write, and takes -2
    // instead. The host-named file is removed only after that.
    Model.EndAttempt(BarcodePanel, TOutcome::Pass);

    EXPECT_EQ(Record.FilePath(), taken.chopped(5) + QStringLiteral("-2.json"));
    QFile foreign(taken);
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), QByteArray("another station's record"));
    EXPECT_EQ(FilesUnder(Temp.path()).size(), 2) << "the host-named file went, the foreign one stayed";
}

} // namespace
