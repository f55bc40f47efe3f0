#include "records/RecordSummary.h"
#include "records/RecordTestSessions.h"
#include "records/ResultsRecord.h"
#include "testsupport/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A record as the station writes it, cut down to what the command reads; tests Barcode, DIO
// Pullup, A/D SE Ground, each given by its attempts' outcomes.
struct TRec {
    QString File;
    QString Start;
    QString Serial;
    QString Model;
    bool Complete;
    QString Verdict;
    std::vector<QStringList> Attempts;
    QString RunId = {};
    QString LastUpdate = {};
};

QByteArray RecordJson(const TRec& r)
{
    static const QStringList titles{QStringLiteral("Barcode"), QStringLiteral("DIO Pullup"),
                                    QStringLiteral("A/D SE Ground")};
    QJsonArray tests;
    for (size_t i = 0; i < r.Attempts.size(); ++i) {
        QJsonArray attempts;
        for (const QString& outcome : r.Attempts[i])
            attempts.append(QJsonObject{{QStringLiteral("outcome"), outcome}});
        const QString outcome = r.Attempts[i].isEmpty() ? QStringLiteral("NOT_RUN") : r.Attempts[i].last();
        tests.append(QJsonObject{{QStringLiteral("panel"), qint64(i)},
                                 {QStringLiteral("title"), titles[qsizetype(i)]},
                                 {QStringLiteral("outcome"), outcome},
                                 {QStringLiteral("attempts"), attempts}});
    }
    const auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    return QJsonDocument(QJsonObject{{QStringLiteral("schema"), QStringLiteral("korvextest-record")},
                                     {QStringLiteral("schemaVersion"), 1},
                                     {QStringLiteral("runId"), r.RunId.isEmpty() ? r.File : r.RunId},
                                     {QStringLiteral("board"),
                                      QJsonObject{{QStringLiteral("serial"), orNull(r.Serial)},
                                                  {QStringLiteral("model"), orNull(r.Model)}}},
                                     {QStringLiteral("start"), r.Start},
                                     {QStringLiteral("lastUpdate"), r.LastUpdate.isEmpty() ? r.Start : r.LastUpdate},
                                     {QStringLiteral("complete"), r.Complete},
                                     {QStringLiteral("verdict"), r.Verdict},
                                     {QStringLiteral("tests"), tests}})
        .toJson();
}

struct TFile {
    QString Name;
    QByteArray Content;
};

TFile Rec(const TRec& r)
{
    return {r.File, RecordJson(r)};
}

struct TSummaryCase {
    const char* Name;
    std::vector<TFile> Files;
    QString Text;
    QString Csv;        // empty: not checked in this case
    QStringList Errors; // stderr's lines
};

void PrintTo(const TSummaryCase& c, std::ostream* os)
{
    *os << c.Name;
}

const QStringList P{QStringLiteral("PASS")};
const QStringList F{QStringLiteral("FAIL")};
const QStringList FP{QStringLiteral("FAIL"), QStringLiteral("PASS")};
const QStringList NA{QStringLiteral("NOT_APPLICABLE")};
const QStringList Running{QStringLiteral("RUNNING")};
const QStringList NotRun{};

class RecordsCommandSummary : public testing::TestWithParam<TSummaryCase> { };

