/*
 * Runs TDetectFrame and its scan thread against a scripted library call and checks what reaches
 * the combo box, the button and the three callbacks. The fixture binds ScanForDevicesA to
 * TScanScript, which answers on the scan thread, while the test body and the frame's callbacks run
 * on the GUI thread. A result travels as a posted event, so a test has to serve events before a
 * counter such as Completes moves. Closing the script's gate holds a scan inside the library call,
 * which makes the moments during a scan testable without timing. A gate left closed would block
 * the frame's destructor, since it joins the scan thread, so it is opened before the frame goes.
 */
#include "discovery/DetectUnit.h"

#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/GuiTestHelpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Aborts the run when a step hangs, so a deadlock fails loudly instead of stalling CTest.
class TWatchdog {
public:
    // Starts the timer at once and keeps only the pointer to the text, so what must outlive the
    // watchdog; the callers pass string literals.
    explicit TWatchdog(const char* what, std::chrono::seconds limit = 60s)
        : FThread([this, what, limit] {
              std::unique_lock lock(FMutex);
              // With a predicate, wait_for returns the predicate's last value, so false means the
              // limit passed with FDone still unset. A spurious wake-up just waits on.
              if (!FCv.wait_for(lock, limit, [this] { return FDone; })) {
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::abort();
              }
          })
    {
    }
    ~TWatchdog()
    {
        {
            std::lock_guard lock(FMutex);
            // Set under the lock, so the thread cannot test FDone, miss the change and then sleep
            // through the notification until the limit.
            FDone = true;
        }
        FCv.notify_all();
        FThread.join();
    }

private:
    std::mutex FMutex; // guards FDone
    std::condition_variable FCv;
    bool FDone = false;
    // Declared last because members are built in order: the thread uses the mutex, the condition
    // variable and the flag as soon as it starts.
    std::thread FThread;
};

// A scripted library scan, called on the scan thread. It behaves like a library that fills the
// buffer only when the list fits, and reports the list's length either way; a test may close a
// gate so that scans block inside the call until it lets them through.
struct TScanScript {
    std::mutex Mutex; // guards every field below
    std::condition_variable Changed;

    // Must hold at least one entry, since Scan indexes up to size() - 1. The default single empty
    // list makes an unscripted scan succeed without hosts.
    std::vector<QByteArray> Lists{QByteArray()}; // by call; the last one repeats
    uint32_t Status = 0;
    std::optional<uint32_t> ReportedLength; // instead of the list's true length

    bool Gated = false;
    // Permits add up and are spent only while the gate is closed, one for each scan that passes.
    int Permits = 0; // scans that may pass a closed gate

    int Entered = 0;
    int Returned = 0;
    std::vector<uint32_t> Sizes;
    std::vector<int> ResultsSeenAtEntry; // results the frame had received when a call began
    bool BuffersClean = true;            // every buffer arrived zero-filled

    // Atomic because the frame's callbacks raise it on the GUI thread without taking Mutex, while
    // Scan reads it on the scan thread.
    std::atomic<int> ResultsDelivered{0};

    // Plays one library call. The calling thread holds Mutex throughout except while it waits at
    // the gate, so a test can read the counters and edit the script while a scan is blocked. The
    // length is written only for status 0.
    uint32_t Scan(uint32_t size, char* buffer, uint32_t* length)
    {
        std::unique_lock lock(Mutex);
        const int call = Entered++;
        Sizes.push_back(size);
        // Taken on entry, before the gate, so it shows whether the frame had heard of an earlier
        // attempt when this call began.
        ResultsSeenAtEntry.push_back(ResultsDelivered.load());
        if (std::any_of(buffer, buffer + size, [](char c) { return c != 0; }))
            BuffersClean = false;
        Changed.notify_all();
        Changed.wait(lock, [this] { return !Gated || Permits > 0; });
        if (Gated)
            --Permits;

        // Picked after the gate, so a list edited while the scan was blocked still counts. With
        // two lists, calls 0 and 1 get their own and call 5 is clamped to index 1.
        const QByteArray& list = Lists[std::min<size_t>(call, Lists.size() - 1)];
        if (Status == 0) {
            // A list that does not fit leaves the buffer untouched; the caller learns of it from
            // the length alone.
            if (static_cast<uint32_t>(list.size()) <= size)
                std::memcpy(buffer, list.constData(), static_cast<size_t>(list.size()));
            *length = ReportedLength.value_or(static_cast<uint32_t>(list.size()));
        }
        // Counted just before the call returns, so a test that sees the new value knows the gate
        // is passed, not that the thread has already handled the result.
        ++Returned;
        Changed.notify_all();
        return Status;
    }

