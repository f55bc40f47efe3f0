// The measurements CSV and the report site from a folder of small hand-made records: what each
// row and page holds, text from a record kept as text, and files that are no record skipped by name.
#include "records/ReportCommand.h"
#include "records/ReportSite.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A null QJsonValue stands for a figure that is missing: as the value it is a channel that could
// not be read, as low or high a side without a limit. The tests below expect an empty CSV cell for
// it.
TBuiltMeasurement Measurement(const char* name, QJsonValue value, QJsonValue low, QJsonValue high, bool pass)
{
    return {QLatin1String(name), value, low, high, pass};
}

// The outcome is given on its own and not worked out from the measurements, so a caller must keep
// the two in step.
TBuiltAttempt Attempt(const char* start, const char* outcome, std::vector<TBuiltMeasurement> measurements)
{
    return {QLatin1String(start), QLatin1String(outcome), std::move(measurements)};
}

// Two tests: "DIO Pullup" (no figures) and "A/D SE Ground" with the given attempts.
QByteArray Record(const QString& runId, const QString& serial, const QString& start, const QString& verdict,
                  const QString& pullup, std::vector<TBuiltAttempt> groundAttempts, const QString& groundOutcome,
                  const QString& lastUpdate = {})
{
    // DIO Pullup gets one attempt without measurements, so it adds no row to the CSV and shows on
    // a page by its outcome alone.
    TBuiltRecord record{runId,
                        start,
                        verdict,
                        serial,
                        QStringLiteral("KX-64"),
                        {{QStringLiteral("DIO Pullup"), {Attempt("2026-03-01T08:00:01.000Z", pullup.toLatin1(), {})}},
                         {QStringLiteral("A/D SE Ground"), std::move(groundAttempts), groundOutcome}}};
    // Set only by the stale file in SetUp; the other records leave it empty.
    record.LastUpdate = lastUpdate;
    return BuiltRecordJson(record);
}

// The run id is what makes two files the same session, and it names the board page: boards/<run
// id>.html.
const QString RunA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString RunB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
// What a scanner may send: markup and a spreadsheet formula.
const QString Hostile = QStringLiteral("=<script>alert(1)</script>");