TEST_P(RecordsCommandSummary, ListsSessionsAndYields)
{
    const TSummaryCase& c = GetParam();
    QTemporaryDir temp;
    for (const TFile& f : c.Files) {
        const QString path = temp.path() + u'/' + f.Name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.Content);
    }
    QString output;
    QString errors;
    EXPECT_EQ(RecordsCommand({temp.path()}, output, errors), 0);
    EXPECT_EQ(output, c.Text);
    QStringList errorLines = errors.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(errorLines, c.Errors);
    if (!c.Csv.isEmpty()) {
        EXPECT_EQ(RecordsCommand({QStringLiteral("--csv"), temp.path()}, output, errors), 0);
        EXPECT_EQ(output, c.Csv);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RecordsCommandSummary,
    testing::Values(
        TSummaryCase{"EmptyFolder",
                     {},
                     QString(),
                     QStringLiteral("start,serial,model,verdict,failed tests\r\n\r\n"
                                    "test,first pass,ran,first-pass yield %,boards failed\r\n"),
                     {}},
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
                                    "2026-12-17T14:00:00.000Z  SN2  KX-64  FAIL  failed: DIO Pullup\n"
                                    "\n"
                                    "Test: first-pass yield, boards failed\n"
                                    "Barcode: 3/3 (100.0%), 0 failed\n"
                                    "DIO Pullup: 1/3 (33.3%), 2 failed\n"
                                    "A/D SE Ground: 2/2 (100.0%), 0 failed\n"),
                     QStringLiteral("start,serial,model,verdict,failed tests\r\n"
                                    "2026-12-16T09:00:00.000Z,SN0,KX-16,PASS,\r\n"
                                    "2026-12-17T13:00:00.000Z,SN1,KX-64,PASS,\r\n"
                                    "2026-12-17T14:00:00.000Z,SN2,KX-64,FAIL,DIO Pullup\r\n"
                                    "\r\n"
                                    "test,first pass,ran,first-pass yield %,boards failed\r\n"
                                    "Barcode,3,3,100.0,0\r\n"
                                    "DIO Pullup,1,3,33.3,2\r\n"
                                    "A/D SE Ground,2,2,100.0,0\r\n"),
                     {}},
        // The station killed mid-test: never a verdict, and the test it ran did not pass first time.
        TSummaryCase{"RunningReadsInterrupted",
                     {Rec({QStringLiteral("a.json"),
                           QStringLiteral("2026-12-17T13:00:00.000Z"),
                           QString(),
                           QString(),
                           false,
                           QStringLiteral("INCOMPLETE"),
                           {P, Running, NotRun}})},
                     QStringLiteral("2026-12-17T13:00:00.000Z  -  -  INTERRUPTED\n"
                                    "\n"
                                    "Test: first-pass yield, boards failed\n"
                                    "Barcode: 1/1 (100.0%), 0 failed\n"
                                    "DIO Pullup: 0/1 (0.0%), 0 failed\n"
                                    "A/D SE Ground: none ran, 0 failed\n"),
                     {},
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
                      {QStringLiteral("notes.txt"), QByteArray("not a record, not looked at")}},
                     QStringLiteral("2026-12-17T13:00:00.000Z  SN1  KX-64  FAIL  failed: Barcode\n"
                                    "\n"
                                    "Test: first-pass yield, boards failed\n"
                                    "Barcode: 0/1 (0.0%), 1 failed\n"),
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
                     QStringLiteral("2026-12-17T13:00:00.000Z  SN5  KX-64  PASS\n"
                                    "\n"
                                    "Test: first-pass yield, boards failed\n"
                                    "Barcode: 1/1 (100.0%), 0 failed\n"),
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
            QStringLiteral("2026-12-17T13:00:00.000Z  SN \"7\", B   KX-64  FAIL  failed: DIO Pullup, A/D SE Ground\n"
                           "\n"
                           "Test: first-pass yield, boards failed\n"
                           "Barcode: 1/1 (100.0%), 0 failed\n"
                           "DIO Pullup: 0/1 (0.0%), 1 failed\n"
                           "A/D SE Ground: 0/1 (0.0%), 1 failed\n"),
            QStringLiteral("start,serial,model,verdict,failed tests\r\n"
                           "2026-12-17T13:00:00.000Z,\"SN \"\"7\"\", B\",\" KX-64\",FAIL,DIO Pullup; A/D SE Ground\r\n"
                           "\r\n"
                           "test,first pass,ran,first-pass yield %,boards failed\r\n"
                           "Barcode,1,1,100.0,0\r\n"
                           "DIO Pullup,0,1,0.0,1\r\n"
                           "A/D SE Ground,0,1,0.0,1\r\n"),
            {}},
        // A scanned serial number reaches a spreadsheet: a cell that begins as a formula stays text.
        TSummaryCase{
            "CsvKeepsAFormulaAsText",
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
                           "2026-12-17T13:02:00.000Z  \tSN3  KX=64  PASS\n"
                           "\n"
                           "Test: first-pass yield, boards failed\n"
                           "Barcode: 3/3 (100.0%), 0 failed\n"),
            QStringLiteral("start,serial,model,verdict,failed tests\r\n"
                           "2026-12-17T13:00:00.000Z,\"'=HYPERLINK(\"\"http://x\"\",\"\"SN1\"\")\",'@KX,PASS,\r\n"
                           "2026-12-17T13:01:00.000Z,'-2+3,'+KX,PASS,\r\n"
                           "2026-12-17T13:02:00.000Z,'\tSN3,KX=64,PASS,\r\n"
                           "\r\n"
                           "test,first pass,ran,first-pass yield %,boards failed\r\n"
                           "Barcode,3,3,100.0,0\r\n"),
            {}}),
    [](const testing::TestParamInfo<TSummaryCase>& info) { return std::string(info.param.Name); });

