// The debug command channel: the user-DIO messages, their replies, and what it refuses.
#include "SimDebugChannel.h"

#include "SimStatus.h"

#include "testsupport/SimTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KorvexSim;

namespace {

struct TDebugChannel : testing::Test {
    TSimFaults Faults;
    TSimDio Dio{true, Faults}; // pull-downs: driven ones stand out
    std::array<uint8_t, DebugReplyLength> Reply{};

    uint32_t Send(uint16_t command, const std::vector<uint8_t>& request)
    {
        Reply.fill(0xAA);
        return DebugCommand(Dio, command, request, Reply);
    }
};

TEST_F(TDebugChannel, WritesEchoAndSetDirectionThenLevels)
{
    ASSERT_EQ(Send(DebugCmdUserDioConfigure, {DebugUserDioDirection, 0xFE, 0, 0, 0}), StatusOk);
    EXPECT_EQ(Reply, (std::array<uint8_t, 5>{DebugUserDioDirection, 0xFE, 0, 0, 0}));
    ASSERT_EQ(Send(DebugCmdUserDioConfigure, {DebugUserDioLevels, 0x01, 0, 0, 0}), StatusOk);
    EXPECT_EQ(Reply, (std::array<uint8_t, 5>{DebugUserDioLevels, 0x01, 0, 0, 0}));
    ASSERT_EQ(Send(DebugCmdUserDioRead, {DebugUserDioLevels}), StatusOk);
    // Bit 0 drives 1; the jig ties bits 1 and 7 to it; the rest read the pull-downs.
    EXPECT_EQ(Reply, (std::array<uint8_t, 5>{DebugUserDioLevels, 0x83, 0xFE, 0x01, 0x00}));
}

TEST_F(TDebugChannel, MalformedRequestsAreRefusedAndChangeNothing)
{
    struct TCase {
        uint16_t Command;
        std::vector<uint8_t> Request;
    };
    const std::vector<TCase> cases{
        {DebugCmdUserDioConfigure, {DebugUserDioDirection, 0x00, 0, 0}},
        {DebugCmdUserDioConfigure, {DebugUserDioDirection, 0x00, 0, 0, 0, 0}},
        {DebugCmdUserDioConfigure, {'X', 0x00, 0, 0, 0}},
        {DebugCmdUserDioConfigure, {}},
        {DebugCmdUserDioRead, {}},
        {DebugCmdUserDioRead, {DebugUserDioDirection}},
        {DebugCmdUserDioRead, {DebugUserDioLevels, DebugUserDioLevels}},
        {0x0999, {DebugUserDioLevels}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "command " << test.Command << ", " << test.Request.size() << " bytes");
        EXPECT_EQ(Send(test.Command, test.Request), StatusBadArgument);
        EXPECT_EQ(Dio.UserDirection(), 0xFF);
        EXPECT_EQ(Dio.UserLevels(), 0x00);
    }
}

// Through the library: the station's reply checks hold, and a short reply buffer is refused.
TEST(DebugChannelCall, RepliesPassTheStationsChecksAndRespectTheBuffer)
{
    KorvexSimTest::TConnection board("sim-16");
    ASSERT_TRUE(board);
    EXPECT_EQ(KorvexSimTest::Dio3Configure(board.Handle(), 0x80, 0x7F), 0u);
    uint8_t value = 0;
    ASSERT_EQ(KorvexSimTest::Dio3Read(board.Handle(), value), 0u);
    EXPECT_EQ(value & 0x83, 0x83);

    const uint8_t request[5] = {DebugUserDioLevels, 0x00, 0, 0, 0};
    uint8_t reply[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    uint16_t replyCommand = 0;
    int32_t replyLength = 4;
    EXPECT_EQ(Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, 5, request, &replyCommand, &replyLength, reply),
              StatusBufferTooSmall);
    EXPECT_EQ(replyLength, DebugReplyLength) << "says how much it needs";
    EXPECT_EQ(reply[0], 0xAA);
    ASSERT_EQ(KorvexSimTest::Dio3Read(board.Handle(), value), 0u);
    EXPECT_EQ(value & 0x83, 0x83) << "the refused message was not carried out";

    replyLength = -1;
    EXPECT_EQ(Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, 5, request, &replyCommand, &replyLength, reply),
              StatusBufferTooSmall);
    replyLength = 5;
    EXPECT_EQ(Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, -1, request, &replyCommand, &replyLength, reply),
              StatusBadArgument);
    EXPECT_EQ(Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, 5, nullptr, &replyCommand, &replyLength, reply),
              StatusBadArgument);
}

} // namespace
