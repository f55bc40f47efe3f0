// A results folder that refuses, vanishes or fills up: testing goes on, the record says it was not
// saved until a write succeeds, and an earlier record is never lost.
#include "records/ResultsRecord.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordSessionFixture.h"
#include "testsupport/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QDateTime>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Runs child in a process of its own and returns its wait status.
int InChild(const std::function<int()>& child)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

bool IsLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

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

// The store's sender hears of each committed write, with the file it holds, and of no failed one.
TEST_F(RecordFaults, WrittenIsToldOnlyForACommittedRecord)
{
    QStringList written;
    QObject::connect(&Record, &TResultsRecord::Written, [&written](const QString& path) { written << path; });
    ASSERT_TRUE(QDir().mkpath(Dir));
    TUnprivileged unprivileged(Dir);
    ASSERT_EQ(chmod(QFile::encodeName(Dir).constData(), 0555), 0);
    RunTest(Model, BarcodePanel, {tsPass, {}});
    EXPECT_EQ(written, QStringList());

    ASSERT_EQ(chmod(QFile::encodeName(Dir).constData(), 0755), 0);
    StartTest(Model, PullupPanel, {});
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.back(), Record.FilePath());
    EXPECT_TRUE(QFileInfo::exists(written.back()));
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
        Model.EndAttempt(BarcodePanel, TOutcome::Pass);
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
    EXPECT_TRUE(problem.endsWith(QStringLiteral(": ") + SystemText(EFBIG)))
        << "the system's reason: " << problem.toStdString();
    EXPECT_EQ(Bytes(path), committed);
    EXPECT_EQ(FilesUnder(Dir), QStringList{QDir(Dir).relativeFilePath(path)}) << "no half-written file left";

    // Room again: the next event writes the whole session.
    Model.SetState(PullupPanel, tsPass);
    Model.EndAttempt(PullupPanel, TOutcome::Pass);
    EXPECT_EQ(Record.Problem(), QString());
    const QJsonObject r = ReadRecord(path);
    EXPECT_EQ(RecordSchemaFaults(r), QStringList());
    EXPECT_EQ(r[u"writeErrors"].toArray().size(), 1);
}

// ---- Nothing written outside the folder, whatever is put into it ----

// Someone swaps the record for a link to a file elsewhere between two saves: the file stays as it
// was, the save that found the link says so, and the record goes on under a new name.
TEST_F(RecordFaults, RecordSwappedForALinkIsNeverFollowed)
{
    RunTest(Model, BarcodePanel, {tsPass, {}});
    const QString path = Record.FilePath();
    const QString victim = Temp.path() + QStringLiteral("/victim.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not the station's");
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));

    RunTest(Model, PullupPanel, {tsFail, {}});
    EXPECT_EQ(Bytes(victim), QByteArray("not the station's"));
    EXPECT_TRUE(IsLink(path)) << "the link is left alone";
    ASSERT_GE(Problems.size(), 1);
    EXPECT_TRUE(Problems.front().startsWith(QStringLiteral("record not saved: "))) << Problems.front().toStdString();
    EXPECT_TRUE(Problems.front().contains(QStringLiteral("link"))) << Problems.front().toStdString();

    Model.EndSession();
    EXPECT_EQ(Record.Problem(), QString());
    EXPECT_EQ(Record.FilePath(), path.chopped(5) + QStringLiteral("-2.json"));
    EXPECT_FALSE(IsLink(Record.FilePath()));
    const QJsonObject r = ReadRecord(Record.FilePath());
    EXPECT_EQ(RecordSchemaFaults(r), QStringList());
    EXPECT_TRUE(r[u"complete"].toBool());
    EXPECT_EQ(r[u"tests"].toArray()[qsizetype(PullupPanel)].toObject()[u"outcome"].toString(), QStringLiteral("FAIL"));
    EXPECT_GE(r[u"writeErrors"].toArray().size(), 1);
    EXPECT_EQ(Bytes(victim), QByteArray("not the station's"));
}

// A day folder that is a link to a folder elsewhere: nothing goes there.
TEST_F(RecordFaults, DayFolderThatIsALinkIsAWriteError)
{
    const QString outside = Temp.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(Dir));
    // Today and tomorrow in UTC, should the test run over midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QDateTime& day : {now, now.addDays(1)})
        ASSERT_TRUE(QFile::link(outside, Dir + u'/' + day.toString(QStringLiteral("yyyy-MM-dd"))));

    RunTest(Model, BarcodePanel, {tsPass, {}});
    Model.EndSession();
    EXPECT_TRUE(Record.Problem().startsWith(QStringLiteral("record not saved: "))) << Record.Problem().toStdString();
    EXPECT_TRUE(Record.Problem().contains(QStringLiteral("is a link or a file, not a folder")))
        << Record.Problem().toStdString();
    EXPECT_EQ(FilesUnder(outside), QStringList());
    EXPECT_EQ(Record.FilePath(), QString());
}

// ---- Nothing half-made ----