struct TArgumentsCase {
    const char* Name;
    QStringList Arguments; // «DIR» stands for a readable folder
    int Status;
    QString ErrorStarts;
};

void PrintTo(const TArgumentsCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RecordsCommandLine : public testing::TestWithParam<TArgumentsCase> { };

TEST_P(RecordsCommandLine, RefusesWhatItCannotDo)
{
    const TArgumentsCase& c = GetParam();
    QTemporaryDir temp;
    QStringList arguments = c.Arguments;
    arguments.replaceInStrings(QStringLiteral("DIR"), temp.path());
    QString output;
    QString errors;
    EXPECT_EQ(RecordsCommand(arguments, output, errors), c.Status);
    EXPECT_TRUE(errors.startsWith(c.ErrorStarts)) << errors.toStdString();
    if (c.Status != 0) {
        EXPECT_EQ(output, QString());
    }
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
                    TArgumentsCase{"MissingFolder",
                                   {QStringLiteral("DIR/none")},
                                   1,
                                   QStringLiteral("korvextest-records: cannot read the folder ")}),
    [](const testing::TestParamInfo<TArgumentsCase>& info) { return std::string(info.param.Name); });

// What the station writes is what the command reads: field names agree end to end.
TEST(RecordsCommandOnStationRecords, ListsWhatTheRecordWrote)
{
    QTemporaryDir temp;
    TRunModel model(RecordTestTitles());
    TResultsRecord record(model, temp.path(), RecordTestFacts());
    model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    RunTest(model, BarcodePanel, {});
    model.SetIdentity(QStringLiteral("KX-64-D"), QStringLiteral("SN77"));
    RunTest(model, PullupPanel, {tsFail, {}});
    RunTest(model, GroundPanel, {tsPass, {QStringLiteral("This test does not apply.")}, {}, true});
    model.BeginSession(QStringLiteral("sim-16"), RecordTestProfile());
    StartTest(model, BarcodePanel, {});

    QString output;
    QString errors;
    ASSERT_EQ(RecordsCommand({temp.path()}, output, errors), 0);
    EXPECT_EQ(errors, QString());
    const QString second = model.Session().Start.toString(Qt::ISODateWithMs);
    const QStringList lines = output.split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  SN77  KX-64-D  FAIL  failed: DIO Pullup")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], second + QStringLiteral("  -  -  INTERRUPTED"));
    EXPECT_TRUE(output.contains(QStringLiteral("\nBarcode: 1/2 (50.0%), 0 failed\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\nA/D SE Ground: none ran, 0 failed\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\nD/A Ramp: none ran, 0 failed\n"))) << output.toStdString();
}

} // namespace
