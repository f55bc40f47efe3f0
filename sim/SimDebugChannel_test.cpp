// The debug command channel: the user-DIO messages, their replies, and what it refuses.
#include "SimDebugChannel.h"

#include "SimStatus.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace KorvexSim;

namespace {

// Dio keeps a reference to Faults, so the two live side by side in the fixture. The masks stay
// zero, which gives a board without DIO faults.
struct TDebugChannel : testing::Test {
    TSimFaults Faults;
    TSimDio Dio{true, Faults}; // pull-downs: driven ones stand out
    std::array<uint8_t, DebugReplyLength> Reply{};

    uint32_t Send(uint16_t command, const std::vector<uint8_t>& request)
    {
        // The filler wipes the previous reply, so a command that fails to write its bytes cannot
        // pass on old ones.
        Reply.fill(0xAA);
        return DebugCommand(Dio, command, request, Reply);
    }
};

TEST_F(TDebugChannel, WritesEchoAndSetDirectionThenLevels)
{
    // Ones are inputs, so 0xFE leaves bit 0 as the only output. The level written next therefore
    // shows on the pins through that bit alone.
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
    // The first two requests are one byte short and one byte long of the five that configure
    // needs. The others have an unknown selector, no bytes, the wrong selector for a read, a read
    // one byte too long, and an unknown command.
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
        // These are the values a new TSimDio starts with. The direction requests carry 0x00, so if
        // one were carried out the direction would no longer be 0xFF.
        EXPECT_EQ(Dio.UserDirection(), 0xFF);
        EXPECT_EQ(Dio.UserLevels(), 0x00);
    }
}

// Through the library: every reply comes under the request's command code, 5 bytes long, and a
// short reply buffer is refused.
TEST(DebugChannelCall, RepliesComeUnderTheCommandAndRespectTheBuffer)
{
    // The expected 0x83 depends on pull-downs: with pull-ups the untied input bits would read 1 as
    // well.
    KorvexSimTest::TConnection board("sim-16/pulldown");
    ASSERT_TRUE(board);
    struct TMessage {
        uint16_t Command;
        std::vector<uint8_t> Request;
        std::array<uint8_t, 5> Reply;
    };
    // The order matters, since the board keeps its state between messages: the read expects the
    // direction and the level set by the two before it.
    const std::vector<TMessage> messages{
        {DebugCmdUserDioConfigure, {DebugUserDioDirection, 0x7F, 0, 0, 0}, {DebugUserDioDirection, 0x7F, 0, 0, 0}},
        {DebugCmdUserDioConfigure, {DebugUserDioLevels, 0x80, 0, 0, 0}, {DebugUserDioLevels, 0x80, 0, 0, 0}},
        // Bit 7 drives 1 and carries bits 0 and 1 along; the others read the pull-downs.
        {DebugCmdUserDioRead, {DebugUserDioLevels}, {DebugUserDioLevels, 0x83, 0x7F, 0x80, 0x00}},
    };
    for (const TMessage& message : messages) {
        SCOPED_TRACE(message.Request.size());
        // Longer than any reply here, so that a write past the fifth byte would show in the
        // filler.
        std::array<uint8_t, 42> reply;
        reply.fill(0xAA);
        uint16_t replyCommand = 0;
        // Goes in as the room in the buffer and comes back as the length of the reply, so it is
        // set anew for each message.
        int32_t replyLength = static_cast<int32_t>(reply.size());
        ASSERT_EQ(Deb_SendReceiveDI(board.Handle(), message.Command, static_cast<int32_t>(message.Request.size()),
                                    message.Request.data(), &replyCommand, &replyLength, reply.data()),
                  StatusOk);
        EXPECT_EQ(replyCommand, message.Command);
        ASSERT_EQ(replyLength, DebugReplyLength);
        EXPECT_TRUE(std::equal(message.Reply.begin(), message.Reply.end(), reply.begin()));
        EXPECT_EQ(reply[5], 0xAA) << "nothing written past the reply";
    }

    const uint8_t request[5] = {DebugUserDioLevels, 0x00, 0, 0, 0};
    uint8_t reply[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    uint16_t replyCommand = 0;
    // One byte less than a reply needs.
    int32_t replyLength = 4;
    EXPECT_EQ(
        Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, 5, request, &replyCommand, &replyLength, reply),
        StatusBufferTooSmall);
    EXPECT_EQ(replyLength, DebugReplyLength) << "says how much it needs";
    EXPECT_EQ(reply[0], 0xAA);
    const uint8_t read[1] = {DebugUserDioLevels};
    replyLength = 5;
    ASSERT_EQ(Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioRead, 1, read, &replyCommand, &replyLength, reply),
              StatusOk);
    // The refused request would have set the levels to 0x00, and bits 0, 1 and 7 would then read
    // 0. Reading 0x83 shows that the level 0x80 is still in force, so the buffer is checked before
    // the command acts.
    EXPECT_EQ(reply[1], 0x83) << "the refused message was not carried out";

    // A negative room counts as too small and must not pass as a huge unsigned length.
    replyLength = -1;
    EXPECT_EQ(
        Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, 5, request, &replyCommand, &replyLength, reply),
        StatusBufferTooSmall);
    // Room enough again, so that only the negative request length can cause the refusal.
    replyLength = 5;
    EXPECT_EQ(
        Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, -1, request, &replyCommand, &replyLength, reply),
        StatusBadArgument);
    // A length of 5 without data is refused as an argument error.
    EXPECT_EQ(
        Deb_SendReceiveDI(board.Handle(), DebugCmdUserDioConfigure, 5, nullptr, &replyCommand, &replyLength, reply),
        StatusBadArgument);
}

} // namespace