    // Runs change under the lock, then wakes a scan blocked at the gate to test its condition
    // again. The mutex is not recursive, so change must set the fields directly and not call Read,
    // Edit or their wrappers.
    template <typename F> void Edit(F change)
    {
        {
            std::lock_guard lock(Mutex);
            change();
        }
        Changed.notify_all();
    }
    // The plain auto return type makes a copy, so the value stays valid after the lock is
    // released.
    template <typename F> auto Read(F get)
    {
        std::lock_guard lock(Mutex);
        return get();
    }
    // Stops scans that have yet to pass the gate; one already past it runs on to its result.
    void Close()
    {
        Edit([this] { Gated = true; });
    }
    void Open()
    {
        Edit([this] { Gated = false; });
    }
    void Allow(int scans)
    {
        Edit([this, scans] { Permits += scans; });
    }
    int EnteredNow()
    {
        return Read([this] { return Entered; });
    }
    int ReturnedNow()
    {
        return Read([this] { return Returned; });
    }
    std::vector<uint32_t> SizesNow()
    {
        return Read([this] { return Sizes; });
    }
};

// A frame on a scripted library, not shown (so no resize starts a scan behind the test's back),
// with its three events counted.
class DetectFrameTest : public testing::Test {
protected:
    // Only binds the script; the frame is made later by MakeFrame, so that a test can set up its
    // lists, status and gate first.
    DetectFrameTest()
    {
        Fake.On.ScanForDevicesA
            = [this](uint32_t size, char* buffer, uint32_t* length) { return Script.Scan(size, buffer, length); };
    }
    ~DetectFrameTest() override
    {
        Script.Open(); // a gated scan would keep the frame's destructor waiting
        Frame.reset();
    }

    // A null drv selects the fake library. The callbacks run on the GUI thread, like the test
    // body, so the plain counters need no lock.
    void MakeFrame(const TKorvexDrv* drv = nullptr)
    {
        Frame = std::make_unique<TDetectFrame>(drv ? *drv : Fake.Drv());
        Frame->OnDetectBegin = [this](TDetectFrame* sender) {
            EXPECT_EQ(sender, Frame.get());
            ++Begins;
        };
        Frame->OnDetectComplete = [this](TDetectFrame* sender) {
            EXPECT_EQ(sender, Frame.get());
            ++Completes;
            ++Script.ResultsDelivered;
        };
        Frame->OnDetectFailed = [this](TDetectFrame* sender) {
            EXPECT_EQ(sender, Frame.get());
            ++Fails;
            ++Script.ResultsDelivered;
        };
    }

    // Lists are matched to calls by the script's running count, which is never reset, so a list
    // set after the first scan is not necessarily used from its first entry.
    void SetLists(std::vector<QByteArray> lists)
    {
        Script.Edit([&] { Script.Lists = std::move(lists); });
    }

