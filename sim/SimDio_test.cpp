// Digital I/O: the pulls of undriven lines, the jig's loops between driven ones, and the DIO
// faults, line by line. The station's DIO tests run end to end on the built library in their own
// tests; these check the model itself.
#include "SimDio.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KorvexSim;
using namespace KorvexSimTest;

namespace {

// The DIO part of TSimFaults, with zero defaults, so a case names only the masks it needs.
struct TFaultSet {
    uint16_t DioStuckMask = 0;
    uint16_t DioStuckLevels = 0;
    uint16_t DioNoPull = 0;
    uint8_t UserStuckMask = 0;
    uint8_t UserStuckLevels = 0;
    uint8_t UserNoPull = 0;

    TSimFaults Faults() const
    {
        TSimFaults faults;
        faults.DioStuckMask = DioStuckMask;
        faults.DioStuckLevels = DioStuckLevels;
        faults.DioNoPullMask = DioNoPull;
        faults.UserStuckMask = UserStuckMask;
        faults.UserStuckLevels = UserStuckLevels;
        faults.UserNoPullMask = UserNoPull;
        return faults;
    }
};

TEST(DioPulls, UndrivenLinesReadThePullsOrTheirFault)
{
    struct TCase {
        const char* Name;
        bool PullDown;
        TFaultSet Faults;
        uint32_t Word;
        uint8_t User;
    };
    const std::vector<TCase> cases{
        {"pull-ups", false, {}, 0xFFFF, 0xFF},
        {"pull-downs", true, {}, 0x0000, 0x00},
        // Undriven, the jig joins nothing: the partner line 3 reads its own pull.
        {"line 11 stuck low", false, {.DioStuckMask = 0x0800}, 0xF7FF, 0xFF},
        {"line 11 stuck high, pull-downs", true, {.DioStuckMask = 0x0800, .DioStuckLevels = 0x0800}, 0x0800, 0x00},
        {"line 11 stuck with the pulls", false, {.DioStuckMask = 0x0800, .DioStuckLevels = 0x0800}, 0xFFFF, 0xFF},
        {"line 5 without its pull", false, {.DioNoPull = 0x0020}, 0xFFDF, 0xFF},
        {"line 5 without its pull, pull-downs", true, {.DioNoPull = 0x0020}, 0x0020, 0x00},
        {"user bit 1 stuck low", false, {.UserStuckMask = 0x02}, 0xFFFF, 0xFD},
        {"user bit 7 without its pull", false, {.UserNoPull = 0x80}, 0xFFFF, 0x7F},
        {"user bit 0 stuck high, pull-downs", true, {.UserStuckMask = 0x01, .UserStuckLevels = 0x01}, 0x0000, 0x01},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // TSimDio keeps a reference to the faults, so they need a named object that outlives it. A
        // temporary passed to the constructor would be gone by the first read.
        const TSimFaults faults = test.Faults.Faults();
        TSimDio dio(test.PullDown, faults);
        // 0x7FFFF has 19 ones, of which Configure keeps the low 16. Every line becomes an input
        // and no loop is joined.
        dio.Configure(0, 0x7FFFF);
        dio.SetUserDirection(0xFF);
        EXPECT_EQ(dio.ReadAll(), test.Word) << "lines 0-15, zeros above";
        EXPECT_EQ(dio.ReadUser(), test.User);
    }
}

TEST(DioJig, DrivenLineCarriesItsPartnerAndAStuckLineBeatsTheDriver)
{
    struct TCase {
        const char* Name;
        bool PullDown;
        TFaultSet Faults;
        // Ones at the input lines: 0xFF00 lets port A drive, 0x00FF port B, and 0x0000 both.
        uint32_t Undriven;
        uint32_t Written;
        uint32_t Word;
    };
    const std::vector<TCase> cases{
        {"A drives B", false, {}, 0xFF00, 0x005A, 0x5A5A},
        {"B drives A", true, {}, 0x00FF, 0xA500, 0xA5A5},
        {"line 11 stuck high, A drives",
         false,
         {.DioStuckMask = 0x0800, .DioStuckLevels = 0x0800},
         0xFF00,
         0x0000,
         0x0808},
        {"line 11 stuck high, B drives",
         true,
         {.DioStuckMask = 0x0800, .DioStuckLevels = 0x0800},
         0x00FF,
         0x0000,
         0x0808},
        {"line 2 stuck low, A drives", false, {.DioStuckMask = 0x0004}, 0xFF00, 0x00FF, 0xFBFB},
        {"line 5 without its pull, driven", false, {.DioNoPull = 0x0020}, 0xFF00, 0x0000, 0x0000},
        {"both ports drive, low wins", false, {}, 0x0000, 0x00F0, 0x0000},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TSimFaults faults = test.Faults.Faults();
        TSimDio dio(test.PullDown, faults);
        // The latch starts at 0 here, so any high level that a driver gives must come from
        // WriteAll.
        dio.Configure(0, test.Undriven);
        dio.WriteAll(test.Written);
        EXPECT_EQ(dio.ReadAll(), test.Word);
    }
}

TEST(DioJig, UserBitsZeroOneAndSevenFollowTheOneDriven)
{
    struct TCase {
        const char* Name;
        bool PullDown;
        TFaultSet Faults;
        uint8_t Inputs; // the H byte
        uint8_t Levels; // the L byte
        uint8_t User;
    };
    // The tied bits make up 0x83, and the remaining 0x7C follows the pulls. A low loop with
    // pull-ups thus reads 0x7C and a high one 0xFF, while with pull-downs a high loop reads 0x83.
    // Bit 2 stuck low only takes 0x04 away, which leaves 0xFB.
    const std::vector<TCase> cases{
        {"bit 0 drives 1, pull-downs", true, {}, 0xFE, 0x01, 0x83},
        {"bit 7 drives 0, pull-ups", false, {}, 0x7F, 0x00, 0x7C},
        {"bit 7 stuck low beats the driver", false, {.UserStuckMask = 0x80}, 0xFE, 0x01, 0x7C},
        {"bit 1 stuck high beats the driver", true, {.UserStuckMask = 0x02, .UserStuckLevels = 0x02}, 0xFE, 0x00, 0x83},
        {"bit 1 without its pull follows the driver", false, {.UserNoPull = 0x02}, 0x7F, 0x80, 0xFF},
        {"bit 2 is not tied", false, {.UserStuckMask = 0x04}, 0xFE, 0x01, 0xFB},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TSimFaults faults = test.Faults.Faults();
        TSimDio dio(test.PullDown, faults);
        // 0xFE makes bit 0 the only output and 0x7F bit 7, so the loop has one driver in each
        // case.
        dio.SetUserDirection(test.Inputs);
        dio.SetUserLevels(test.Levels);
        EXPECT_EQ(dio.ReadUser(), test.User);
    }
}

TEST(DioLoopback, OutputLevelsComeFromConfigureThenWriteAll)
{
    TConnection board("sim-64/pulldown");
    ASSERT_TRUE(board);
    int32_t size = 4;
    uint32_t levels = 0x00A5;
    uint32_t inputs = 0xFF00; // port A drives, port B reads
    ASSERT_EQ(DIO_Configure(board.Handle(), &size, &levels, &inputs), 0u);
    uint32_t word = 0;
    ASSERT_EQ(DIO_ReadAll(board.Handle(), &size, &word), 0u);
    // Port A drives 0xA5 and the jig repeats it on port B, so the levels passed to DIO_Configure
    // are in force before any write.
    EXPECT_EQ(word, 0xA5A5u);
    uint32_t data = 0x3C;
    ASSERT_EQ(DIO_WriteAll(board.Handle(), &size, &data), 0u);
    ASSERT_EQ(DIO_ReadAll(board.Handle(), &size, &word), 0u);
    // Port B still follows port A, which shows that DIO_WriteAll changes the levels and leaves the
    // directions alone.
    EXPECT_EQ(word, 0x3C3Cu);
}

} // namespace
