// A results folder that refuses, vanishes or fills up: testing goes on, the record says it was not
// saved until a write succeeds, and an earlier record is never lost.
#include "records/RecordTestSessions.h"
#include "records/ResultsRecord.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A full disk while it lives: no file grows past size bytes, and the write that tries fails
// instead of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(qint64 size)
    {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &FSaved), 0);
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = FSaved;
        small.rlim_cur = rlim_t(size);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    void (*FHandler)(int) = nullptr;
};

class RecordFaults : public testing::Test {
protected:
    QTemporaryDir Temp;
    QString Dir = Temp.path() + QStringLiteral("/results");
    TRunModel Model{RecordTestTitles()};
    TResultsRecord Record{Model, Dir, RecordTestFacts()};
    QStringList Problems; // every ProblemChanged, in order

    void SetUp() override
    {
        // Open to an unprivileged user as well (TUnprivileged).
        chmod(QFile::encodeName(Temp.path()).constData(), 0755);
        QObject::connect(&Record, &TResultsRecord::ProblemChanged, [this](const QString& p) { Problems << p; });
        Model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    }
};

TEST_F(RecordFaults, ReadOnlyFolderShowsNotSavedUntilItIsWritable)
{
    ASSERT_TRUE(QDir().mkpath(Dir));
    TUnprivileged unprivileged(Dir);
    ASSERT_EQ(chmod(QFile::encodeName(Dir).constData(), 0555), 0);

    RunTest(Model, BarcodePanel, {tsPass, {QStringLiteral("Barcode: Passed")}});
    EXPECT_TRUE(Record.Problem().startsWith(QStringLiteral("record not saved: "))) << Record.Problem().toStdString();
    EXPECT_EQ(Problems.size(), 1) << "once per change, not once per failed write";
    EXPECT_EQ(Model.Session().Outcome(BarcodePanel), TOutcome::Pass) << "the test's result stands";
    EXPECT_EQ(FilesUnder(Dir), QStringList());

    ASSERT_EQ(chmod(QFile::encodeName(Dir).constData(), 0755), 0);
    StartTest(Model, PullupPanel, {});
    EXPECT_EQ(Record.Problem(), QString());
    ASSERT_EQ(Problems.size(), 2);
    EXPECT_EQ(Problems.back(), QString());
    const QJsonObject r = ReadRecord(Record.FilePath());
    EXPECT_EQ(RecordSchemaFaults(r), QStringList());
    // The writes that failed (before and after the Barcode test) are in the record now.
    const QJsonArray errors = r[u"writeErrors"].toArray();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(Record.Problem().isEmpty());
    EXPECT_TRUE(Problems.front().endsWith(errors[1].toObject()[u"message"].toString()));
    EXPECT_EQ(r[u"tests"].toArray()[0].toObject()[u"outcome"].toString(), QStringLiteral("PASS"));
}

// The serial became known but the disk is full: the host-named record stays, whole, until the
// record under the serial's name is written. (A full disk still lets a file go, so an early
// removal would show.)
TEST_F(RecordFaults, RenameThatFailsKeepsTheEarlierRecord)
{
    StartTest(Model, BarcodePanel, {});
    const QString hostNamed = Record.FilePath();
    const QByteArray committed = Bytes(hostNamed);
    {
        TFileSizeLimit full(committed.size() / 2);
        Model.SetIdentity(QStringLiteral("KX-64"), QStringLiteral("SN9"));
        Model.SetState(BarcodePanel, tsPass);
        Model.EndAttempt(BarcodePanel);
    }
    EXPECT_TRUE(Record.Problem().startsWith(QStringLiteral("record not saved: "))) << Record.Problem().toStdString();
    EXPECT_EQ(Record.FilePath(), hostNamed);
    EXPECT_EQ(Bytes(hostNamed), committed);
    EXPECT_EQ(FilesUnder(Dir), QStringList{QDir(Dir).relativeFilePath(hostNamed)});

    Model.EndSession();
    EXPECT_EQ(Record.Problem(), QString());
    EXPECT_TRUE(Record.FilePath().endsWith(QStringLiteral("Z_SN9.json"))) << Record.FilePath().toStdString();
    EXPECT_EQ(FilesUnder(Dir), QStringList{QDir(Dir).relativeFilePath(Record.FilePath())});
    const QJsonObject r = ReadRecord(Record.FilePath());
    EXPECT_EQ(r[u"board"].toObject()[u"serial"].toString(), QStringLiteral("SN9"));
    EXPECT_EQ(r[u"writeErrors"].toArray().size(), 1);
}

TEST_F(RecordFaults, VanishedFolderIsMadeAgain)
{
    RunTest(Model, BarcodePanel, {tsPass, {}});
    ASSERT_FALSE(Record.FilePath().isEmpty());
    ASSERT_TRUE(QDir(Dir).removeRecursively());

    RunTest(Model, PullupPanel, {tsFail, {}});
    EXPECT_EQ(Record.Problem(), QString());
    EXPECT_EQ(FilesUnder(Dir).size(), 1);
    const QJsonObject r = ReadRecord(Record.FilePath());
    EXPECT_EQ(r[u"verdict"].toString(), QStringLiteral("FAIL"));
    EXPECT_EQ(r[u"tests"].toArray()[0].toObject()[u"outcome"].toString(), QStringLiteral("PASS"))
        << "the record made again is whole, not only what came after";
}

TEST_F(RecordFaults, FolderThatCannotBeMadeAgainShowsNotSaved)
{
    RunTest(Model, BarcodePanel, {tsPass, {}});
    ASSERT_TRUE(QDir(Dir).removeRecursively());
    // A file where the folder was: it cannot be made again.
    QFile blocker(Dir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RunTest(Model, PullupPanel, {tsPass, {}});
    Model.EndSession();
    EXPECT_TRUE(Record.Problem().startsWith(QStringLiteral("record not saved: cannot make the folder")))
        << Record.Problem().toStdString();
    EXPECT_EQ(FilesUnder(Temp.path()), QStringList{QStringLiteral("results")});
}

// A full disk, as the file-size limit makes it: the write fails, the earlier record stays whole.
TEST_F(RecordFaults, FullDiskKeepsTheEarlierRecord)
{
    RunTest(Model, BarcodePanel, {tsPass, {QStringLiteral("Barcode: Passed")}});
    const QString path = Record.FilePath();
    const QByteArray committed = Bytes(path);
    ASSERT_FALSE(committed.isEmpty());

    QString problem;
    {
        TFileSizeLimit full(committed.size() / 2);
        StartTest(Model, PullupPanel, {QString(200, u'x')});
        problem = Record.Problem();
    }

    EXPECT_TRUE(problem.startsWith(QStringLiteral("record not saved: "))) << problem.toStdString();
    EXPECT_EQ(Bytes(path), committed);
    EXPECT_EQ(FilesUnder(Dir), QStringList{QDir(Dir).relativeFilePath(path)}) << "no half-written file left";

    // Room again: the next event writes the whole session.
    Model.SetState(PullupPanel, tsPass);
    Model.EndAttempt(PullupPanel);
    EXPECT_EQ(Record.Problem(), QString());
    const QJsonObject r = ReadRecord(path);
    EXPECT_EQ(RecordSchemaFaults(r), QStringList());
    EXPECT_EQ(r[u"writeErrors"].toArray().size(), 1);
}

} // namespace