    // Requests a scan and waits for its result to reach the frame.
    void Redetect()
    {
        // Counts both outcomes, so a failing scan ends the wait too. An attempt repeated with a
        // larger buffer reports nothing, so the wait spans both calls.
        const int before = Completes + Fails;
        Frame->RedetectButtonClick(Frame->RedetectButton);
        ASSERT_TRUE(PumpUntil([&] { return Completes + Fails > before; }));
    }

    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < Frame->HostCombo->count(); ++i)
            items << Frame->HostCombo->itemText(i);
        return items;
    }

    void ExpectIdle() const
    {
        EXPECT_TRUE(Frame->RedetectButton->isEnabled());
        // Tests whether the group has a cursor of its own, which setCursor sets and unsetCursor
        // clears; cursor() could also return one inherited from a parent.
        EXPECT_FALSE(Frame->DeviceGroup->testAttribute(Qt::WA_SetCursor)) << "busy cursor left";
    }

    TFakeKorvexDrv Fake;
    TKorvexDrv Unbound; // every function missing
    TScanScript Script;
    // Declared after the bindings and the script, so it is destroyed before them: its thread may
    // use them until it is joined.
    std::unique_ptr<TDetectFrame> Frame;
    int Begins = 0;
    int Completes = 0;
    int Fails = 0;
};

// --- The name list as the combo box shows it --------------------------------------------------

struct TListCase {
    // Becomes part of the test's name, so it must be unique in its suite and made of letters,
    // digits and underscores.
    const char* Name;
    QByteArray Bytes;
    QStringList Items;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const TListCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DetectHostList : public testing::TestWithParam<TListCase> { };

TEST_P(DetectHostList, SplitsCutsAndSorts)
{
    EXPECT_EQ(HostListItems(GetParam().Bytes), GetParam().Items);
}

// Inputs holding a NUL give their size, as the constructor from a plain literal would stop there:
// "zeta", CR LF, "alpha", NUL, "beta", CR LF is 4 + 2 + 5 + 1 + 4 + 2 = 18 bytes. In the last case
// plain byte order would put "Beta" and "Gamma" before "alpha".
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectHostList,
    testing::Values(TListCase{"CrLfLaterNameFirst", "sim-64\r\nsim-128", {"sim-128", "sim-64"}},
                    TListCase{"LfOnly", "b\na", {"a", "b"}}, TListCase{"CrOnly", "b\ra", {"a", "b"}},
                    TListCase{"LfCrIsTwoBreaks", "b\n\ra", {"a", "b"}},
                    TListCase{"EmptyLinesDropped", "\r\nc\n\nb\r\r\na\r\n", {"a", "b", "c"}},
                    TListCase{"NulEndsTheText", QByteArray("zeta\r\nalpha\0beta\r\n", 18), {"alpha", "zeta"}},
                    TListCase{"NulFirst", QByteArray("\0host", 5), {}}, TListCase{"Empty", QByteArray(), {}},
                    TListCase{"CaseDoesNotOrder", "Beta\nalpha\nGamma", {"alpha", "Beta", "Gamma"}}),
    [](const testing::TestParamInfo<TListCase>& info) { return info.param.Name; });

// --- A scan from request to result ------------------------------------------------------------

struct TScanCase {
    const char* Name;
    QByteArray List;
    // Empty means the script reports the list's true length.
    std::optional<uint32_t> ReportedLength;
    QStringList Items;
    QString Selected;
};

