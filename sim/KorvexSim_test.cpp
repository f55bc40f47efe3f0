// The library's C boundary: every function exported, and bad handles and bad arguments answered
// with an error status, never a crash.
#include "SimRanges.h"
#include "SimStatus.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace KorvexSim;
using namespace KorvexSimTest;

namespace {

// One function pointer for each entry of the function list, null until looked up. The test below
// expands the same list to fill them, so a function added to the list is checked without an edit
// here.
struct TLoadedDrv {
#define KORVEX_FUNCTION(Name, Result, Params, Args) Result(*Name) Params = nullptr;
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
};

// The built library, opened by path as the station opens it; it stays loaded until the process ends.
#if defined(_WIN32)
HMODULE OpenBuiltLibrary()
{
    return LoadLibraryA(KORVEXSIM_LIBRARY_PATH);
}

void* Symbol(HMODULE library, const char* name)
{
    // Cast to void* so that the test can treat this and the dlsym variant alike.
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}

std::string OpenError()
{
    // Reads the thread's last error, so it must run before another system call replaces it.
    return "error " + std::to_string(GetLastError());
}
#else
void* OpenBuiltLibrary()
{
    // RTLD_NOW resolves all symbols at once, so an unresolved one fails here and not at a later
    // call. RTLD_LOCAL keeps the library's names apart from the functions of the same name that
    // the other tests call directly.
    return dlopen(KORVEXSIM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
}

void* Symbol(void* library, const char* name)
{
    return dlsym(library, name);
}

std::string OpenError()
{
    // dlerror returns null when there is no error, and a std::string cannot be made from null.
    // Call this only after a failed open; the assertion does so, as it evaluates its message only
    // on failure.
    return dlerror();
}
#endif

TEST(Exports, LibraryExportsEveryFunctionByName)
{
    const auto library = OpenBuiltLibrary();
    ASSERT_NE(library, nullptr) << OpenError();
    TLoadedDrv drv;
    // Names are collected instead of stopping at the first gap, so one run reports all missing
    // exports.
    std::vector<std::string> missing;
#define KORVEX_FUNCTION(Name, Result, Params, Args)                                                                    \
    drv.Name = reinterpret_cast<Result(*) Params>(Symbol(library, #Name));                                             \
    if (!drv.Name)                                                                                                     \
        missing.push_back(#Name);
#include "devicelib/KorvexDrvFunctions.h"
#undef KORVEX_FUNCTION
    EXPECT_TRUE(missing.empty()) << "missing: " << testing::PrintToString(missing);
    // The mangled name of KorvexSim::TSimRegistry::Instance(). Finding it would mean that internal
    // C++ symbols are exported beside the C functions.
    ASSERT_EQ(Symbol(library, "_ZN9KorvexSim12TSimRegistry8InstanceEv"), nullptr) << "the model stays hidden";

    // The loaded library is a working board.
    ASSERT_TRUE(missing.empty());
    // An unknown option after the slash makes the whole host name invalid, although sim-64 alone
    // connects.
    EXPECT_EQ(drv.ConnectA("sim-64/bogus", 0), nullptr);
    const KorvexHandle handle = drv.ConnectA("sim-16", 0);
    ASSERT_NE(handle, nullptr);
    uint8_t features = 0;
    EXPECT_EQ(drv.GetDeviceFeatures(handle, 1, &features), 0u);
    EXPECT_EQ(features, 0x30);
    EXPECT_EQ(drv.Disconnect(handle), 0u);
    // The first Disconnect removed the handle from the registry, so the second finds no board.
    EXPECT_EQ(drv.Disconnect(handle), StatusInvalidHandle);
}

TEST(Handles, OnlyLiveHandlesFromConnectAreServed)
{
    // Its address is a valid pointer that ConnectA never returned; the expected status shows that
    // handles are looked up, not dereferenced.
    int notABoard = 0;
    const KorvexHandle disconnected = ConnectA("sim-64", 0);
    ASSERT_NE(disconnected, nullptr);
    ASSERT_EQ(Disconnect(disconnected), 0u);
    const std::vector<std::pair<const char*, KorvexHandle>> handles{
        {"null", nullptr},
        {"an unrelated pointer", reinterpret_cast<KorvexHandle>(&notABoard)},
        {"disconnected", disconnected},
    };
    // The same calls give StatusBadArgument on a live board when they take pointers, so this also
    // fixes the order: the handle is judged before the arguments.
    for (const auto& [what, handle] : handles)
        for (const TZeroCall& call : EveryHandleCall())
            EXPECT_EQ(call.Call(handle), StatusInvalidHandle) << call.Name << " with " << what << " handle";
}

TEST(Handles, EachConnectionOwnsItsBoard)
{
    // Both use the same host text, so a board shared by name would be noticed.
    TConnection first("sim-64/pulldown");
    TConnection second("sim-64/pulldown");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Handle(), second.Handle());
    int32_t size = 4;
    // Only the first board gets these non-zero words. The second is left as connected and must
    // still read 0.
    uint32_t levels = 0x00FF;
    uint32_t inputs = 0xFF00;
    ASSERT_EQ(DIO_Configure(first.Handle(), &size, &levels, &inputs), 0u);
    uint32_t word = 0;
    ASSERT_EQ(DIO_ReadAll(second.Handle(), &size, &word), 0u);
    EXPECT_EQ(word, 0u);

    EXPECT_EQ(ConnectA(nullptr, 0), nullptr);
    // 5000 characters exceed the 4096 that ConnectA looks at, so the text is refused before it is
    // parsed.
    EXPECT_EQ(ConnectA(std::string(5000, 's').c_str(), 0), nullptr);
}

TEST(Arguments, NullPointersAreRefused)
{
    TConnection board("sim-64");
    ASSERT_TRUE(board);
    for (const TZeroCall& call : EveryHandleCall()) {
        // Calls without pointers are skipped, because their zero arguments may be valid and no
        // single status can be expected of them.
        if (call.TakesPointer) {
            EXPECT_EQ(call.Call(board.Handle()), StatusBadArgument) << call.Name;
        }
    }
}

TEST(Arguments, ValuesOutOfRangeAreRefused)
{
    // Each case names its host because the limits depend on the board: channel 16 is out of range
    // on sim-16 but not on sim-64.
    struct TCase {
        const char* Host;
        const char* What;
        std::function<uint32_t(KorvexHandle)> Call;
        uint32_t Status;
    };
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    // Static, so that the lambdas below can use these without a capture.
    static uint16_t counts[4] = {0, 0, 0, 0};
    static double ones[4] = {1, 1, 1, 1};
    static uint32_t code = 0;
    static uint8_t bytes[8] = {};
    static double readings[MaxChannelCount] = {};
    static uint32_t count = 1;
    // Several values lie one past the limit: channel 64 where 0 to 63 exist, DAC 4 where 0 to 3
    // exist. The others cover NaN, reversed order, a missing step or an unsupported call.
    const std::vector<TCase> cases{
        {"sim-64", "features into no room", [](KorvexHandle h) { return GetDeviceFeatures(h, 0, bytes); },
         StatusBufferTooSmall},
        {"sim-64", "DIO words not 4 bytes",
         [](KorvexHandle h) {
             // The words are 4 bytes, so 2 must be refused even though all pointers are good.
             int32_t size = 2;
             uint32_t a = 0, b = 0;
             return DIO_Configure(h, &size, &a, &b);
         },
         StatusBadArgument},
        {"sim-64", "range on channel 64", [](KorvexHandle h) { return ADC_SetRange(h, 64, 0); }, StatusBadArgument},
        {"sim-64", "range on channel -2", [](KorvexHandle h) { return ADC_SetRange(h, -2, 0); }, StatusBadArgument},
        {"sim-64", "range index 8", [](KorvexHandle h) { return ADC_SetRange(h, -1, 8); }, StatusBadArgument},
        {"sim-64", "unknown range code", [](KorvexHandle h) { return ADC_SetRange(h, -1, RangeUni1V + 1); },
         StatusBadArgument},
        {"sim-64", "calibration slot 8", [](KorvexHandle h) { return ADC_SetRangeCal(h, 8, 1.0, 0.0); },
         StatusBadArgument},
        {"sim-64", "calibration scale NaN", [](KorvexHandle h) { return ADC_SetRangeCal(h, 0, NaN, 0.0); },
         StatusBadArgument},
        {"sim-64", "calibration mode 2", [](KorvexHandle h) { return ADC_SetCalMode(h, 2); }, StatusBadArgument},
        {"sim-64", "scan backwards", [](KorvexHandle h) { return ADC_SetChScan(h, 5, 4); }, StatusBadArgument},
        {"sim-16", "scan past the last channel", [](KorvexHandle h) { return ADC_SetChScan(h, 0, 16); },
         StatusBadArgument},
        {"sim-64", "oversampling 256", [](KorvexHandle h) { return ADC_SetOversample(h, 256); }, StatusBadArgument},
        {"sim-64", "rate NaN", [](KorvexHandle h) { return ADC_SetRate(h, NaN); }, StatusBadArgument},
        {"sim-64", "acquisition not begun",
         [](KorvexHandle h) { return ADC_AcquireGetDataV(h, &count, readings, 0, 0); }, StatusNotAcquiring},
        {"sim-64", "DAC 4", [](KorvexHandle h) { return DAC_OutputCounts(h, 4, 0); }, StatusBadArgument},
        {"sim-64", "DAC -2", [](KorvexHandle h) { return DAC_RecordRange(h, -2, RangeBip10V); }, StatusBadArgument},
        {"sim-64", "range of all DACs", [](KorvexHandle h) { return DAC_GetRange(h, -1, &code, 0, 0); },
         StatusBadArgument},
        {"sim-64", "five DAC counts", [](KorvexHandle h) { return DAC_OutputNCounts(h, 5, counts); },
         StatusBadArgument},
        {"sim-64", "DAC scale NaN", [](KorvexHandle h) { return DAC_SetChCal(h, 0, NaN, 0.0); }, StatusBadArgument},
        {"sim-64nd", "DACs on a board without", [](KorvexHandle h) { return DAC_Enable(h); }, StatusNotSupported},
        {"sim-128", "DAC calibration on a board without", [](KorvexHandle h) { return DAC_SetAllCal(h, ones, ones); },
         StatusNotSupported},
        {"sim-64", "model too long", [](KorvexHandle h) { return BRD_SetModel(h, std::string(200, 'M').c_str()); },
         StatusBufferTooSmall},
        {"sim-64", "submux selector 8",
         [](KorvexHandle h) {
             // Left unset because the bad selector is refused and v is never read.
             float v;
             return BRD_GetSubmuxOffset(h, 8, 0, &v);
         },
         StatusBadArgument},
        {"sim-64", "unknown debug command",
         [](KorvexHandle h) {
             uint16_t c;
             // Must be at least DebugReplyLength, or the call would end in StatusBufferTooSmall
             // before the command is looked at.
             int32_t n = 42;
             return Deb_SendReceiveDI(h, 0x0999, 1, bytes, &c, &n, bytes);
         },
         StatusBadArgument},
    };
    for (const TCase& test : cases) {
        // Adds host and case to a failure message, as all cases share the same assertion line.
        SCOPED_TRACE(std::string(test.Host) + ": " + test.What);
        // A new board for each case, so that no setting carries over from one to the next.
        TConnection board(test.Host);
        ASSERT_TRUE(board);
        EXPECT_EQ(test.Call(board.Handle()), test.Status);
    }
}

} // namespace
