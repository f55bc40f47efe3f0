// Call faults: "function returns N" for every function of the interface, and a board that stops
// answering after a number of calls.
#include "SimCallGate.h"

#include "SimStatus.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

using namespace KorvexSim;
using namespace KorvexSimTest;

namespace {

// The calling thread's timer slack; only Linux has one to give back (SimCallGate.cpp).
int TimerSlack()
{
#if defined(__linux__)
    // Reads the slack without changing it. Elsewhere the constant 0 makes the before and after
    // comparison hold by itself.
    return prctl(PR_GET_TIMERSLACK);
#else
    return 0;
#endif
}

// A probe that changes no settings: its status tells whether the handle is still open and the
// board still answers. It counts as a call like the others.
uint32_t Features(KorvexHandle handle)
{
    uint8_t features = 0;
    return GetDeviceFeatures(handle, 1, &features);
}

TEST(CallFaults, AnyFunctionReturnsTheStatusItIsGiven)
{
    for (const TZeroCall& call : EveryHandleCall()) {
        SCOPED_TRACE(call.Name);
        // 4294967295 is 0xFFFFFFFF, the largest 32-bit status, so the whole width must come
        // through unchanged. Each function gets a new board with only its own fault.
        TConnection board("sim-64/fail:" + call.Name + "=4294967295");
        ASSERT_TRUE(board);
        EXPECT_EQ(call.Call(board.Handle()), 0xFFFFFFFFu) << "before any check of the other arguments";
        if (call.Name == "Disconnect") {
            EXPECT_EQ(Features(board.Release()), StatusInvalidHandle) << "the connection closes all the same";
        } else if (call.Name != "GetDeviceFeatures") {
            // GetDeviceFeatures is left out because it is the probe itself and would return the
            // fault.
            EXPECT_EQ(Features(board.Handle()), 0u) << "the other functions answer";
        }
    }
}

TEST(CallFaults, AFailingCallChangesNothing)
{
    TConnection board("sim-64/pulldown/fail:DIO_WriteAll=9");
    ASSERT_TRUE(board);
    int32_t size = 4;
    uint32_t levels = 0x0001;
    uint32_t inputs = 0xFF00;
    // The low byte is driven with 0x01 and the high byte is set as inputs.
    ASSERT_EQ(DIO_Configure(board.Handle(), &size, &levels, &inputs), 0u);
    uint32_t data = 0x00FF;
    EXPECT_EQ(DIO_WriteAll(board.Handle(), &size, &data), 9u);
    uint32_t word = 0;
    ASSERT_EQ(DIO_ReadAll(board.Handle(), &size, &word), 0u);
    // Had the write of 0x00FF taken effect, the low byte would read 0xFF. It still holds the 0x01
    // from DIO_Configure.
    EXPECT_EQ(word, 0x0101u);
}

TEST(CallFaults, BoardStopsAnsweringAfterItsCalls)
{
    TConnection board("sim-16/dead-after:3");
    ASSERT_TRUE(board);
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(Features(board.Handle()), 0u) << "call " << call;
    // The three answered calls are used up, so each call from here on is past the limit.
    // Disconnect is kept for last because it closes the handle the others need.
    for (const TZeroCall& call : EveryHandleCall()) {
        if (call.Name != "Disconnect") {
            EXPECT_EQ(call.Call(board.Handle()), StatusNoAnswer) << call.Name;
        }
    }
    const KorvexHandle handle = board.Release();
    EXPECT_EQ(Disconnect(handle), StatusNoAnswer);
    EXPECT_EQ(Features(handle), StatusInvalidHandle) << "closed although the board did not answer";
}

TEST(CallGate, CountsEveryCallAndFailsOnlyItsFunction)
{
    // The gate keeps a reference to the faults, so they are declared before it and outlive it.
    TSimFaults faults;
    faults.FailStatus[static_cast<size_t>(TSimFunction::ADC_Reset)] = 7;
    // Calls that return a fixed status count too: ADC_SetRange, ADC_Reset twice and DAC_Enable
    // make the four.
    faults.DeadAfterCalls = 4;
    TSimCallGate gate(faults, 0);
    EXPECT_EQ(gate.Enter(TSimFunction::ADC_SetRange), StatusOk);
    EXPECT_EQ(gate.Enter(TSimFunction::ADC_Reset), 7u);
    EXPECT_EQ(gate.Enter(TSimFunction::ADC_Reset), 7u);
    EXPECT_EQ(gate.Enter(TSimFunction::DAC_Enable), StatusOk);
    EXPECT_EQ(gate.Enter(TSimFunction::DAC_Enable), StatusNoAnswer) << "the fifth call";
    EXPECT_EQ(gate.Enter(TSimFunction::ADC_Reset), StatusNoAnswer) << "no answer beats a fixed status";
    // The two unanswered calls are counted as well, 4 + 2 = 6.
    EXPECT_EQ(gate.Calls(), 6u);
}

// The latency never ends early (its last stretch is spun to the deadline), and the timer slack it
// lowers for its sleep is the caller's thread's own, so it goes back.
TEST(CallGate, LatencyHoldsEveryCallItsTimeAndGivesTheTimerSlackBack)
{
    const TSimFaults faults{};
    // Both latencies exceed the 100 µs spin stretch, so each call sleeps first and spins the rest.
    for (const uint32_t latencyMs : {1u, 3u}) {
        SCOPED_TRACE(latencyMs);
        TSimCallGate gate(faults, latencyMs);
        const int slack = TimerSlack();
        for (int call = 0; call < 3; ++call) {
            // Taken before Enter sets its deadline, so the measured time cannot come out shorter
            // than the latency.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(gate.Enter(TSimFunction::ADC_SetRange), StatusOk);
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(latencyMs));
        }
        EXPECT_EQ(TimerSlack(), slack);
    }
}

} // namespace