void PrintTo(const TScanCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DetectFrameScan : public DetectFrameTest, public testing::WithParamInterface<TScanCase> { };

TEST_P(DetectFrameScan, FillsTheSortedListAndSelectsTheFirstHost)
{
    const TScanCase& c = GetParam();
    SetLists({c.List});
    Script.Edit([&] { Script.ReportedLength = c.ReportedLength; });
    MakeFrame();

    Redetect();

    EXPECT_EQ(Items(), c.Items);
    EXPECT_EQ(Frame->HostCombo->currentText(), c.Selected);
    // An empty list has no row to select, hence -1; otherwise the first host in sorted order is
    // current.
    EXPECT_EQ(Frame->HostCombo->currentIndex(), c.Items.isEmpty() ? -1 : 0);
    EXPECT_EQ(Frame->Host(), c.Selected.toLocal8Bit());
    EXPECT_EQ(Begins, 1);
    EXPECT_EQ(Completes, 1);
    EXPECT_EQ(Fails, 0);
    ExpectIdle();
    // Exactly one call, with the initial size: these lists report far fewer than 1024 bytes, so no
    // second attempt follows.
    EXPECT_EQ(Fake.CallsOf("ScanForDevicesA"), std::vector<std::string>{"ScanForDevicesA(1024, buffer, ptr)"});
    EXPECT_TRUE(Script.Read([&] { return Script.BuffersClean; }));
}

// In NulInList the text ends at the NUL after "beta", so "alpha" never becomes an item although it
// lies within the reported length and would sort first.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectFrameScan,
    testing::Values(TScanCase{"TwoNamesCrLf", "sim-64\r\nsim-128", {}, {"sim-128", "sim-64"}, "sim-128"},
                    TScanCase{"NulInList", QByteArray("zeta\nbeta\0alpha\n", 16), {}, {"beta", "zeta"}, "beta"},
                    // Only the reported length counts, whatever else the buffer holds.
                    TScanCase{"BytesPastLengthIgnored", "b\naGARBAGE", 3u, {"a", "b"}, "a"},
                    TScanCase{"NoNames", QByteArray(), {}, {}, ""}),
    [](const testing::TestParamInfo<TScanCase>& info) { return info.param.Name; });

