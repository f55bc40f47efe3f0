// A result's one path: how a procedure ends decides its panel's label text, the results record's
// string and how the records command counts it, each derived from that one ending.
#include "StateLabel.h"
#include "records/RecordDocument.h"
#include "records/RecordSummary.h"
#include "station/RunModel.h"
#include "station/TestContext.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each case runs its procedure in a fresh context and run model, then follows the ending outwards:
// the state picks the label, the outcome goes into the record, and the record is read back from
// disk to be counted. A failed ASSERT leaves the whole test, so the cases after it do not run.
TEST(ResultPath, EachEndingGivesOneLabelOneRecordStringAndOneCount)
{
    struct TCase {
        const char* Name;
        TTestProcedure Procedure;
        const char* Label;
        const char* Record;
        TYieldCount Count;
    };
    // The label alone cannot tell all endings apart: a test that does not apply shows PASS like
    // one that passed, yet is recorded as NOT_APPLICABLE and left out of the count. The last case
    // returns without EndTest, so its label still reads "testing...".
    const TCase cases[] = {
        {"passes",
         [](TTestContext& ctx, const TBoard&) {
             BeginTest(ctx);
             EndTest(ctx);
         },
         "PASS", "PASS", TYieldCount::Passed},
        {"fails",
         [](TTestContext& ctx, const TBoard&) {
             BeginTest(ctx);
             ctx.Fail(QStringLiteral("Error 7 from ADC_Reset."));
             EndTest(ctx);
         },
         "FAIL", "FAIL", TYieldCount::Failed},
        {"does not apply",
         [](TTestContext& ctx, const TBoard&) { NotApplicableExit(ctx, QStringLiteral("the board has no DACs")); },
         "PASS", "NOT_APPLICABLE", TYieldCount::NotCounted},
        {"is stopped", [](TTestContext& ctx, const TBoard&) { BeginTest(ctx); }, "testing...", "INTERRUPTED",
         TYieldCount::NotCounted},
    };
    // One board serves every case, since none of the procedures touches it.
    TFakeKorvexDrv fake;
    const TBoard board(fake.Drv());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedContext ctx;
        TRunModel run({QStringLiteral("Only")});
        run.BeginSession(QStringLiteral("sim-64"), {});
        run.BeginAttempt(0, TStartedBy::Single);
        c.Procedure(ctx, board);
        // State and outcome are handed over separately: the label is looked up from the first, the
        // record's string is checked against the second.
        run.SetState(0, ctx.State());
        run.EndAttempt(0, ctx.Outcome);
        run.EndSession();

        EXPECT_EQ(StateStyles[run.State(0)].Text, QString::fromLatin1(c.Label));

        const TStationFacts facts{QStringLiteral("korvextest"), QStringLiteral("0.1"), QStringLiteral("bench-7"),
                                  QStringLiteral("ada"), QStringLiteral("libKorvexDrv.so")};
        const QJsonObject record = RecordDocument(run, QUuid::createUuid(), facts, {});
        const QJsonObject test = record.value(QStringLiteral("tests")).toArray().at(0).toObject();
        EXPECT_EQ(test.value(QStringLiteral("outcome")).toString(), QString::fromLatin1(c.Record));

        // The command reads the record as the station wrote it.
        QTemporaryDir dir;
        // A new folder for each case keeps the session count below at exactly one.
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("board.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(record).toJson());
        // Closing flushes the file, so the reader finds the whole document.
        file.close();
        const TRecordSet read = ReadRecords(dir.path());
        ASSERT_EQ(read.Sessions.size(), 1u) << read.Warnings.join(u'\n').toStdString();
        ASSERT_EQ(read.Sessions.front().Tests.size(), 1);
        const TSessionSummary::TTest& counted = read.Sessions.front().Tests.front();
        // An empty Last has to be tested first: with no counted result Failed is not set either,
        // and the case would fall through to Passed.
        const TYieldCount count = counted.Last.isEmpty() ? TYieldCount::NotCounted
            : counted.Failed                             ? TYieldCount::Failed
                                                         : TYieldCount::Passed;
        EXPECT_EQ(count, c.Count);
        // The same count must also follow from the outcome's name alone, without the summary.
        EXPECT_EQ(OutcomeCount(OutcomeFromName(test.value(QStringLiteral("outcome")).toString())), c.Count);
    }
}

} // namespace