// A folder: board SN1 passed; the hostile serial failed A/D SE Ground's first attempt (channel 1
// unreadable, channel 2 out of its one-sided limit) and passed its retest; a damaged file and a
// foreign JSON document beside them.
class ReportFolder : public testing::Test {
protected:
    // A fatal failure here, also one inside Write, keeps the test body from running, so no test
    // works on half a folder.
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        // Neither folder exists yet: Write makes this one with the first record, and the site
        // folder is left for the report to make.
        Dir = Temp.path() + QStringLiteral("/results");
        Out = Temp.path() + QStringLiteral("/site");
        // Channel 1 is left out and channel 2 has a high limit alone, so the expected CSV has two
        // rows for this board, the second with an empty low cell.
        Write(QStringLiteral("2026-03-01/a.json"),
              Record(RunA, QStringLiteral("SN1"), QStringLiteral("2026-03-01T08:00:00.000Z"), QStringLiteral("PASS"),
                     QStringLiteral("PASS"),
                     {Attempt("2026-03-01T08:00:02.000Z", "PASS",
                              {Measurement("channel 0", 0.001, -0.01, 0.01, true),
                               Measurement("channel 2", 0.002, QJsonValue(), 0.01, true)})},
                     QStringLiteral("PASS")));
        // The session fails through DIO Pullup, while A/D SE Ground ends as PASS after its retest.
        // Channel 0 passes inside the failed attempt, which shows that a measurement's outcome is
        // its own and not its attempt's.
        Write(
            QStringLiteral("2026-03-01/b.json"),
            Record(RunB, Hostile, QStringLiteral("2026-03-01T09:00:00.000Z"), QStringLiteral("FAIL"),
                   QStringLiteral("FAIL"),
                   {Attempt("2026-03-01T09:00:02.000Z", "FAIL",
                            {Measurement("channel 0", 0.003, -0.01, 0.01, true),
                             Measurement("channel 1", QJsonValue(), -0.01, 0.01, false),
                             Measurement("channel 2", 0.02, QJsonValue(), 0.01, false)}),
                    Attempt("2026-03-01T09:01:00.000Z", "PASS", {Measurement("channel 0", 0.004, -0.01, 0.01, true)})},
                   QStringLiteral("PASS")));
        // The same session under its earlier name, left behind by a rename: the later one counts.
        Write(QStringLiteral("2026-03-01/z-stale.json"),
              Record(RunA, QStringLiteral("STALE"), QStringLiteral("2026-03-01T08:00:00.000Z"), QStringLiteral("FAIL"),
                     QStringLiteral("FAIL"), {}, QStringLiteral("NOT_RUN"),
                     QStringLiteral("2026-03-01T07:00:00.000Z")));
        // Cut off inside a string, which is where the parser's "unterminated string" in Skipped
        // comes from.
        Write(QStringLiteral("2026-03-01/damaged.json"), "{\"schema\": \"korvextest-rec");
        // This one parses, so it must be refused for its content and not for its syntax; it also
        // lies at the top of the folder, outside any day.
        Write(QStringLiteral("foreign.json"), "{\"name\": \"something else\"}");
    }
    // Returns void because the ASSERT macros leave the function with a plain return.
    void Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Dir + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The file is flushed and closed when f goes out of scope, before any test reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs the command in process and returns its exit status. Only output is replaced here;
    // errors is handed on as it is, so a test that looks at it after several runs clears it in
    // between.
    int Run(const QStringList& arguments, QString& output, QString& errors)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const int status = ReportCommand(arguments, buffer, errors);
        output = QString::fromUtf8(buffer.data());
        return status;
    }
    // EXPECT is used since a function with a result cannot hold an ASSERT. A missing page fails
    // the test and reads as empty text.
    QString Read(const QString& relative)
    {
        QFile f(Out + u'/' + relative);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
        return QString::fromUtf8(f.readAll());
    }

    // Deletes the whole folder when the fixture goes, and each test has its own fixture, so no
    // test sees another's files.
    QTemporaryDir Temp;
    QString Dir;
    QString Out;
};

// Compared as a whole list, so the order and the paths relative to the results folder count, and a
// further message would fail the test.
const QStringList Skipped{QStringLiteral("korvextest-records: 2026-03-01/damaged.json: skipped, not JSON: "
                                         "unterminated string"),
                          QStringLiteral("korvextest-records: foreign.json: skipped, not a KorvexTest record")};

// Six rows are expected: two for the first board, three for the other's first attempt and one for
// its retest. The stale file gives none, and the time in a row is the attempt's start, not the
// session's.
TEST_F(ReportFolder, MeasurementsCsvHasARowPerMeasurementOfEveryAttemptFormulaSafe)
{
    QString output, errors;
    ASSERT_EQ(Run({QStringLiteral("measurements"), Dir, QStringLiteral("--csv")}, output, errors), 0);
    // Skipped files are reported but leave the status at 0.
    EXPECT_EQ(errors.split(u'\n', Qt::SkipEmptyParts), Skipped);
    // The apostrophe before the equals sign makes a spreadsheet take the cell as text and not as a
    // formula.
    const QString b = RunB + QStringLiteral(",'=<script>alert(1)</script>,KX-64,bench-1,A/D SE Ground,");
    EXPECT_EQ(output,
              QStringLiteral("run id,serial,model,station,test,attempt,name,value,unit,low,high,outcome,time\r\n")
                  + RunA
                  + QStringLiteral(",SN1,KX-64,bench-1,A/D SE Ground,1,channel 0,0.001,V,-0.01,0.01,PASS,"
                                   "2026-03-01T08:00:02.000Z\r\n")
                  + RunA
                  + QStringLiteral(",SN1,KX-64,bench-1,A/D SE Ground,1,channel 2,0.002,V,,0.01,PASS,"
                                   "2026-03-01T08:00:02.000Z\r\n")
                  + b + QStringLiteral("1,channel 0,0.003,V,-0.01,0.01,PASS,2026-03-01T09:00:02.000Z\r\n") + b
                  + QStringLiteral("1,channel 1,,V,-0.01,0.01,FAIL,2026-03-01T09:00:02.000Z\r\n") + b
                  + QStringLiteral("1,channel 2,0.02,V,,0.01,FAIL,2026-03-01T09:00:02.000Z\r\n") + b
                  + QStringLiteral("2,channel 0,0.004,V,-0.01,0.01,PASS,2026-03-01T09:01:00.000Z\r\n"));
}