TEST_F(DetectFrameTest, RequestShowsTheScanUntilTheResultArrives)
{
    SetLists({"old-host", "new-host"});
    MakeFrame();
    Redetect();
    ASSERT_EQ(Frame->DetectThread()->NameList(), QByteArray("old-host"));
    Frame->HostCombo->setEditText("typed");

    // Closed before the request, or the second scan could store its list before the check that
    // NameList is empty.
    Script.Close();
    Frame->RedetectButtonClick(Frame->RedetectButton);

    EXPECT_EQ(Frame->HostCombo->count(), 0);
    EXPECT_EQ(Frame->HostCombo->currentText(), QString());
    EXPECT_FALSE(Frame->RedetectButton->isEnabled());
    EXPECT_EQ(Frame->DeviceGroup->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(Begins, 2);
    ASSERT_TRUE(PumpUntil([&] { return Script.EnteredNow() == 2; }));
    // The thread clears its list before it calls the library, so once call 2 has been entered the
    // old "old-host" must be gone, and the gate keeps the new one from arriving.
    EXPECT_EQ(Frame->DetectThread()->NameList(), QByteArray()) << "list kept during the scan";

    Script.Allow(1);
    ASSERT_TRUE(PumpUntil([&] { return Completes == 2; }));
    EXPECT_EQ(Items(), QStringList{"new-host"});
    EXPECT_EQ(Frame->Host(), QByteArray("new-host"));
    ExpectIdle();
}

TEST_F(DetectFrameTest, HostTypedDuringTheScanIsKept)
{
    SetLists({"b-host\na-host"});
    MakeFrame();
    Script.Close();
    Frame->RedetectButtonClick(Frame->RedetectButton);
    ASSERT_TRUE(PumpUntil([&] { return Script.EnteredNow() == 1; }));
    // Typed after the click, because the click itself clears the edit text. Without typed text the
    // result would select "a-host".
    Frame->HostCombo->setEditText("10.0.0.7");

    Script.Allow(1);
    ASSERT_TRUE(PumpUntil([&] { return Completes == 1; }));

    EXPECT_EQ(Items(), (QStringList{"a-host", "b-host"}));
    EXPECT_EQ(Frame->Host(), QByteArray("10.0.0.7"));
}

// --- Failures ---------------------------------------------------------------------------------

struct TFailCase {
    const char* Name;
    uint32_t Status;
    std::optional<uint32_t> ReportedLength;
    bool NoScanFunction;
    // Expected number of library calls, which tells a refused length from one that led to another
    // attempt.
    int Calls;
};

void PrintTo(const TFailCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DetectFrameFailure : public DetectFrameTest, public testing::WithParamInterface<TFailCase> { };

TEST_P(DetectFrameFailure, ReportsFailureAndFreesTheButton)
{
    const TFailCase& c = GetParam();
    // The list has names, so a failed scan that filled the combo box anyway would show as items.
    SetLists({"host-a\nhost-b"});
    Script.Edit([&] {
        Script.Status = c.Status;
        Script.ReportedLength = c.ReportedLength;
    });
    MakeFrame(c.NoScanFunction ? &Unbound : nullptr);

    Redetect();

    EXPECT_EQ(Fails, 1);
    EXPECT_EQ(Completes, 0);
    // The click emptied the box and a failure puts nothing back.
    EXPECT_EQ(Frame->HostCombo->count(), 0);
    EXPECT_EQ(Frame->HostCombo->currentText(), QString());
    ExpectIdle();
    EXPECT_EQ(static_cast<int>(Fake.CallsOf("ScanForDevicesA").size()), c.Calls);
}

// TopBitStatus would be negative as a signed number, yet any status other than 0 is a failure.
// LengthJustBeyondTheCap reports 16777217 against a cap of 16777216 and is refused after its one
// call. Without a scan function the thread itself takes status 1, so the library sees no call.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectFrameFailure,
    testing::Values(TFailCase{"ErrorStatus", 7, {}, false, 1}, TFailCase{"TopBitStatus", 0x80000001u, {}, false, 1},
                    // Absurd lengths are not chased with absurd buffers.
                    TFailCase{"LengthBeyondAnySaneList", 0, 0xFFFFFFFFu, false, 1},
                    TFailCase{"LengthJustBeyondTheCap", 0, TDetectThread::MaxBufferSize + 1, false, 1},
                    TFailCase{"NoScanFunction", 0, {}, true, 0}),
    [](const testing::TestParamInfo<TFailCase>& info) { return info.param.Name; });

TEST_F(DetectFrameTest, FailureLeavesAFilledListAlone)
{
    SetLists({"host-b\nhost-a"});
    MakeFrame();
    Redetect();

    // Called directly, since a real request would first empty the list. The handler ends the busy
    // state and reports, but does not touch the combo box.
    Frame->DoDetectFailed();

    EXPECT_EQ(Items(), (QStringList{"host-a", "host-b"}));
    EXPECT_EQ(Frame->HostCombo->currentText(), QString("host-a"));
    EXPECT_EQ(Fails, 1);
}

// --- Growing the buffer -----------------------------------------------------------------------

QByteArray NameListOfLength(int length)
{
    // Appends numbered names until the length is reached, then cuts to it exactly, which may split
    // the last name. For 3000 it comes out even: ten names of 8 bytes, ninety of 9 and 211 of 10
    // make 80 + 810 + 2110, ending with host-310.
    QByteArray list;
    for (int i = 0; list.size() < length; ++i)
        list += QByteArray("host-") + QByteArray::number(i) + "\r\n";
    return list.left(length);
}

TEST_F(DetectFrameTest, LongListRescansWithTwiceTheLengthBeforeAnyResult)
{
    const QByteArray list = NameListOfLength(3000);
    SetLists({list});
    MakeFrame();

    Redetect();

    // 3000 bytes do not fit in 1024, so the thread asks again with 2 * 3000 = 6000.
    EXPECT_EQ(Fake.CallsOf("ScanForDevicesA"),
              (std::vector<std::string>{"ScanForDevicesA(1024, buffer, ptr)", "ScanForDevicesA(6000, buffer, ptr)"}));
    // No result had been delivered when either call began, so the short attempt went unreported.
    EXPECT_EQ(Script.Read([&] { return Script.ResultsSeenAtEntry; }), (std::vector<int>{0, 0}));
    EXPECT_EQ(Completes, 1);
    EXPECT_EQ(Fails, 0);
    EXPECT_EQ(Items(), HostListItems(list));

    // The larger buffer is kept: the next scan costs one call, and starts from a clean buffer.
    Redetect();
    EXPECT_EQ(Script.SizesNow(), (std::vector<uint32_t>{1024, 6000, 6000}));
    EXPECT_EQ(Completes, 2);
    EXPECT_TRUE(Script.Read([&] { return Script.BuffersClean; }));
}

TEST_F(DetectFrameTest, GrowthStopsAtTheCap)
{
    // Asking for the cap itself is still honoured, with a buffer of the cap, not twice it.
    SetLists({"only-host"});
    Script.Edit([&] { Script.ReportedLength = TDetectThread::MaxBufferSize; });
    MakeFrame();

    Redetect();

    // Twice the reported length would be 33554432, which is clamped to the cap of 16777216. The
    // second call reports the same length, which now equals the buffer size and is accepted.
    EXPECT_EQ(Script.SizesNow(), (std::vector<uint32_t>{1024, TDetectThread::MaxBufferSize}));
    EXPECT_EQ(Completes, 1);
    // The accepted name list is 16 MiB long: nine bytes of text, then zeros. HostListItems stops
    // at the first NUL, so one item remains.
    EXPECT_EQ(Items(), QStringList{"only-host"});
}

TEST_F(DetectFrameTest, ThousandsOfNames)
{
    // Names padded to five digits sort alphabetically in numeric order, so the first and last
    // items are known.
    constexpr int Count = 5000;
    QByteArray list;
    for (int i = Count - 1; i >= 0; --i) // reverse order, so the sort has work to do
        list += QByteArray("host-") + QByteArray::number(i).rightJustified(5, '0') + "\r\n";
    SetLists({list});
    MakeFrame();

    Redetect();

    ASSERT_EQ(Frame->HostCombo->count(), Count);
    EXPECT_EQ(Frame->HostCombo->itemText(0), QString("host-00000"));
    EXPECT_EQ(Frame->HostCombo->itemText(Count - 1), QString("host-04999"));
    EXPECT_EQ(Frame->Host(), QByteArray("host-00000"));
    // Each line is 5 + 5 + 2 = 12 bytes, so the list has 60000 and the second buffer 120000.
    EXPECT_EQ(Script.SizesNow(), (std::vector<uint32_t>{1024, 2 * static_cast<uint32_t>(list.size())}));
}

// --- Requests and the thread's life -----------------------------------------------------------

TEST_F(DetectFrameTest, RequestsDuringAScanMergeIntoOneMoreScan)
{
    SetLists({"first", "second"});
    MakeFrame();
    Script.Close();
    Frame->RedetectButtonClick(Frame->RedetectButton);
    ASSERT_TRUE(PumpUntil([&] { return Script.EnteredNow() == 1; }));

    // Resizes click whatever the button's state; two requests while scanning.
    Frame->FrameResize(Frame.get());
    Frame->FrameResize(Frame.get());
    // One click and two resizes each announce a request, although the last two lead to a single
    // scan.
    EXPECT_EQ(Begins, 3);

    // One permit lets the first scan out and leaves the merged one blocked at the gate, where its
    // start can be observed.
    Script.Allow(1);
    ASSERT_TRUE(PumpUntil([&] { return Completes == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Script.EnteredNow() == 2; }));
    // The first result frees the button while the extra scan runs.
    EXPECT_EQ(Items(), QStringList{"first"});
    ExpectIdle();

    Script.Allow(1);
    ASSERT_TRUE(PumpUntil([&] { return Completes == 2; }));
    EXPECT_EQ(Items(), QStringList{"second"});
    Script.Open();
    Frame.reset();
    // Checked after the frame is gone: its destructor has joined the thread, so no third scan can
    // still begin.
    EXPECT_EQ(Script.EnteredNow(), 2);
}

TEST_F(DetectFrameTest, KillAndGoTogetherEndsWithoutScanning)
{
    MakeFrame();
    Script.Close();
    Frame->RedetectButtonClick(Frame->RedetectButton);
    ASSERT_TRUE(PumpUntil([&] { return Script.EnteredNow() == 1; }));

    // Both are set by the time the thread next waits.
    Frame->DetectThread()->Go();
    Frame->DetectThread()->Kill();
    Script.Open();

    // Events must be served here. The thread first hands over the result of the running scan and
    // blocks until the frame has taken it; only then does it wait again and find both events set.
    // Kill alone does not cancel a hand-over.
    ASSERT_TRUE(PumpUntil([&] { return Frame->DetectThread()->Finished(); }));
    EXPECT_EQ(Script.EnteredNow(), 1);
    EXPECT_EQ(Completes, 1); // the running scan still reported
}

TEST_F(DetectFrameTest, DestroyingDuringAScanWaitsForTheCall)
{
    SetLists({"host"});
    MakeFrame();
    Script.Close();
    Frame->RedetectButtonClick(Frame->RedetectButton);
    ASSERT_TRUE(PumpUntil([&] { return Script.EnteredNow() == 1; }));

    // Let the call return only a little after the destructor has started waiting for it.
    std::thread release([this] {
        std::this_thread::sleep_for(100ms);
        Script.Open();
    });
    {
        TWatchdog watchdog("destroying the frame during a scan");
        Frame.reset();
    }
    // Read straight after the destructor, without joining the helper first: the call must have
    // returned by then because the destructor joins the scan thread.
    EXPECT_EQ(Script.ReturnedNow(), 1);
    release.join();

    // Gives a stray posted result the chance to arrive before the counters are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(Completes + Fails, 0) << "a result reached a destroyed frame";
}

TEST_F(DetectFrameTest, DestroyingWhileAResultWaitsForTheWindowDoesNotDeadlock)
{
    SetLists({"host"});
    MakeFrame();
    Frame->RedetectButtonClick(Frame->RedetectButton);
    // Wait without serving events: the thread finishes its call and blocks in the hand-over.
    {
        // Waits on the script's own condition variable, which blocks the GUI thread so that the
        // result stays undelivered. The scan thread may be just short of the hand-over or already
        // blocked in it when the destructor runs; both end, as Synchronize tests FCancelled before
        // posting and again in its wait.
        std::unique_lock lock(Script.Mutex);
        ASSERT_TRUE(Script.Changed.wait_for(lock, 10s, [&] { return Script.Returned == 1; }));
    }
    {
        TWatchdog watchdog("destroying the frame while it owes the window a result");
        Frame.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Completes + Fails, 0);
}

TEST_F(DetectFrameTest, HandlerMayDestroyTheFrame)
{
    SetLists({"host"});
    MakeFrame();
    bool destroyed = false;
    // Replaces the counting callback, so Completes stays 0 and the test waits for its own flag.
    Frame->OnDetectComplete = [&](TDetectFrame*) {
        TWatchdog watchdog("destroying the frame from its own handler");
        // This handler is the frame's: touch nothing of it once the frame is gone.
        destroyed = true;
        // Released first, so the fixture holds no pointer to the dying frame and its later reset
        // does nothing. The delete also destroys the std::function that is running, with its
        // captures, so the flag is set before it.
        TDetectFrame* frame = Frame.release();
        delete frame;
    };
    Frame->RedetectButtonClick(Frame->RedetectButton);
    ASSERT_TRUE(PumpUntil([&] { return destroyed; }));
    QCoreApplication::processEvents();
}

// --- The frame in a window --------------------------------------------------------------------

// The frame as the main window holds it: a child of a shown window.
class DetectFrameShown : public DetectFrameTest {
protected:
    // Sets the geometry while the window is still hidden, so the first layout sees a single width,
    // 256. It differs from the frame's initial FLastWidth of -1 and starts a scan.
    void Show()
    {
        MakeFrame();
        Frame->setParent(&Window);
        Window.resize(400, 120);
        Frame->setGeometry(0, 0, 256, 56);
        Window.show();
        QCoreApplication::processEvents();
    }
    // Window is destroyed right after this body, before the base destructor runs, so the gate and
    // the frame cannot be left to the base. Its own Open and reset then change nothing.
    ~DetectFrameShown() override
    {
        Script.Open();
        Frame.reset(); // before Window, which would delete it too
    }
    QWidget Window;
};

TEST_F(DetectFrameShown, FirstLayoutAndWidthChangesScanHeightChangesDoNot)
{
    SetLists({"sim-64\r\nsim-16"});
    Show();
    EXPECT_EQ(Begins, 1) << "the first layout starts a scan";
    ASSERT_TRUE(PumpUntil([&] { return Completes == 1; }));
    EXPECT_EQ(Frame->Host(), QByteArray("sim-16"));

    Frame->resize(300, 56);
    QCoreApplication::processEvents();
    EXPECT_EQ(Begins, 2);
    ASSERT_TRUE(PumpUntil([&] { return Completes == 2; }));

    // The width stays at 300, which equals FLastWidth, so resizeEvent returns before requesting a
    // scan.
    Frame->resize(300, 70);
    QCoreApplication::processEvents();
    EXPECT_EQ(Begins, 2);
    ExpectIdle();
    EXPECT_EQ(Frame->Host(), QByteArray("sim-16"));
}

TEST_F(DetectFrameShown, ControlsAsDesignedAndTheButtonKeepsToTheRight)
{
    Show();
    ASSERT_TRUE(PumpUntil([&] { return Completes == 1; }));

    EXPECT_EQ(Frame->DeviceGroup->objectName(), QString("DeviceGroup"));
    EXPECT_EQ(Frame->DeviceGroup->title(), QString("Device"));
    EXPECT_EQ(Frame->HostCombo->objectName(), QString("HostCombo"));
    EXPECT_TRUE(Frame->HostCombo->isEditable());
    EXPECT_EQ(Frame->RedetectButton->objectName(), QString("RedetectButton"));
    EXPECT_EQ(Frame->RedetectButton->text(), QString("Redetect"));
    EXPECT_EQ(Frame->DeviceGroup->geometry(), Frame->rect());

    const QRect combo = Frame->HostCombo->geometry();
    const QRect button = Frame->RedetectButton->geometry();
    EXPECT_LT(combo.right(), button.left());
    // QRect::right() is the last pixel inside, so this counts the pixels to the right of the
    // button. With the button at 175 and 75 wide it ends at 249, leaving 255 - 249 = 6.
    EXPECT_LE(Frame->DeviceGroup->width() - 1 - button.right(), 12);

    // The new width also requests a scan. Its result is not awaited, as the geometry does not
    // depend on it.
    Frame->resize(356, 56);
    QCoreApplication::processEvents();
    // The combo box has the layout's only stretch and the button a fixed size, so all 100 extra
    // pixels go to the box and the button just moves.
    EXPECT_EQ(Frame->HostCombo->width(), combo.width() + 100);
    EXPECT_EQ(Frame->RedetectButton->geometry(), button.translated(100, 0));
}

TEST_F(DetectFrameShown, TypedHostIsNotAddedToTheList)
{
    SetLists({"sim-64"});
    Show();
    ASSERT_TRUE(PumpUntil([&] { return Completes == 1; }));

    Frame->HostCombo->setEditText("zz-typed");
    // Return in an editable combo box normally inserts the text as a new item; the NoInsert policy
    // prevents it.
    emit Frame->HostCombo->lineEdit()->returnPressed();

    EXPECT_EQ(Items(), QStringList{"sim-64"});
    EXPECT_EQ(Frame->Host(), QByteArray("zz-typed"));
}

TEST_F(DetectFrameTest, EachClickOnRedetectStartsOneScan)
{
    MakeFrame();
    for (int click = 1; click <= 2; ++click) {
        Frame->RedetectButton->click();
        EXPECT_EQ(Begins, click);
        // The button stays disabled until the result arrives, and click() on a disabled button
        // does nothing, so the next round has to wait for it.
        ASSERT_TRUE(PumpUntil([&] { return Completes == click; }));
    }
}

} // namespace
