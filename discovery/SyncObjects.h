// A small auto-reset event and a wait on several of them, over the standard library.
// The scan thread sleeps on two of these (kill, go) and must tell which one woke it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <vector>

// Signalled by Set; a wait that sees it signalled consumes it (it is not signalled afterwards).
// Setting an already signalled event changes nothing: requests do not pile up.
// An event must outlive every wait that lists it.
class TAutoResetEvent {
public:
    TAutoResetEvent() = default;
    TAutoResetEvent(const TAutoResetEvent&) = delete;
    TAutoResetEvent& operator=(const TAutoResetEvent&) = delete;

    void Set();

private:
    friend int WaitForAny(std::initializer_list<TAutoResetEvent*> events, std::chrono::milliseconds timeout);
    struct TWaiter;

    // Consumes the signal if there is one.
    bool TryConsume();
    void Attach(TWaiter* waiter);
    void Detach(TWaiter* waiter);

    std::mutex FMutex; // guards FSignalled and FWaiters
    bool FSignalled = false;
    std::vector<TWaiter*> FWaiters;
};

// Results of WaitForAny besides the index of an event.
inline constexpr int WaitTimeout = -1;
inline constexpr int WaitFailed = -2; // no events, or a null one
inline constexpr std::chrono::milliseconds WaitInfinite = std::chrono::milliseconds::max();

// Waits until one of the events is signalled and returns its index in the list. When several
// are signalled, the first in list order wins and only it is consumed; the others stay set.
int WaitForAny(std::initializer_list<TAutoResetEvent*> events, std::chrono::milliseconds timeout = WaitInfinite);