TEST_F(ReportFolder, FiltersTakeTheSessionsAsked)
{
    QString output, errors;
    // 08:30 lies between the two starts, 08:00 and 09:00, so only the later session remains.
    ASSERT_EQ(Run({QStringLiteral("measurements"), Dir, QStringLiteral("--csv"), QStringLiteral("--since"),
                   QStringLiteral("2026-03-01T08:30:00.000Z")},
                  output, errors),
              0);
    EXPECT_FALSE(output.contains(RunA));
    EXPECT_TRUE(output.contains(RunB));
    ASSERT_EQ(Run({QStringLiteral("measurements"), Dir, QStringLiteral("--csv"), QStringLiteral("--until"),
                   QStringLiteral("2026-02-28")},
                  output, errors),
              0);
    // Each line ends in CR LF, so one line feed means one line.
    EXPECT_EQ(output.count(u'\n'), 1) << "the header alone";
    ASSERT_EQ(Run({QStringLiteral("measurements"), Dir, QStringLiteral("--csv"), QStringLiteral("--until"),
                   QStringLiteral("2026-03-01"), QStringLiteral("--station"), QStringLiteral("bench-1")},
                  output, errors),
              0);
    EXPECT_TRUE(output.contains(RunA) && output.contains(RunB)) << "a day until includes the whole day";
    // Both records are of model KX-64, so this filter leaves nothing, and that is still a success.
    ASSERT_EQ(Run({QStringLiteral("measurements"), Dir, QStringLiteral("--csv"), QStringLiteral("--model"),
                   QStringLiteral("KX-16")},
                  output, errors),
              0);
    EXPECT_EQ(output.count(u'\n'), 1);
}

TEST_F(ReportFolder, CommandLineFaultsAreRefused)
{
    QString output, errors;
    // In order: no --out, no --csv, --out without its folder, a time that is no date, an unknown
    // option, then the two uses of --db. Each must give status 2 and the usage text.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("report"), Dir}, QStringList{QStringLiteral("measurements"), Dir},
          QStringList{QStringLiteral("report"), Dir, QStringLiteral("--out")},
          QStringList{QStringLiteral("report"), Dir, QStringLiteral("--out"), Out, QStringLiteral("--since"),
                      QStringLiteral("yesterday")},
          QStringList{QStringLiteral("measurements"), Dir, QStringLiteral("--csv"), QStringLiteral("--pdf")},
          // A folder and the store at once, and the store where the program has none.
          QStringList{QStringLiteral("measurements"), Dir, QStringLiteral("--db"), QStringLiteral("dbname=x"),
                      QStringLiteral("--csv")},
          QStringList{QStringLiteral("measurements"), QStringLiteral("--db"), QStringLiteral("dbname=x"),
                      QStringLiteral("--csv")}}) {
        // Without this the usage text of an earlier round could satisfy the check of a later one.
        errors.clear();
        EXPECT_EQ(Run(arguments, output, errors), 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("Usage:")));
    }
    // The arguments are well formed here, but the folder does not exist: that is status 1, kept
    // apart from the 2 of a faulty command line.
    EXPECT_EQ(Run({QStringLiteral("report"), Temp.path() + QStringLiteral("/none"), QStringLiteral("--out"), Out},
                  output, errors),
              1);
}

