#include "discovery/SyncObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Generous for a loaded machine: only a lost wake-up ever gets near it.
constexpr milliseconds Patience{10000};

// --- Which event a wait reports, and what it leaves behind ------------------------------------

struct TPriorityCase {
    const char* Name;
    bool SetFirst;
    bool SetSecond;
    int Woken;      // result of the first wait
    int WokenAfter; // result of a second wait that does not block
};

void PrintTo(const TPriorityCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AutoResetEventPriority : public testing::TestWithParam<TPriorityCase> { };

TEST_P(AutoResetEventPriority, FirstListedWinsAndOnlyItIsConsumed)
{
    const TPriorityCase& c = GetParam();
    TAutoResetEvent kill;
    TAutoResetEvent go;
    if (c.SetFirst)
        kill.Set();
    if (c.SetSecond)
        go.Set();

    EXPECT_EQ(WaitForAny({&kill, &go}, milliseconds(0)), c.Woken);
    EXPECT_EQ(WaitForAny({&kill, &go}, milliseconds(0)), c.WokenAfter);
    EXPECT_EQ(WaitForAny({&kill, &go}, milliseconds(0)), WaitTimeout);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoResetEventPriority,
                         testing::Values(TPriorityCase{"Neither", false, false, WaitTimeout, WaitTimeout},
                                         TPriorityCase{"FirstOnly", true, false, 0, WaitTimeout},
                                         TPriorityCase{"SecondOnly", false, true, 1, WaitTimeout},
                                         TPriorityCase{"Both", true, true, 0, 1}),
                         [](const testing::TestParamInfo<TPriorityCase>& info) { return info.param.Name; });

TEST(AutoResetEvent, SettingTwiceWakesOnce)
{
    TAutoResetEvent event;
    event.Set();
    event.Set();
    EXPECT_EQ(WaitForAny({&event}, milliseconds(0)), 0);
    EXPECT_EQ(WaitForAny({&event}, milliseconds(0)), WaitTimeout);
}

TEST(AutoResetEvent, TimedWaitWithNothingSetTimesOut)
{
    TAutoResetEvent event;
    EXPECT_EQ(WaitForAny({&event}, milliseconds(20)), WaitTimeout);
    event.Set();
    EXPECT_EQ(WaitForAny({&event}, milliseconds(20)), 0);
}

TEST(AutoResetEvent, BadListFails)
{
    TAutoResetEvent event;
    EXPECT_EQ(WaitForAny({}, milliseconds(0)), WaitFailed);
    EXPECT_EQ(WaitForAny({&event, nullptr}), WaitFailed); // must not block either
}

// --- Across threads ---------------------------------------------------------------------------

// Two threads hand a token back and forth many times; many of the hand-overs find the other side
// already asleep, so a wake-up lost between "nothing set" and "sleep" shows up as a time-out.
TEST(AutoResetEvent, PingPongLosesNoWakeUp)
{
    constexpr int Rounds = 2000;
    TAutoResetEvent ping;
    TAutoResetEvent pong;
    TAutoResetEvent unrelated; // listed first and never set: must not disturb the wait
    std::atomic<bool> lost{false};

    std::thread other([&] {
        for (int i = 0; i < Rounds && !lost; ++i) {
            if (WaitForAny({&unrelated, &ping}, Patience) != 1)
                lost = true;
            pong.Set();
        }
    });
    int rounds = 0;
    for (; rounds < Rounds && !lost; ++rounds) {
        ping.Set();
        if (WaitForAny({&pong, &unrelated}, Patience) != 0)
            lost = true;
    }
    ping.Set(); // release the other side if it is the one left waiting
    other.join();
    EXPECT_FALSE(lost.load()) << "lost a wake-up in round " << rounds;
}

// Several threads wait on one event; each Set is consumed by exactly one of them.
TEST(AutoResetEvent, EachSetWakesExactlyOneOfSeveralWaiters)
{
    constexpr int Waiters = 4;
    constexpr int Sets = 300;
    TAutoResetEvent work;
    TAutoResetEvent stop;
    TAutoResetEvent ack;
    std::atomic<int> consumed{0};

    std::atomic<bool> done{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < Waiters; ++t)
        threads.emplace_back([&] {
            for (;;) {
                const int woken = WaitForAny({&stop, &work}, Patience);
                if (woken == 1) {
                    ++consumed;
                    ack.Set();
                } else if (woken == 0 || done) {
                    stop.Set(); // pass the stop on to the next waiter
                    return;
                }
            }
        });

    int acked = 0;
    for (int i = 0; i < Sets; ++i) {
        work.Set();
        if (WaitForAny({&ack}, Patience) != 0)
            break;
        ++acked;
    }
    done = true;
    stop.Set();
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(acked, Sets);
    EXPECT_EQ(consumed.load(), Sets);
}

} // namespace
