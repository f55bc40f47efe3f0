// Discovery: the scan list, its buffer protocol, the environment knobs, and a scan running on
// another thread while boards are in use.
#include "SimScan.h"

#include "SimProfile.h"
#include "SimStatus.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace KorvexSim;
using namespace KorvexSimTest;

namespace {

// The simulator reads its knobs with getenv; Windows' C library sets them with _putenv_s, where an
// empty value removes one.
void SetKnob(const char* name, const char* value)
{
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

void ClearKnob(const char* name)
{
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// In the order of the profile table; 33 characters with the three CR LF pairs.
const std::string GoodHosts = "sim-64\r\nsim-128\r\nsim-16\r\nsim-64nd";

// The knobs are set before any thread starts and cleared after the test.
class TScan : public testing::Test {
protected:
    void SetUp() override
    {
        SetKnob("KORVEXSIM_SCAN_DELAY_MS", "0");
        // A value left in the developer's own environment would otherwise change the list or fail
        // the scan.
        ClearKnob("KORVEXSIM_SCAN_EXTRA");
        ClearKnob("KORVEXSIM_SCAN_STATUS");
    }
    void TearDown() override
    {
        ClearKnob("KORVEXSIM_SCAN_DELAY_MS");
        ClearKnob("KORVEXSIM_SCAN_EXTRA");
        ClearKnob("KORVEXSIM_SCAN_STATUS");
    }

    // As the station's scan thread does it: grow the buffer to twice the length asked for.
    static uint32_t Scan(std::string& list, uint32_t& bufferSize)
    {
        // Ends on a failed status or once the list fits. A size of 8 takes two rounds: the first
        // reports 33, the second runs with 66.
        for (;;) {
            std::vector<char> buffer(bufferSize, '\0');
            uint32_t length = 0;
            const uint32_t status = ScanForDevicesA(bufferSize, buffer.data(), &length);
            if (status != 0)
                return status;
            if (length > bufferSize) {
                bufferSize = 2 * length;
                continue;
            }
            // Built from the length, since a list that just fits has no NUL. On a failed scan the
            // caller's list keeps its old content.
            list.assign(buffer.data(), length);
            return 0;
        }
    }
};

TEST_F(TScan, ListsOneGoodHostOfEachProfile)
{
    std::string list;
    uint32_t bufferSize = 1024;
    ASSERT_EQ(Scan(list, bufferSize), 0u);
    EXPECT_EQ(list, GoodHosts);
    for (const TSimProfile& profile : AllProfiles()) {
        SCOPED_TRACE(std::string(profile.HostName));
        EXPECT_EQ(profile.HostName.substr(0, 4), "sim-") << "says that it is simulated";
        // Connecting to each name shows that the listed hosts are real ones, and the feature byte
        // shows that the name leads to its own profile.
        TConnection board(std::string(profile.HostName));
        ASSERT_TRUE(board);
        uint8_t features = 0xFF;
        ASSERT_EQ(GetDeviceFeatures(board.Handle(), 1, &features), 0u);
        EXPECT_EQ(features, profile.FeatureByte);
    }
}

TEST_F(TScan, BufferProtocol)
{
    const auto needed = static_cast<uint32_t>(GoodHosts.size());
    // The sizes straddle the edge: 32 is too short, 33 fits without a NUL, and 34 is the first
    // with room for one.
    for (const uint32_t size : {0u, 5u, needed - 1, needed, needed + 1, 1024u}) {
        SCOPED_TRACE(size);
        // One byte more than the scan is told about, so buffer[needed] exists even when size
        // equals needed and would show a write past the end.
        std::vector<char> buffer(size + 1, '#');
        uint32_t length = 0;
        ASSERT_EQ(ScanForDevicesA(size, size == 0 ? nullptr : buffer.data(), &length), 0u);
        EXPECT_EQ(length, needed);
        if (size < needed) {
            EXPECT_EQ(buffer[0], '#') << "a short buffer is left alone";
            continue;
        }
        EXPECT_EQ(std::string(buffer.data(), needed), GoodHosts);
        EXPECT_EQ(buffer[needed], size > needed ? '\0' : '#') << "NUL only where there is room";
    }
    std::string list;
    uint32_t bufferSize = 16;
    ASSERT_EQ(Scan(list, bufferSize), 0u);
    EXPECT_EQ(list, GoodHosts);
    // 16 is too small for 33 characters, so the helper must have retried once with 66.
    EXPECT_EQ(bufferSize, 2 * needed);
}

TEST_F(TScan, KnobsAddHostsOrFailTheScan)
{
    // Mixes both separators with a doubled space, empty entries and one unknown name; the colon
    // belongs to the host option and must not split it.
    SetKnob("KORVEXSIM_SCAN_EXTRA", "sim-64/pulldown; bogus  sim-16/dio-stuck1:3;;");
    std::string list;
    uint32_t bufferSize = 1024;
    ASSERT_EQ(Scan(list, bufferSize), 0u);
    EXPECT_EQ(list, GoodHosts + "\r\nsim-64/pulldown\r\nsim-16/dio-stuck1:3") << "only hosts that connect";

    SetKnob("KORVEXSIM_SCAN_STATUS", "9");
    // The extra hosts are still set, but the status is checked before the list is built, so the
    // failure wins.
    EXPECT_EQ(Scan(list, bufferSize), 9u);
}

TEST_F(TScan, BadArguments)
{
    char buffer[8];
    uint32_t length = 0;
    EXPECT_EQ(ScanForDevicesA(sizeof buffer, buffer, nullptr), StatusBadArgument);
    // The buffer is null while its size is not 0; with size 0 the same null is accepted, as
    // BufferProtocol shows.
    EXPECT_EQ(ScanForDevicesA(sizeof buffer, nullptr, &length), StatusBadArgument);
}

// Run under TSan: scans on one thread, a board in use on another, connections coming and going
// on a third.
TEST_F(TScan, ScanWhileUsing)
{
    // A short wait in each scan gives the other threads time to run in the middle of it.
    SetKnob("KORVEXSIM_SCAN_DELAY_MS", "1");
    TConnection board("sim-64");
    ASSERT_TRUE(board);

    std::atomic<int> scanFailures{0};
    std::thread scanner([&scanFailures] {
        // Starts too small, so the first scan also takes the retry path; the grown size is kept
        // for the other scans.
        uint32_t bufferSize = 8;
        for (int scan = 0; scan < 40; ++scan) {
            std::string list;
            if (Scan(list, bufferSize) != 0 || list != GoodHosts)
                ++scanFailures;
        }
    });
    std::atomic<int> connectFailures{0};
    std::thread connector([&connectFailures] {
        for (int round = 0; round < 100; ++round) {
            const KorvexHandle handle = ConnectA(round % 2 ? "sim-16" : "sim-128/pulldown", 0);
            uint8_t features = 0;
            // The checks run left to right, so a failed connection is counted without using its
            // null handle.
            if (!handle || GetDeviceFeatures(handle, 1, &features) != 0 || Disconnect(handle) != 0)
                ++connectFailures;
        }
    });

    // Failures are counted rather than asserted: a fatal assertion would leave the test while both
    // threads are joinable, and destroying a joinable std::thread ends the program.
    int callFailures = 0;
    std::vector<double> readings(64);
    int32_t size = 4;
    for (int round = 0; round < 200; ++round) {
        uint32_t word = 0;
        // Each comparison adds 1 for a failed call and 0 otherwise.
        callFailures += ADC_SetChScan(board.Handle(), 0, 63) != 0;
        callFailures += ADC_ImmediateGetScanV(board.Handle(), readings.data(), nullptr, nullptr) != 0;
        callFailures += DIO_ReadAll(board.Handle(), &size, &word) != 0;
    }
    // Both threads hold references to locals of this test, so they must finish before the counters
    // are read and go out of scope.
    scanner.join();
    connector.join();
    EXPECT_EQ(scanFailures, 0);
    EXPECT_EQ(connectFailures, 0);
    EXPECT_EQ(callFailures, 0);
}

} // namespace
