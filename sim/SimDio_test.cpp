// Digital I/O as the DIO Pullup and DIO Loopback tests see it: pull levels, the jig's loops,
// and the DIO faults.
#include "testsupport/SimStationSteps.h"
#include "testsupport/SimTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KorvexSimTest;

namespace {

TEST(DioPullup, ReadsThePullsLineByLine)
{
    struct TCase {
        const char* Host;
        uint32_t Word;
        uint8_t User; // masked with 0x83, as the test does
    };
    const std::vector<TCase> cases{
        {"sim-64", 0xFFFF, 0x83},
        {"sim-128", 0xFFFF, 0x83},
        {"sim-16", 0xFFFF, 0x83},
        {"sim-64nd", 0xFFFF, 0x83},
        {"sim-64/pulldown", 0x0000, 0x00},
        {"sim-64/dio-stuck0:11", 0xF7FF, 0x83}, // the jig's partner line 3 still reads its pull
        {"sim-64/pulldown/dio-stuck1:11", 0x0800, 0x00},
        {"sim-64/no-pull:5", 0xFFDF, 0x83},
        {"sim-16/pulldown/no-pull:5", 0x0020, 0x00},
        {"sim-64/udio-stuck0:1", 0xFFFF, 0x81},
        {"sim-64/udio-no-pull:7", 0xFFFF, 0x03},
        {"sim-64/pulldown/udio-stuck1:0", 0x0000, 0x01},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Host);
        TConnection board(test.Host);
        ASSERT_TRUE(board);
        const TPullupReading reading = PullupReading(board.Handle());
        ASSERT_EQ(reading.Status, 0u);
        EXPECT_EQ(reading.Word, test.Word) << "lines 0-15, zeros above";
        EXPECT_EQ(reading.User, test.User);
    }
}

TEST(DioLoopback, JigLoopsPortsAndUserBits)
{
    struct TCase {
        const char* Host;
        int AToB;
        int BToA;
        uint32_t High;
        uint32_t Low;
        int User;
    };
    const std::vector<TCase> cases{
        {"sim-64", 0, 0, 0, 0, 0},
        {"sim-128/pulldown", 0, 0, 0, 0, 0},
        {"sim-64/no-pull:5/udio-no-pull:1", 0, 0, 0, 0, 0}, // a driven loop needs no pull
        // Line 11 tied high: port B bit 3 reads 1 whenever 0 is expected, both ways round.
        {"sim-64/dio-stuck1:11", 128, 128, 0x0808, 0, 0},
        {"sim-16/dio-stuck0:2", 128, 128, 0, 0x0404, 0},
        // Bit 7 tied low: setting any of the three tied bits fails, clearing passes.
        {"sim-64/udio-stuck0:7", 0, 0, 0, 0, 3},
        {"sim-64/pulldown/udio-stuck1:1", 0, 0, 0, 0, 3},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Host);
        TConnection board(test.Host);
        ASSERT_TRUE(board);
        const TLoopbackReport report = LoopbackTest(board.Handle());
        EXPECT_EQ(report.Status, 0u);
        EXPECT_EQ(report.AToBFailures, test.AToB);
        EXPECT_EQ(report.BToAFailures, test.BToA);
        EXPECT_EQ(report.HighErrorBits, test.High);
        EXPECT_EQ(report.LowErrorBits, test.Low);
        EXPECT_EQ(report.UserDioFailures, test.User);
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
    EXPECT_EQ(word, 0xA5A5u);
    uint32_t data = 0x3C;
    ASSERT_EQ(DIO_WriteAll(board.Handle(), &size, &data), 0u);
    ASSERT_EQ(DIO_ReadAll(board.Handle(), &size, &word), 0u);
    EXPECT_EQ(word, 0x3C3Cu);
}

} // namespace
