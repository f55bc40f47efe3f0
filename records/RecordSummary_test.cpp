/*
 * Checks the records command from a results folder on disk to the exact text and exit status it
 * gives back. Most tests are tables: each case describes sessions in short form, helpers turn them
 * into JSON, the test writes the files into a temporary folder, runs the command there and
 * compares output and warnings with figures worked out by hand. One table of unreadable or foreign
 * files is run through the summary, the report and the measurements CSV alike, and another table
 * holds the summary and the report to the same yields. Smaller tests cover escaping, CSV fields
 * and the command line. The last test reads what the station's own record writer leaves behind
 * instead of built JSON.
 */
#include "records/RecordSummary.h"
#include "records/ReportCommand.h"
#include "records/ResultsRecord.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordBuilder.h"
#include "testsupport/RecordSessionFixture.h"
#include "testsupport/Unprivileged.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A record as the station writes it, whole (the command holds it against the schema); tests
// Barcode, DIO Pullup, A/D SE Ground, each given by its attempts' outcomes.
struct TRec {
    // Path relative to the results folder, with a subfolder where the case needs one. It doubles
    // as the run id when RunId is empty, so two records of a case need different names unless they
    // are meant to be one session.
    QString File;
    QString Start;
    // Empty for a board whose serial is unknown; the summary then names the board by its host.
    QString Serial;
    QString Model;
    // Set apart from Verdict, because the two can differ: a record may say INCOMPLETE and still be
    // complete, and the summary then shows INCOMPLETE, while one that is not complete shows
    // INTERRUPTED.
    bool Complete;
    QString Verdict;
    // One entry per test, matched by position to the three titles in RecordObject. An entry with
    // no outcomes is a test that did not run; a missing entry leaves the test out of the record
    // altogether.
    std::vector<QStringList> Attempts;
    // Given only where two files must be the same session, as the two "run-1" records are.
    QString RunId = {};
    QString LastUpdate = {};
    // Shared by the records that do not set their own host, so two of them without a serial count
    // as one board, not two.
    QString Host = QStringLiteral("sim-64");
};

QJsonObject RecordObject(const TRec& r)
{
    // The order here is the panel order in which the yields are expected. Attempts is indexed
    // against this list, so it may hold three entries at most.
    static const QStringList titles{QStringLiteral("Barcode"), QStringLiteral("DIO Pullup"),
                                    QStringLiteral("A/D SE Ground")};
    // The same session (the same text) always gets the same run id.
    TBuiltRecord record{r.RunId.isEmpty() ? r.File : r.RunId,
                        r.Start,
                        r.Verdict,
                        r.Serial,
                        r.Model,
                        {},
                        r.Complete,
                        r.LastUpdate,
                        r.Host};
    // Stops at the tests the case gives: {P} builds a record with Barcode alone, and the expected
    // yields then have a Barcode line and no others.
    for (size_t i = 0; i < r.Attempts.size(); ++i) {
        TBuiltTest test{titles[qsizetype(i)], {}};
        // Attempts keep their order, since the yield looks at the first and the last of them. Each
        // carries the session's start as its time, as no case here depends on when an attempt ran.
        for (const QString& outcome : r.Attempts[i])
            test.Attempts.push_back({r.Start, outcome, {}, QStringLiteral("single")});
        record.Tests.push_back(test);
    }
    return BuiltRecordObject(record);
}

QByteArray RecordJson(const TRec& r)
{
    return QJsonDocument(RecordObject(r)).toJson();
}

// Raw bytes and not a record, so that a case can also hold broken JSON, foreign JSON or a file
// that is no JSON.
struct TFile {
    QString Name;
    QByteArray Content;
};

// Pairs a record's JSON with its own File name, so the path on disk and the fallback run id agree.
TFile Rec(const TRec& r)
{
    return {r.File, RecordJson(r)};
}