// The station killed by the file-size limit while it writes the first record (the signal as it
// stands before the record ignores it): no name without a whole record behind it. The next
// station writing into the folder removes the leftover temporary; one a living writer holds stays.
TEST_F(RecordFaults, KilledWhileWritingLeavesNoHalfRecordAndTheLeftoverGoes)
{
    const int status = InChild([this] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        RunTest(Model, BarcodePanel, {tsPass, {}});
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    const QStringList left = FilesUnder(Dir);
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    EXPECT_FALSE(left.front().endsWith(QStringLiteral(".json"))) << left.front().toStdString();
    EXPECT_TRUE(left.front().contains(QStringLiteral(".json."))) << left.front().toStdString();

    // Another writer's temporary, in the middle of its write: locked.
    const QString held = Dir + u'/' + left.front().section(u'/', 0, 0) + QStringLiteral("/1Z_x.json.Ab12Cd");
    const int heldFd = ::open(QFile::encodeName(held).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(flock(heldFd, LOCK_EX), 0);

    TRunModel model(RecordTestTitles());
    TResultsRecord record(model, Dir, RecordTestFacts());
    model.BeginSession(QStringLiteral("sim-16"), RecordTestProfile());
    RunTest(model, BarcodePanel, {tsPass, {}});
    ::close(heldFd);
    EXPECT_EQ(record.Problem(), QString());
    // Both stay, whatever the time of day puts first in the listing.
    QStringList expected{QDir(Dir).relativeFilePath(held), QDir(Dir).relativeFilePath(record.FilePath())};
    expected.sort();
    EXPECT_EQ(FilesUnder(Dir), expected);
}

// ---- Every failure named, never a surprise exit ----

// A file-size limit below the record's size: the station goes on testing, the write failed.
TEST_F(RecordFaults, FileSizeLimitIsAWriteErrorNotTheEnd)
{
    const int status = InChild([] {
        std::signal(SIGXFSZ, SIG_DFL);
        QTemporaryDir temp;
        TRunModel model(RecordTestTitles());
        TResultsRecord record(model, temp.path(), RecordTestFacts());
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
        RunTest(model, BarcodePanel, {tsPass, {}});
        return record.Problem().startsWith(QStringLiteral("record not saved: ")) ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A folder that refuses new files while the record's own file would still take a write: the
// record is never rewritten in place, where a reader or a power cut could find half of it.
TEST_F(RecordFaults, ReadOnlyDayFolderIsNeverWrittenInPlace)
{
    ASSERT_TRUE(QDir().mkpath(Dir));
    TUnprivileged unprivileged(Dir);
    RunTest(Model, BarcodePanel, {tsPass, {}});
    const QString path = Record.FilePath();
    const QByteArray committed = Bytes(path);
    ASSERT_FALSE(committed.isEmpty());
    const QString day = QFileInfo(path).absolutePath();
    ASSERT_EQ(chmod(QFile::encodeName(day).constData(), 0555), 0);

    RunTest(Model, PullupPanel, {tsFail, {}});
    const QString problem = Record.Problem();
    ASSERT_EQ(chmod(QFile::encodeName(day).constData(), 0755), 0);
    EXPECT_TRUE(problem.startsWith(QStringLiteral("record not saved: "))) << problem.toStdString();
    EXPECT_TRUE(problem.endsWith(QStringLiteral(": ") + SystemText(EACCES))) << problem.toStdString();
    EXPECT_EQ(Bytes(path), committed);
}

// ---- A results folder that cannot be used is found at the start ----

struct TFolderCase {
    const char* Name;
    std::function<QString(const QString& temp)> Make; // the results folder to give
    QString Problem;                                  // what it begins with; empty: none
    QString Reason;                                   // what it ends with
};

void PrintTo(const TFolderCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ResultsFolderAtStart : public testing::TestWithParam<TFolderCase> { };

TEST_P(ResultsFolderAtStart, SaysWhyAtOnce)
{
    const TFolderCase& c = GetParam();
    QTemporaryDir temp;
    chmod(QFile::encodeName(temp.path()).constData(), 0755);
    const QString dir = c.Make(temp.path());
    TUnprivileged unprivileged(temp.path());
    TRunModel model(RecordTestTitles());
    TResultsRecord record(model, dir, RecordTestFacts());
    QStringList problems;
    QObject::connect(&record, &TResultsRecord::ProblemChanged, [&](const QString& p) { problems << p; });
    record.CheckFolder();
    if (c.Problem.isEmpty()) {
        EXPECT_EQ(problems, QStringList());
        EXPECT_TRUE(QFileInfo(dir).isDir()) << "made at the start";
        EXPECT_EQ(FilesUnder(dir), QStringList());
        return;
    }
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.front().startsWith(c.Problem)) << problems.front().toStdString();
    EXPECT_TRUE(problems.front().endsWith(c.Reason)) << problems.front().toStdString();

    // Testing goes on regardless.
    model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    RunTest(model, BarcodePanel, {tsPass, {}});
    EXPECT_EQ(model.Session().Outcome(BarcodePanel), TOutcome::Pass);
}

QString MakeFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ResultsFolderAtStart,
    testing::Values(TFolderCase{"Usable", [](const QString& t) { return t + QStringLiteral("/a/results"); }, {}, {}},
                    TFolderCase{"AFile", [](const QString& t) { return MakeFile(t + QStringLiteral("/results")); },
                                QStringLiteral("record not saved: cannot make the folder "),
                                QStringLiteral(": ") + SystemText(ENOTDIR)},
                    TFolderCase{"NotCreatable",
                                [](const QString& t) {
                                    return MakeFile(t + QStringLiteral("/file")) + QStringLiteral("/results");
                                },
                                QStringLiteral("record not saved: cannot make the folder "),
                                QStringLiteral(": ") + SystemText(ENOTDIR)},
                    TFolderCase{"NotWritable",
                                [](const QString& t) {
                                    const QString dir = t + QStringLiteral("/results");
                                    QDir().mkpath(dir);
                                    chmod(QFile::encodeName(dir).constData(), 0555);
                                    return dir;
                                },
                                QStringLiteral("record not saved: cannot write into the folder "),
                                QStringLiteral(": ") + SystemText(EACCES)}),
    [](const testing::TestParamInfo<TFolderCase>& info) { return std::string(info.param.Name); });

} // namespace
