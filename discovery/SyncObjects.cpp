#include "SyncObjects.h"

#include <algorithm>

// One waiting call. Every event it waits on knows it while it waits, so a Set on any of them
// wakes it; it then looks at the events again in list order.
struct TAutoResetEvent::TWaiter {
    std::mutex Mutex; // guards Woken
    std::condition_variable Cv;
    bool Woken = false;
};

void TAutoResetEvent::Set()
{
    // Lock order: event, then waiter. A waiter never takes an event's lock while holding its own.
    std::lock_guard lock(FMutex);
    FSignalled = true;
    for (TWaiter* waiter : FWaiters) {
        std::lock_guard waiterLock(waiter->Mutex);
        waiter->Woken = true;
        waiter->Cv.notify_one();
    }
}

bool TAutoResetEvent::TryConsume()
{
    std::lock_guard lock(FMutex);
    const bool was = FSignalled;
    FSignalled = false;
    return was;
}

void TAutoResetEvent::Attach(TWaiter* waiter)
{
    std::lock_guard lock(FMutex);
    FWaiters.push_back(waiter);
}

void TAutoResetEvent::Detach(TWaiter* waiter)
{
    std::lock_guard lock(FMutex);
    auto it = std::find(FWaiters.begin(), FWaiters.end(), waiter);
    if (it != FWaiters.end())
        FWaiters.erase(it);
}

int WaitForAny(std::initializer_list<TAutoResetEvent*> events, std::chrono::milliseconds timeout)
{
    if (events.size() == 0 || std::find(events.begin(), events.end(), nullptr) != events.end())
        return WaitFailed;

    const bool infinite = timeout == WaitInfinite;
    const auto deadline
        = infinite ? std::chrono::steady_clock::time_point::max() : std::chrono::steady_clock::now() + timeout;

    // Attach before the first look: a Set after that look then marks us woken, so none is lost.
    TAutoResetEvent::TWaiter waiter;
    for (TAutoResetEvent* event : events)
        event->Attach(&waiter);

    int result = WaitTimeout;
    for (;;) {
        int index = 0;
        for (TAutoResetEvent* event : events) {
            if (event->TryConsume()) {
                result = index;
                break;
            }
            ++index;
        }
        if (result != WaitTimeout)
            break;

        std::unique_lock lock(waiter.Mutex);
        const auto woken = [&waiter] { return waiter.Woken; };
        if (infinite)
            waiter.Cv.wait(lock, woken);
        else if (!waiter.Cv.wait_until(lock, deadline, woken))
            break;
        waiter.Woken = false;
    }

    for (TAutoResetEvent* event : events)
        event->Detach(&waiter);
    return result;
}