struct TSummaryCase {
    // Becomes part of the test's name in GoogleTest, so it may hold letters and digits only and
    // must be unique within the table.
    const char* Name;
    std::vector<TFile> Files;
    // Compared in every case, also when empty: an empty folder must print nothing at all, not even
    // the yield header.
    QString Text;
    QString Csv;           // --csv; empty: not checked in this case
    // One entry per warning, in the order the command prints them; an empty list means that no
    // warning may appear.
    QStringList Errors;    // stderr's lines
    QString YieldCsv = {}; // --csv --yield; empty: not checked
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const TSummaryCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Short names for one test's attempts keep the tables readable: {P, F, P} is a session whose
// second test failed once.
const QStringList P{QStringLiteral("PASS")};
const QStringList F{QStringLiteral("FAIL")};
// A failure, then a passed retest in the same session. The test loses its first pass, gains its
// final pass and still counts as failed: with P, FP and F on three boards the line reads first
// pass 1/3, final 2/3, 2 failed.
const QStringList FP{QStringLiteral("FAIL"), QStringLiteral("PASS")};
// Takes the board out of that test's counts instead of failing it: with P, P and NA on three
// boards the yield is 2/2, not 2/3.
const QStringList NA{QStringLiteral("NOT_APPLICABLE")};
// What a record holds when the station stopped in the middle of a test. It is neither a pass nor a
// failure, so the session's line names no failed test.
const QStringList Running{QStringLiteral("RUNNING")};
const QStringList Interrupted{QStringLiteral("INTERRUPTED")};
// The test is in the record but has no attempts, unlike a test that the record does not list.
const QStringList NotRun{};

// The leading newline makes the blank line between the sessions and the yields.
const QString YieldHeader
    = QStringLiteral("\nTest: yield per board, first pass in its first session, final in its last\n");

class RecordsCommandSummary : public testing::TestWithParam<TSummaryCase> { };

// Writes the case's files, then runs the command once for the text and once more for each CSV the
// case gives. The comparisons are of whole strings, so spacing, line ends and the order of lines
// are all part of what is fixed here.
TEST_P(RecordsCommandSummary, ListsSessionsAndYields)
{
    const TSummaryCase& c = GetParam();
    QTemporaryDir temp;
    for (const TFile& f : c.Files) {
        const QString path = temp.path() + u'/' + f.Name;
        // Names may hold a subfolder, which opening a file for writing does not create.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of each pass through the loop, which flushes it before the
        // command reads the folder.
        file.write(f.Content);
    }
    QString output;
    QString errors;
    // Broken or foreign files give warnings but leave the status at 0; the folder itself could be
    // read.
    EXPECT_EQ(RecordsCommand({temp.path()}, output, errors), 0);
    EXPECT_EQ(output, c.Text);
    // Splitting at the newline leaves an empty part after the last line; skipping it makes no
    // warnings equal to an empty list.
    QStringList errorLines = errors.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(errorLines, c.Errors);
    if (!c.Csv.isEmpty()) {
        // The same strings are handed in again, so the exact comparison below also needs the
        // command to replace the earlier output instead of adding to it.
        EXPECT_EQ(RecordsCommand({QStringLiteral("--csv"), temp.path()}, output, errors), 0);
        EXPECT_EQ(output, c.Csv);
    }
    if (!c.YieldCsv.isEmpty()) {
        // The folder comes first here and last in the call above, which holds the command to
        // taking its options on either side of the folder.
        EXPECT_EQ(RecordsCommand({temp.path(), QStringLiteral("--csv"), QStringLiteral("--yield")}, output, errors), 0);
        EXPECT_EQ(output, c.YieldCsv);
    }
}

// A record with the usual model, the default host and a run id taken from the file name. The texts
// are read as Latin-1, so they should be plain ASCII; an empty serial makes a board known by its
// host.
TRec Board(const char* file, const char* start, const char* serial, const char* verdict,
           std::vector<QStringList> attempts, bool complete = true)
{
    return {QLatin1String(file),    QLatin1String(start), QLatin1String(serial), QStringLiteral("KX-64"), complete,
            QLatin1String(verdict), std::move(attempts)};
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RecordsCommandSummary,
    testing::Values(
        TSummaryCase{"EmptyFolder",
                     {},
                     QString(),
                     QStringLiteral("start,serial,host,model,verdict,failed tests\r\n"),
                     {},
                     QStringLiteral("test,first pass,boards first,first-pass yield %,final pass,boards final,"
                                    "final yield %,boards failed\r\n")},
        TSummaryCase{"SortedByStartWithYields",
                     {Rec({QStringLiteral("2026-12-17/140000.000Z_SN2.json"),
                           QStringLiteral("2026-12-17T14:00:00.000Z"),
                           QStringLiteral("SN2"),
                           QStringLiteral("KX-64"),
                           true,
                           QStringLiteral("FAIL"),
                           {P, F, P}}),
                      Rec({QStringLiteral("2026-12-17/130000.000Z_SN1.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QStringLiteral("SN1"),
                           QStringLiteral("KX-64"),
                           true,
                           QStringLiteral("PASS"),
                           {P, FP, P}}),
                      Rec({QStringLiteral("2026-12-16/090000.000Z_SN0.json"),
                           QStringLiteral("2026-12-16T09:00:00.000Z"),
                           QStringLiteral("SN0"),
                           QStringLiteral("KX-16"),
                           true,
                           QStringLiteral("PASS"),
                           {P, P, NA}})},
                     QStringLiteral("2026-12-16T09:00:00.000Z  SN0  KX-16  PASS\n"
                                    "2026-12-17T13:00:00.000Z  SN1  KX-64  PASS\n"
                                    "2026-12-17T14:00:00.000Z  SN2  KX-64  FAIL  failed: DIO Pullup\n")
                         + YieldHeader
                         + QStringLiteral("Barcode: first pass 3/3 (100.0%), final 3/3 (100.0%), 0 failed\n"
                                          "DIO Pullup: first pass 1/3 (33.3%), final 2/3 (66.7%), 2 failed\n"
                                          "A/D SE Ground: first pass 2/2 (100.0%), final 2/2 (100.0%), 0 failed\n")
                         + QStringLiteral("Boards: 3, first pass 2/3 (66.7%), final 2/3 (66.7%)\n"),
                     QStringLiteral("start,serial,host,model,verdict,failed tests\r\n"
                                    "2026-12-16T09:00:00.000Z,SN0,sim-64,KX-16,PASS,\r\n"
                                    "2026-12-17T13:00:00.000Z,SN1,sim-64,KX-64,PASS,\r\n"
                                    "2026-12-17T14:00:00.000Z,SN2,sim-64,KX-64,FAIL,DIO Pullup\r\n"),
                     {},
                     QStringLiteral("test,first pass,boards first,first-pass yield %,final pass,boards final,"
                                    "final yield %,boards failed\r\n"
                                    "Barcode,3,3,100.0,3,3,100.0,0\r\n"
                                    "DIO Pullup,1,3,33.3,2,3,66.7,2\r\n"
                                    "A/D SE Ground,2,2,100.0,2,2,100.0,0\r\n")},
        // One board tested in three sessions: it counts once, its first session for the first
        // pass and its last for the final yield; a board known only by its host is a board too.
        TSummaryCase{"YieldPerBoardFirstAndLastSession",
                     {Rec(Board("a.json", "2026-12-17T13:00:00.000Z", "SN1", "FAIL", {P, F, F})),
                      Rec(Board("b.json", "2026-12-17T13:10:00.000Z", "SN1", "FAIL", {P, F, P})),
                      Rec(Board("c.json", "2026-12-17T13:20:00.000Z", "SN1", "PASS", {P, P, P})),
                      Rec(Board("d.json", "2026-12-17T13:30:00.000Z", "", "FAIL", {F, P, P})),
                      Rec(Board("e.json", "2026-12-17T13:40:00.000Z", "", "PASS", {P, P, P}))},
                     QStringLiteral("2026-12-17T13:00:00.000Z  SN1  KX-64  FAIL  failed: DIO Pullup, A/D SE Ground\n"
                                    "2026-12-17T13:10:00.000Z  SN1  KX-64  FAIL  failed: DIO Pullup\n"
                                    "2026-12-17T13:20:00.000Z  SN1  KX-64  PASS\n"
                                    "2026-12-17T13:30:00.000Z  host sim-64  KX-64  FAIL  failed: Barcode\n"
                                    "2026-12-17T13:40:00.000Z  host sim-64  KX-64  PASS\n")
                         + YieldHeader
                         + QStringLiteral("Barcode: first pass 1/2 (50.0%), final 2/2 (100.0%), 1 failed\n"
                                          "DIO Pullup: first pass 1/2 (50.0%), final 2/2 (100.0%), 1 failed\n"
                                          "A/D SE Ground: first pass 1/2 (50.0%), final 2/2 (100.0%), 1 failed\n")
                         + QStringLiteral("Boards: 2, first pass 0/2 (0.0%), final 2/2 (100.0%)\n"),
                     {},
                     {}},
        // The station killed mid-test, or a session ended before every test ran: listed apart,
        // never a verdict, and what was cut short is no failure.
        TSummaryCase{"UnfinishedListedApartAndNotCounted",
                     {Rec({QStringLiteral("a.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QString(),
                           QString(),
                           false,
                           QStringLiteral("INCOMPLETE"),
                           {P, Running, NotRun}}),
                      Rec(Board("b.json", "2026-12-17T13:05:00.000Z", "SN2", "INCOMPLETE", {P, Interrupted, NotRun})),
                      Rec(Board("c.json", "2026-12-17T13:10:00.000Z", "SN3", "PASS", {P, P, P}))},
                     QStringLiteral("2026-12-17T13:10:00.000Z  SN3  KX-64  PASS\n"
                                    "\n"
                                    "Not finished, not counted in the yield:\n"
                                    "2026-12-17T13:00:00.000Z  host sim-64  -  INTERRUPTED\n"
                                    "2026-12-17T13:05:00.000Z  SN2  KX-64  INCOMPLETE\n")
                         + YieldHeader
                         + QStringLiteral("Barcode: first pass 1/1 (100.0%), final 1/1 (100.0%), 0 failed\n"
                                          "DIO Pullup: first pass 1/1 (100.0%), final 1/1 (100.0%), 0 failed\n"
                                          "A/D SE Ground: first pass 1/1 (100.0%), final 1/1 (100.0%), 0 failed\n")
                         + QStringLiteral("Boards: 1, first pass 1/1 (100.0%), final 1/1 (100.0%)\n"),
                     QStringLiteral("start,serial,host,model,verdict,failed tests\r\n"
                                    "2026-12-17T13:00:00.000Z,,sim-64,,INTERRUPTED,\r\n"
                                    "2026-12-17T13:05:00.000Z,SN2,sim-64,KX-64,INCOMPLETE,\r\n"
                                    "2026-12-17T13:10:00.000Z,SN3,sim-64,KX-64,PASS,\r\n"),
                     {}},
        TSummaryCase{"ForeignAndBrokenFilesSkipped",
                     {Rec({QStringLiteral("2026-12-17/a.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QStringLiteral("SN1"),
                           QStringLiteral("KX-64"),
                           true,
                           QStringLiteral("FAIL"),
                           {F}}),
                      {QStringLiteral("2026-12-17/b.json"), QByteArray(R"({"name": "package", "version": 3})")},
                      {QStringLiteral("c.json"), QByteArray("{\"schema\": \"korvextest-rec")},
                      {QStringLiteral("d.json"), QByteArray("[1, 2]")},
                      {QStringLiteral("notes.txt"), QByteArray("not a record, not looked at")},
                      // A station stopped between writing a record and naming it: its temporary.
                      {QStringLiteral("2026-12-17/a.json.Xy12Ab"),
                       RecordJson(Board("", "2026-12-17T13:00:00.000Z", "SN9", "PASS", {P}))}},
                     QStringLiteral("2026-12-17T13:00:00.000Z  SN1  KX-64  FAIL  failed: Barcode\n") + YieldHeader
                         + QStringLiteral("Barcode: first pass 0/1 (0.0%), final 0/1 (0.0%), 1 failed\n")
                         + QStringLiteral("Boards: 1, first pass 0/1 (0.0%), final 0/1 (0.0%)\n"),
                     {},
                     {QStringLiteral("korvextest-records: 2026-12-17/b.json: skipped, not a KorvexTest record"),
                      QStringLiteral("korvextest-records: c.json: skipped, not JSON: unterminated string"),
                      QStringLiteral("korvextest-records: d.json: skipped, not a KorvexTest record")}},
        // A rename whose old file could not go leaves the session twice: it counts once, as it ended.
        TSummaryCase{"OneSessionInTwoFilesCountsOnce",
                     {Rec({QStringLiteral("x/130000.000Z_sim-64.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QString(),
                           QString(),
                           false,
                           QStringLiteral("INCOMPLETE"),
                           {Running},
                           QStringLiteral("run-1"),
                           QStringLiteral("2026-12-17T13:00:01.000Z")}),
                      Rec({QStringLiteral("x/130000.000Z_SN5.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QStringLiteral("SN5"),
                           QStringLiteral("KX-64"),
                           true,
                           QStringLiteral("PASS"),
                           {P},
                           QStringLiteral("run-1"),
                           QStringLiteral("2026-12-17T13:05:00.000Z")})},
                     QStringLiteral("2026-12-17T13:00:00.000Z  SN5  KX-64  PASS\n") + YieldHeader
                         + QStringLiteral("Barcode: first pass 1/1 (100.0%), final 1/1 (100.0%), 0 failed\n")
                         + QStringLiteral("Boards: 1, first pass 1/1 (100.0%), final 1/1 (100.0%)\n"),
                     {},
                     {}},
        TSummaryCase{
            "CsvQuotesWhatItMust",
            {Rec({QStringLiteral("a.json"),
                  QStringLiteral("2026-12-17T13:00:00.000Z"),
                  QStringLiteral("SN \"7\", B"),
                  QStringLiteral(" KX-64"),
                  true,
                  QStringLiteral("FAIL"),
                  {P, F, F}})},
            QStringLiteral("2026-12-17T13:00:00.000Z  SN \"7\", B   KX-64  FAIL  failed: DIO Pullup, A/D SE Ground\n")
                + YieldHeader
                + QStringLiteral("Barcode: first pass 1/1 (100.0%), final 1/1 (100.0%), 0 failed\n"
                                 "DIO Pullup: first pass 0/1 (0.0%), final 0/1 (0.0%), 1 failed\n"
                                 "A/D SE Ground: first pass 0/1 (0.0%), final 0/1 (0.0%), 1 failed\n")
                + QStringLiteral("Boards: 1, first pass 0/1 (0.0%), final 0/1 (0.0%)\n"),
            QStringLiteral(
                "start,serial,host,model,verdict,failed tests\r\n"
                "2026-12-17T13:00:00.000Z,\"SN \"\"7\"\", B\",sim-64,\" KX-64\",FAIL,DIO Pullup; A/D SE Ground\r\n"),
            {}},
        // A scanned serial number reaches a spreadsheet: a cell that begins as a formula stays text.
        TSummaryCase{"CsvKeepsAFormulaAsText",
                     {Rec({QStringLiteral("a.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QStringLiteral("=HYPERLINK(\"http://x\",\"SN1\")"),
                           QStringLiteral("@KX"),
                           true,
                           QStringLiteral("PASS"),
                           {P}}),
                      Rec({QStringLiteral("b.json"),
                           QStringLiteral("2026-12-17T13:01:00.000Z"),
                           QStringLiteral("-2+3"),
                           QStringLiteral("+KX"),
                           true,
                           QStringLiteral("PASS"),
                           {P}}),
                      Rec({QStringLiteral("c.json"),
                           QStringLiteral("2026-12-17T13:02:00.000Z"),
                           QStringLiteral("\tSN3"),
                           QStringLiteral("KX=64"),
                           true,
                           QStringLiteral("PASS"),
                           {P}})},
                     QStringLiteral("2026-12-17T13:00:00.000Z  =HYPERLINK(\"http://x\",\"SN1\")  @KX  PASS\n"
                                    "2026-12-17T13:01:00.000Z  -2+3  +KX  PASS\n"
                                    "2026-12-17T13:02:00.000Z  \\tSN3  KX=64  PASS\n")
                         + YieldHeader
                         + QStringLiteral("Barcode: first pass 3/3 (100.0%), final 3/3 (100.0%), 0 failed\n")
                         + QStringLiteral("Boards: 3, first pass 3/3 (100.0%), final 3/3 (100.0%)\n"),
                     QStringLiteral(
                         "start,serial,host,model,verdict,failed tests\r\n"
                         "2026-12-17T13:00:00.000Z,\"'=HYPERLINK(\"\"http://x\"\",\"\"SN1\"\")\",sim-64,'@KX,PASS,\r\n"
                         "2026-12-17T13:01:00.000Z,'-2+3,sim-64,'+KX,PASS,\r\n"
                         "2026-12-17T13:02:00.000Z,'\tSN3,sim-64,KX=64,PASS,\r\n"),
                     {}},
        // A pasted serial with escape sequences must not clear or colour the engineer's terminal,
        // nor a newline split a line; the CSV keeps the value as it was.
        TSummaryCase{
            "ControlCharactersShownEscaped",
            {Rec({QStringLiteral("a.json"),
                  QStringLiteral("2026-12-17T13:00:00.000Z"),
                  QStringLiteral("SN\x1b[2J\x1b[31m7"),
                  QStringLiteral("KX\n64\\"),
                  true,
                  QStringLiteral("PASS"),
                  {P},
                  {},
                  {},
                  QStringLiteral("h\x07st\u2028")})},
            QStringLiteral("2026-12-17T13:00:00.000Z  SN\\x1b[2J\\x1b[31m7  KX\\n64\\\\  PASS\n") + YieldHeader
                + QStringLiteral("Barcode: first pass 1/1 (100.0%), final 1/1 (100.0%), 0 failed\n")
                + QStringLiteral("Boards: 1, first pass 1/1 (100.0%), final 1/1 (100.0%)\n"),
            QStringLiteral("start,serial,host,model,verdict,failed tests\r\n"
                           "2026-12-17T13:00:00.000Z,SN\x1b[2J\x1b[31m7,\"h\x07st\u2028\",\"KX\n64\\\",PASS,\r\n"),
            {}},
        TSummaryCase{"HostEscapedToo",
                     {Rec({QStringLiteral("a.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QString(),
                           QString(),
                           true,
                           QStringLiteral("FAIL"),
                           {F},
                           {},
                           {},
                           QStringLiteral("sim\x1b]0;x\x07")})},
                     QStringLiteral("2026-12-17T13:00:00.000Z  host sim\\x1b]0;x\\x07  -  FAIL  failed: Barcode\n")
                         + YieldHeader + QStringLiteral("Barcode: first pass 0/1 (0.0%), final 0/1 (0.0%), 1 failed\n")
                         + QStringLiteral("Boards: 1, first pass 0/1 (0.0%), final 0/1 (0.0%)\n"),
                     {},
                     {}}),
    [](const testing::TestParamInfo<TSummaryCase>& info) { return std::string(info.param.Name); });

// ---- What the command skips, and says so ----

struct TSkipCase {
    const char* Name;
    // Runs once good.json is in place, so dir already exists. An ASSERT inside it leaves only the
    // function itself; the test goes on with the failure recorded.
    std::function<void(const QString& dir)> Make; // puts the file or folder into dir
    // Without the program's name and the line end, which the tests add, since the wording is the
    // same for each command form.
    QString Warning;                              // stderr's line
};

void PrintTo(const TSkipCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Creates the parent folders too. It returns nothing because ASSERT_TRUE needs a void function;
// when the file cannot be opened the failure is recorded and the caller carries on.
void Write(const QString& path, const QByteArray& bytes)
{
    // The result is not looked at: without the folder, the open below fails and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The one valid record beside each bad entry. It is built when the program starts, in order of
// definition, so P has to be defined above it.
const TRec Good = Board("", "2026-12-17T13:00:00.000Z", "SN1", "PASS", {P});

class RecordsCommandSkips : public testing::TestWithParam<TSkipCase> { };

// Each case adds one entry that must be skipped next to one good record, then checks that the good
// one is still listed and that exactly one warning comes out.
TEST_P(RecordsCommandSkips, WarnsAndCountsTheRest)
{
    const TSkipCase& c = GetParam();
    QTemporaryDir temp;
    // QTemporaryDir gives its folder to its owner alone. Opening it to others comes before the
    // change of privileges, so that the test can still enter the folder afterwards.
    chmod(QFile::encodeName(temp.path()).constData(), 0755);
    // Root is not stopped by permission bits, so without this a folder of mode 0 would be read and
    // its warning would not come. Declared after temp, it is destroyed before temp removes the
    // folder.
    TUnprivileged unprivileged(temp.path()); // a folder it cannot read is one for root too
    // One level below temp, so that a case can put a link's target beside the results folder,
    // where the command does not look by itself.
    const QString dir = temp.path() + QStringLiteral("/results");
    // Goes before Make because it also creates the results folder, in which some cases open a file
    // or make a link directly.
    Write(dir + QStringLiteral("/2026-12-17/good.json"), RecordJson(Good));
    c.Make(dir);
    QString output;
    QString errors;
    EXPECT_EQ(RecordsCommand({dir}, output, errors), 0);
    // Only the first line is compared, as the yields follow it. It must be the good record's, so
    // nothing with an earlier start may have been counted.
    EXPECT_TRUE(output.startsWith(QStringLiteral("2026-12-17T13:00:00.000Z  SN1  KX-64  PASS\n")))
        << output.toStdString();
    // The whole of the errors is compared, so a second warning fails the case as a missing one
    // does.
    EXPECT_EQ(errors, QStringLiteral("korvextest-records: %1\n").arg(c.Warning));
}

// A valid record spoiled in a single place, so that the schema's complaint can only be about that
// field.
QByteArray WithField(const char* field, const QJsonValue& value)
{
    // Starts an hour before Good. If the command counted it, it would sort first and the check on
    // the first line would fail.
    QJsonObject r = RecordObject(Board("", "2026-12-17T12:00:00.000Z", "SN2", "PASS", {P}));
    // Assigning through the key replaces a field that is there and adds one that is not:
    // "complete" changes its type, "extra" becomes an unknown field.
    r[QLatin1String(field)] = value;
    return QJsonDocument(r).toJson();
}

// The summary, the report and the measurements CSV read a folder alike: each of these cases for each.
const std::vector<TSkipCase> SkipCases{
    // The right schema name, the wrong types: the committed schema decides.
    TSkipCase{"WrongTypes",
              [](const QString& dir) {
                  // Still JSON and still a record by its schema name; a text where a boolean
                  // belongs is the only thing wrong with it.
                  Write(dir + QStringLiteral("/x.json"), WithField("complete", QStringLiteral("yes")));
              },
              QStringLiteral("x.json: skipped, not as the record's schema has it: /complete: \"yes\" is not of type "
                             "\"boolean\"")},
    TSkipCase{"UnknownField", [](const QString& dir) { Write(dir + QStringLiteral("/x.json"), WithField("extra", 1)); },
              QStringLiteral("x.json: skipped, not as the record's schema has it: /extra: not allowed")},
    // No record is this big: it is not read (a 1.5 GB file once took as much memory).
    TSkipCase{"LargerThanAnyRecord",
              [](const QString& dir) {
                  QFile file(dir + QStringLiteral("/big.json"));
                  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                  // One byte over the limit, the smallest size that must be refused. Growing the
                  // file by resize avoids building that much content in memory.
                  ASSERT_TRUE(file.resize(MaxRecordFileBytes + 1));
              },
              QStringLiteral("big.json: skipped, larger than any record (64 MiB)")},
    TSkipCase{"DayFolderIsALink",
              [](const QString& dir) {
                  // The path climbs out of the results folder, so this record lies in
                  // temp/elsewhere and can be reached only through the link made next.
                  Write(dir + QStringLiteral("/../elsewhere/y.json"), RecordJson(Good));
                  // The target comes first, then the link's name. The warning names the link
                  // itself, and no second one may come from the record behind it.
                  ASSERT_TRUE(QFile::link(dir + QStringLiteral("/../elsewhere"), dir + QStringLiteral("/2026-12-18")));
              },
              QStringLiteral("2026-12-18: skipped, a link (not followed)")},
    TSkipCase{"RecordIsALink",
              [](const QString& dir) {
                  // The target is the good record in the same folder, so the file is skipped for
                  // being a link and not for what it holds.
                  ASSERT_TRUE(QFile::link(dir + QStringLiteral("/2026-12-17/good.json"),
                                          dir + QStringLiteral("/2026-12-17/z.json")));
              },
              QStringLiteral("2026-12-17/z.json: skipped, a link (not followed)")},
    TSkipCase{"FolderItCannotRead",
              [](const QString& dir) {
                  // The record has to be written before the mode changes, as nothing can be
                  // created in a folder of mode 0.
                  Write(dir + QStringLiteral("/2026-12-18/y.json"), RecordJson(Good));
                  // Mode 0 takes away listing and entering. One warning for the folder is expected
                  // and none for y.json, which the command does not get to see.
                  chmod(QFile::encodeName(dir + QStringLiteral("/2026-12-18")).constData(), 0);
              },
              QStringLiteral("2026-12-18: skipped, cannot read the folder: Permission denied")},
    TSkipCase{"NameWithControlCharacters",
              [](const QString& dir) { Write(dir + QStringLiteral("/\x1b[2Jx.json"), "[]"); },
              QStringLiteral("\\x1b[2Jx.json: skipped, not a KorvexTest record")}};

// A named function and not a lambda, because two suites below take their case names from it.
std::string SkipCaseName(const testing::TestParamInfo<TSkipCase>& info)
{
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Skipped, RecordsCommandSkips, testing::ValuesIn(SkipCases), SkipCaseName);

class ReportCommandSkips : public testing::TestWithParam<TSkipCase> { };

// The counterpart of RecordsCommandSkips for the two subcommands: the folder is read twice, once
// for the report and once for the measurements, and each run must give the same single warning.
TEST_P(ReportCommandSkips, WarnsAndReadsTheRest)
{
    const TSkipCase& c = GetParam();
    QTemporaryDir temp;
    chmod(QFile::encodeName(temp.path()).constData(), 0755);
    TUnprivileged unprivileged(temp.path());
    const QString dir = temp.path() + QStringLiteral("/results");
    Write(dir + QStringLiteral("/2026-12-17/good.json"), RecordJson(Good));
    c.Make(dir);
    // Beside the results folder and not in it, so the pages written by the first run are not among
    // the files that the second run reads.
    const QString out = temp.path() + QStringLiteral("/site");
    // ReportCommand wants a device for its output. The report itself is looked for in the folder
    // given by --out, so what lands here is not checked.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    QString errors;
    EXPECT_EQ(ReportCommand({QStringLiteral("report"), dir, QStringLiteral("--out"), out}, none, errors), 0);
    EXPECT_EQ(errors, QStringLiteral("korvextest-records: %1\n").arg(c.Warning));
    QFile index(out + QStringLiteral("/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // Each board on the index page has one such link, so a count of 1 shows that the good record
    // was kept and the skipped entry added no board.
    EXPECT_EQ(QString::fromUtf8(index.readAll()).count(QStringLiteral("<a class=\"board\"")), 1)
        << "the good record alone";
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    // Emptied so that the comparison below sees this run's warning alone, whether the command adds
    // to the string or replaces it.
    errors.clear();
    EXPECT_EQ(ReportCommand({QStringLiteral("measurements"), dir, QStringLiteral("--csv")}, csv, errors), 0);
    EXPECT_EQ(errors, QStringLiteral("korvextest-records: %1\n").arg(c.Warning));
}

INSTANTIATE_TEST_SUITE_P(Skipped, ReportCommandSkips, testing::ValuesIn(SkipCases), SkipCaseName);

struct TArgumentsCase {
    const char* Name;
    QStringList Arguments; // «DIR» stands for a readable folder
    int Status;
    // Just the beginning, since the usage text, a temporary path or a system message may follow
    // it. Help leaves it empty, having no error to expect.
    QString ErrorStarts;
};

void PrintTo(const TArgumentsCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RecordsCommandLine : public testing::TestWithParam<TArgumentsCase> { };

// One run per command line, checking the exit status, how the message begins and that a refused
// command prints nothing to standard output.
TEST_P(RecordsCommandLine, RefusesWhatItCannotDo)
{
    const TArgumentsCase& c = GetParam();
    QTemporaryDir temp;
    QStringList arguments = c.Arguments;
    // Replaces the text inside each argument as well, so "DIR/none" becomes a path below the
    // temporary folder that does not exist.
    arguments.replaceInStrings(QStringLiteral("DIR"), temp.path());
    QString output;
    QString errors;
    EXPECT_EQ(RecordsCommand(arguments, output, errors), c.Status);
    EXPECT_TRUE(errors.startsWith(c.ErrorStarts)) << errors.toStdString();
    // Help is the case with status 0 and prints its text as output; the refused ones must leave
    // the output empty, so that a redirected CSV file does not receive a usage text.
    if (c.Status != 0) {
        EXPECT_EQ(output, QString());
    }
}

// The engineer learns every form of the command from --help, the subcommands' too.
TEST(RecordsCommandHelp, ListsEveryForm)
{
    QString output, errors;
    ASSERT_EQ(RecordsCommand({QStringLiteral("--help")}, output, errors), 0);
    EXPECT_EQ(errors, QString());
    // Looks for pieces and not for the whole text, so the help can be reworded around them, but
    // each form must stand unbroken on one line.
    for (const char* form :
         {"korvextest-records DIR [--csv [--yield]]",
          "korvextest-records measurements (DIR | --db CONNINFO) --csv [FILTERS]",
          "korvextest-records report (DIR | --db CONNINFO) --out FOLDER [--pdf] [FILTERS]", "korvextest-records --help",
          "--csv --yield", "--since DAY|TIME", "--until DAY|TIME", "--model MODEL", "--station HOST", "--pdf prints"})
        EXPECT_TRUE(output.contains(QLatin1String(form))) << form << "\n" << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RecordsCommandLine,
    testing::Values(TArgumentsCase{"Help", {QStringLiteral("--help")}, 0, {}},
                    TArgumentsCase{"NoFolder", {}, 2, QStringLiteral("korvextest-records: no folder given\nUsage: ")},
                    TArgumentsCase{"NoFolderOnlyCsv",
                                   {QStringLiteral("--csv")},
                                   2,
                                   QStringLiteral("korvextest-records: no folder given\n")},
                    TArgumentsCase{"UnknownOption",
                                   {QStringLiteral("DIR"), QStringLiteral("--json")},
                                   2,
                                   QStringLiteral("korvextest-records: unexpected '--json'\nUsage: ")},
                    TArgumentsCase{"TwoFolders",
                                   {QStringLiteral("DIR"), QStringLiteral("DIR")},
                                   2,
                                   QStringLiteral("korvextest-records: unexpected '")},
                    TArgumentsCase{"YieldWithoutCsv",
                                   {QStringLiteral("DIR"), QStringLiteral("--yield")},
                                   2,
                                   QStringLiteral("korvextest-records: --yield goes with --csv\nUsage: ")},
                    TArgumentsCase{"MissingFolder",
                                   {QStringLiteral("DIR/none")},
                                   1,
                                   QStringLiteral("korvextest-records: cannot read the folder ")}),
    [](const testing::TestParamInfo<TArgumentsCase>& info) { return std::string(info.param.Name); });

// What the summary shows of text from a board or a scanner: the backslash and every control
// character escaped (C0, DEL, C1, the line and paragraph separators), the rest as it stands.
TEST(EscapedText, EscapesControlsAndShowsTheRestAsItStands)
{
    const struct {
        QString Text;
        QString Shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("SN-0042 ~!"), QStringLiteral("SN-0042 ~!")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\\tb\\nc\\rd")},
        {QStringLiteral("x") + QChar(0) + QChar(0x1f), QStringLiteral("x\\x00\\x1f")},
        {QString(QChar(0x7f)), QStringLiteral("\\x7f")},
        {QString(QChar(0x85)) + QChar(0x9f), QStringLiteral("\\x85\\x9f")},
        {QString(QChar(0xa0)), QString(QChar(0xa0))},
        {QStringLiteral("\u00e9\u4e2d \U0001F600"), QStringLiteral("\u00e9\u4e2d \U0001F600")},
        {QString(QChar(0x2028)) + QChar(0x2029), QStringLiteral("\\u2028\\u2029")},
    };
    for (const auto& c : cases) {
        // Adds the text at hand to a failure message, as the loop's line number alone would not
        // tell which entry failed.
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(EscapedText(c.Text), c.Shown);
    }
}

// A spreadsheet must read a number as a number and run nothing from a record's text.
TEST(CsvField, GuardsFormulasButNotNumbers)
{
    // A leading sign is let through only when the whole text is a number: "-1e-3" stays, while
    // "-1e" and "-0.61 V" get an apostrophe. The apostrophe goes in before the quoting, so "-1,5",
    // which is no number with its comma, becomes '-1,5 and is then put in quotes. A leading tab
    // needs the apostrophe but no quotes; a carriage return needs both.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("-0.61"), QStringLiteral("-0.61")},
        {QStringLiteral("-1e-3"), QStringLiteral("-1e-3")},
        {QStringLiteral("+2.5E+4"), QStringLiteral("+2.5E+4")},
        {QStringLiteral("-.5"), QStringLiteral("-.5")},
        {QStringLiteral("0.001"), QStringLiteral("0.001")},
        {QStringLiteral("-"), QStringLiteral("'-")},
        {QStringLiteral("-1+1"), QStringLiteral("'-1+1")},
        {QStringLiteral("-0.61 V"), QStringLiteral("'-0.61 V")},
        {QStringLiteral("-1e"), QStringLiteral("'-1e")},
        {QStringLiteral("=1+1"), QStringLiteral("'=1+1")},
        {QStringLiteral("+SUM(A1)"), QStringLiteral("'+SUM(A1)")},
        {QStringLiteral("-cmd|' /C calc'!A0"), QStringLiteral("'-cmd|' /C calc'!A0")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\t-1"), QStringLiteral("'\t-1")},
        {QStringLiteral("\r1"), QStringLiteral("\"'\r1\"")},
        {QStringLiteral("-1,5"), QStringLiteral("\"'-1,5\"")},
        {QStringLiteral("SN-1"), QStringLiteral("SN-1")},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(CsvField(text), field) << text.toStdString();
}

// ---- The summary and the report count yield alike ----

struct TYieldCase {
    const char* Name;
    std::vector<TRec> Records;
    // Holds the summary's own wording, because the test searches the summary for it and also cuts
    // it up to find the report's figures.
    QString Boards;    // the line: «N, first pass a/N (p%), final b/N (q%)»
    // The ratios are written as both views print them, so one text serves for the summary's line
    // and the report's table cells.
    QStringList Tests; // per test in panel order: «Title|first pass|final|boards failed»
};

void PrintTo(const TYieldCase& c, std::ostream* os)
{
    *os << c.Name;
}

class YieldCountedOnce : public testing::TestWithParam<TYieldCase> { };

// The same records through both views: each must show the figures of the hand-checked table.
TEST_P(YieldCountedOnce, SummaryAndReportAgree)
{
    const TYieldCase& c = GetParam();
    QTemporaryDir temp;
    const QString dir = temp.path() + QStringLiteral("/results");
    for (const TRec& r : c.Records)
        Write(dir + u'/' + r.File, RecordJson(r));
    QString summary, errors;
    ASSERT_EQ(RecordsCommand({dir}, summary, errors), 0);
    // A warning would mean that a record was skipped, and the figures would then be about fewer
    // sessions than the table lists.
    ASSERT_EQ(errors, QString());
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    const QString out = temp.path() + QStringLiteral("/site");
    ASSERT_EQ(ReportCommand({QStringLiteral("report"), dir, QStringLiteral("--out"), out}, none, errors), 0);
    QFile file(out + QStringLiteral("/index.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(file.readAll());

    // The newlines on both sides hold the text to a whole line. The one in front can be relied on,
    // since the sessions and the yields come before this line.
    EXPECT_TRUE(summary.contains(QStringLiteral("\nBoards: %1\n").arg(c.Boards))) << summary.toStdString();
    // Gives three parts, for example "2", "first pass 1/2 (50.0%)" and "final 2/2 (100.0%)".
    const QStringList line = c.Boards.split(QStringLiteral(", "));
    // Cuts the percentage out of a ratio: "1/2 (50.0%)" gives "50.0%)" after the bracket, and
    // dropping the last character leaves "50.0%".
    const auto percent = [](const QString& ratio) { return ratio.section(u'(', 1).chopped(1); };
    // The cells are boards, sessions, first pass and final. The sessions are all the records,
    // unfinished ones too: RetestInASecondSession gives 2, 3, 50.0% and 100.0%, and
    // UnfinishedAndHostOnly gives 2 boards from 4 sessions. The row's end is left out, so further
    // cells may follow.
    const QString totals = QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td>")
                               .arg(line[0], QString::number(c.Records.size()),
                                    percent(line[1].mid(QStringLiteral("first pass ").size())),
                                    percent(line[2].mid(QStringLiteral("final ").size())));
    EXPECT_TRUE(index.contains(totals)) << totals.toStdString();
    for (const QString& test : c.Tests) {
        const QStringList f = test.split(u'|');
        const QString summaryLine
            = QStringLiteral("\n%1: first pass %2, final %3, %4 failed\n").arg(f[0], f[1], f[2], f[3]);
        EXPECT_TRUE(summary.contains(summaryLine)) << summaryLine.toStdString() << summary.toStdString();
        // Here the row's end is included, so the four cells must be the last of the row. The
        // titles go in as they are, as none holds a character that HTML would need escaped.
        const QString reportRow
            = QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>").arg(f[0], f[1], f[2], f[3]);
        EXPECT_TRUE(index.contains(reportRow)) << reportRow.toStdString();
    }
}

// In UnfinishedAndHostOnly the first record drops out, so SN1's first session is 2.json, while
// 3.json and 4.json share the default host and make the second board. A/D SE Ground failed in both
// of that board's sessions but counts 1 failed, because boards are counted and not failures.
INSTANTIATE_TEST_SUITE_P(Sets, YieldCountedOnce,
                         testing::Values(
                             // SN1 fails DIO Pullup, then passes its retest in a second session; SN2 passes at once.
                             TYieldCase{"RetestInASecondSession",
                                        {Board("a/1.json", "2026-12-17T13:00:00.000Z", "SN1", "FAIL", {P, F, P}),
                                         Board("a/2.json", "2026-12-17T13:10:00.000Z", "SN2", "PASS", {P, P, P}),
                                         Board("b/3.json", "2026-12-18T08:00:00.000Z", "SN1", "PASS", {P, P, P})},
                                        QStringLiteral("2, first pass 1/2 (50.0%), final 2/2 (100.0%)"),
                                        {QStringLiteral("Barcode|2/2 (100.0%)|2/2 (100.0%)|0"),
                                         QStringLiteral("DIO Pullup|1/2 (50.0%)|2/2 (100.0%)|1"),
                                         QStringLiteral("A/D SE Ground|2/2 (100.0%)|2/2 (100.0%)|0")}},
                             // A retest within the session: the test's first attempt failed, the session passed; the
                             // test's first pass is lost, the board's is not.
                             TYieldCase{"RetestWithinTheSession",
                                        {Board("1.json", "2026-12-17T13:00:00.000Z", "SN1", "PASS", {P, FP, P}),
                                         Board("2.json", "2026-12-17T13:10:00.000Z", "SN2", "FAIL", {F, P, NA})},
                                        QStringLiteral("2, first pass 1/2 (50.0%), final 1/2 (50.0%)"),
                                        {QStringLiteral("Barcode|1/2 (50.0%)|1/2 (50.0%)|1"),
                                         QStringLiteral("DIO Pullup|1/2 (50.0%)|2/2 (100.0%)|1"),
                                         QStringLiteral("A/D SE Ground|1/1 (100.0%)|1/1 (100.0%)|0")}},
                             // Sessions without a verdict judge nothing; a board known by its host alone is a board.
                             TYieldCase{"UnfinishedAndHostOnly",
                                        {Board("1.json", "2026-12-17T13:00:00.000Z", "SN1", "INCOMPLETE",
                                               {P, Interrupted, NotRun}, false),
                                         Board("2.json", "2026-12-17T13:10:00.000Z", "SN1", "PASS", {P, P, P}),
                                         Board("3.json", "2026-12-17T13:20:00.000Z", "", "FAIL", {P, P, F}),
                                         Board("4.json", "2026-12-17T13:30:00.000Z", "", "FAIL", {P, P, F})},
                                        QStringLiteral("2, first pass 1/2 (50.0%), final 1/2 (50.0%)"),
                                        {QStringLiteral("Barcode|2/2 (100.0%)|2/2 (100.0%)|0"),
                                         QStringLiteral("DIO Pullup|2/2 (100.0%)|2/2 (100.0%)|0"),
                                         QStringLiteral("A/D SE Ground|1/2 (50.0%)|1/2 (50.0%)|1")}}),
                         [](const testing::TestParamInfo<TYieldCase>& info) { return std::string(info.param.Name); });

// Plays two sessions through the station's model, the first with a verdict and the second cut off
// in its first test, and reads the folder while the record writer is still alive. It ties the
// command to what the writer really produces, where the other tests rely on built JSON.
TEST(RecordsCommandOnStationRecords, ListsWhatTheRecordWrote)
{
    QTemporaryDir temp;
    TRunModel model(RecordTestTitles());
    // Nothing below calls record again: it follows the model and writes as the sessions go on. It
    // is made before the first session begins, and as it is declared after model, it is destroyed
    // first.
    TResultsRecord record(model, temp.path(), RecordTestFacts());
    model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    RunTest(model, BarcodePanel, {});
    // The serial becomes known after the first test, when the session was so far known by its
    // host. It must still be listed as one session, under SN77.
    model.SetIdentity(QStringLiteral("KX-64-D"), QStringLiteral("SN77"));
    RunTest(model, PullupPanel, {tsFail, {}});
    // Ends as passed but marked as not applying to this board, so the yield must show it as not
    // run and not as a pass.
    RunTest(model, GroundPanel, {tsPass, {QStringLiteral("This test does not apply.")}, {}, true});
    // Starting anew on another host closes the first session. It is expected with its FAIL
    // verdict, although further panels such as D/A Ramp were not run.
    model.BeginSession(QStringLiteral("sim-16"), RecordTestProfile());
    // Started and not finished, so the command finds this session without an end and must list it
    // as INTERRUPTED.
    StartTest(model, BarcodePanel, {});

    QString output;
    QString errors;
    ASSERT_EQ(RecordsCommand({temp.path()}, output, errors), 0);
    EXPECT_EQ(errors, QString());
    // The model is in its second session by now, so this is that session's start, in the format
    // used by the record.
    const QString second = model.Session().Start.toString(Qt::ISODateWithMs);
    const QStringList lines = output.split(u'\n');
    // Guards the indexing below, which reads up to lines[3]; a shorter output would otherwise go
    // past the end of the list.
    ASSERT_GE(lines.size(), 4);
    // The model no longer holds the first session's start, so only the rest of the line is
    // compared.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  SN77  KX-64-D  FAIL  failed: DIO Pullup")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Not finished, not counted in the yield:"));
    EXPECT_EQ(lines[3], second + QStringLiteral("  host sim-16  -  INTERRUPTED"));
    // One board and not two: the second session also began Barcode, but without a verdict it does
    // not count.
    EXPECT_TRUE(output.contains(QStringLiteral("\nBarcode: first pass 1/1 (100.0%), final 1/1 (100.0%), 0 failed\n")))
        << output.toStdString();
    // With no board to count, the line says "none ran" instead of a percentage, which would need a
    // division by zero.
    EXPECT_TRUE(output.contains(QStringLiteral("\nA/D SE Ground: first pass none ran, final none ran, 0 failed\n")))
        << output.toStdString();
    // This test was not started in either session, yet it gets its line, as the record lists the
    // tests of every panel and not just those that ran.
    EXPECT_TRUE(output.contains(QStringLiteral("\nD/A Ramp: first pass none ran, final none ran, 0 failed\n")))
        << output.toStdString();
}

} // namespace