TEST_F(ReportFolder, SiteHasAPagePerSessionFailuresFirstAndRecordTextAsText)
{
    QString output, errors;
    ASSERT_EQ(Run({QStringLiteral("report"), Dir, QStringLiteral("--out"), Out}, output, errors), 0);
    EXPECT_EQ(errors.split(u'\n', Qt::SkipEmptyParts), Skipped);
    const QString index = Read(QStringLiteral("index.html"));
    const QString a = Read(QStringLiteral("boards/") + RunA + QStringLiteral(".html"));
    const QString b = Read(QStringLiteral("boards/") + RunB + QStringLiteral(".html"));
    for (const QString* page : {&index, &a, &b}) {
        EXPECT_FALSE(page->contains(QStringLiteral("<script"))) << "a serial's markup stays text";
        // A missing value or limit printed as a number would show up as nan or inf. The check
        // ignores case and looks inside words too, so fixed page text must avoid these letters as
        // well.
        EXPECT_FALSE(page->contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        EXPECT_FALSE(page->contains(QStringLiteral("inf"), Qt::CaseInsensitive));
        EXPECT_FALSE(page->contains(QStringLiteral("http")) && !page->contains(QStringLiteral("xmlns=\"http")))
            << "nothing from the network";
    }
    EXPECT_TRUE(b.contains(QStringLiteral("=&lt;script&gt;alert(1)&lt;/script&gt;")));
    // The skipped files are named on the line report.
    EXPECT_TRUE(index.contains(QStringLiteral("foreign.json: skipped, not a KorvexTest record")));
    // Two files hold this run id, so a second link would mean that the session was counted twice.
    EXPECT_EQ(index.count(QStringLiteral("href=\"boards/") + RunA + QStringLiteral(".html\"")), 1);
    EXPECT_FALSE(index.contains(QStringLiteral("STALE")) || a.contains(QStringLiteral("STALE")))
        << "a session's earlier file does not count";
    EXPECT_TRUE(index.contains(QStringLiteral("href=\"boards/") + RunB + QStringLiteral(".html\"")));

    // The verdict first; the failed tests, with every attempt, before all tests.
    EXPECT_LT(b.indexOf(QStringLiteral("class=\"banner FAIL\"")), b.indexOf(QStringLiteral("Serial")));
    const qsizetype failed = b.indexOf(QStringLiteral("id=\"failed\""));
    const qsizetype all = b.indexOf(QStringLiteral("id=\"all\""));
    // These stop the test before mid() is given a negative position or length.
    ASSERT_GT(failed, 0);
    ASSERT_GT(all, failed);
    const QString failedPart = b.mid(failed, all - failed);
    EXPECT_TRUE(failedPart.contains(QStringLiteral("DIO Pullup")));
    // This test passed in the end but is listed all the same, because its first attempt failed.
    EXPECT_TRUE(failedPart.contains(QStringLiteral("A/D SE Ground")));
    EXPECT_TRUE(failedPart.contains(QStringLiteral("Attempt 2")));
    // The section stays on the page of a board without failures and says so.
    EXPECT_TRUE(a.mid(a.indexOf(QStringLiteral("id=\"failed\"")))
                    .startsWith(QStringLiteral("id=\"failed\">\n<h2>"
                                               "Failed tests</h2>\n<p>"
                                               "None.</p>")));
    // Channel 1 of the failed attempt, whose value is null.
    EXPECT_TRUE(b.contains(QStringLiteral("<td>unreadable</td>")));
    EXPECT_TRUE(a.contains(QStringLiteral("SHA-256")));

    // The run chart's line of means is a path an SVG viewer draws: a move, then lines.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("<path d=\"M[0-9.]+ [0-9.]+L[0-9.]+ [0-9.]+")).match(index).hasMatch());

    // channel 0: n 3 of (0.001, 0.003, 0.004); channel 2 has one value per session and one limit.
    EXPECT_TRUE(index.contains(QStringLiteral("<td>3</td><td>0.00266667</td><td>0.00152753</td><td>0.001</td>"
                                              "<td>0.004</td><td>-0.01</td><td>0.01</td><td>V</td><td>1.60</td>")))
        << "channel 0's statistics";
    // channel 2: 0.002 and 0.02 under a high limit of 0.01 alone: the mean beyond it, Cpk below zero.
    EXPECT_TRUE(index.contains(QStringLiteral("<td>2</td><td>0.011</td><td>0.0127279</td><td>0.002</td><td>0.02</td>"
                                              "<td></td><td>0.01</td><td>V</td><td class=\"cpk-red\">-0.03</td>")))
        << "channel 2's statistics";
}

} // namespace
