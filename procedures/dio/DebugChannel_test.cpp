/*
 * Exercises the debug channel against a scripted fake of the library, without a board. Each test
 * sends through the real functions, after arranging a damaged reply or a failing call where it
 * needs one, then compares the status, the bytes handed back and the requests the fake recorded.
 * Call numbers in FailCall count from 1 for each fake, so the order of calls within a test
 * matters.
 */
#include "procedures/dio/DebugChannel.h"

#include "devicelib/KorvexCodes.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedDioBoard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DebugChannel : public testing::Test {
protected:
    void SetUp() override { Board.DeviceHandle = TFakeKorvexDrv::Handle; }

    // Must stay the first member: Dio and Board are initialised from it, and members are built in
    // declaration order.
    TFakeKorvexDrv Fake;
    TScriptedDioBoard Dio{Fake};
    TBoard Board{Fake.Drv()};
};

TEST_F(DebugChannel, GoodReplyIsHandedBackWithTheCallAsTheBoardExpectsIt)
{
    QByteArray reply;
    const QByteArray request = UserDioMessage('H', 0x7F);
    EXPECT_EQ(SendDebugCommand(Board, DebugCmdUserDioConfigure, request, reply), 0u);
    EXPECT_EQ(reply, request);
    ASSERT_EQ(Dio.DebugRequests.size(), 1u);
    // Capacity 42 and a buffer of 0xAA bytes, as the library expects them.
    EXPECT_EQ(Dio.DebugRequests[0], (TScriptedDioBoard::TDebugRequest{DebugCmdUserDioConfigure, request, 42, true}));
    // Pins the raw arguments too: 261 is the configure command as a number and 5 is the request
    // size.
    EXPECT_EQ(Fake.Calls(), std::vector<std::string>{"Deb_SendReceiveDI(h, 261, 5, ptr, ptr, ptr, ptr)"});
}

TEST_F(DebugChannel, RepliesThatAreNotTheOneAskedForGive58)
{
    using TReply = TScriptedDioBoard::TDebugReply;
    struct TCase {
        const char* Name;
        std::function<void(TReply&)> Fault;
        uint32_t Status;
        // Separate from Status because a rejected reply is still handed back, cut to the clamped
        // length: 1000 gives 42 bytes, -5 gives 0.
        int ReplyBytes; // what the caller gets back
    };
    const TCase cases[] = {
        {"good", [](TReply&) {}, 0u, 5},
        {"echo under another command", [](TReply& r) { r.Command = DebugCmdUserDioRead; }, 58u, 5},
        {"4 bytes",
         [](TReply& r) {
             r.Bytes.chop(1);
             r.ReportedLength = 4;
         },
         58u, 4},
        {"6 bytes that echo",
         [](TReply& r) {
             r.Bytes.append('\0');
             r.ReportedLength = 6;
         },
         58u, 6},
        {"5 bytes, first one wrong", [](TReply& r) { r.Bytes[0] = 'X'; }, 58u, 5},
        {"5 bytes, value not echoed", [](TReply& r) { r.Bytes[1] = 0x00; }, 58u, 5},
        {"says 5 but wrote nothing", [](TReply& r) { r.Bytes.clear(); }, 58u, 5},
        {"length past the buffer", [](TReply& r) { r.ReportedLength = 1000; }, 58u, 42},
        {"negative length", [](TReply& r) { r.ReportedLength = -5; }, 58u, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dio.ReplyFault = c.Fault;
        QByteArray reply;
        EXPECT_EQ(SendDebugCommand(Board, DebugCmdUserDioConfigure, UserDioMessage('H', 0x7F), reply), c.Status);
        EXPECT_EQ(reply.size(), c.ReplyBytes);
    }
}

TEST_F(DebugChannel, LibraryErrorsPassUnchanged)
{
    // The values with the top bit set would show up a signed conversion or a "less than zero" test
    // on the way. 58 equals DebugReplyRejected, so that status alone does not tell a library error
    // from a rejected reply.
    const uint32_t statuses[] = {1u, 58u, 0x80000000u, 0xFFFFFFFFu};
    for (int call = 1; call <= 4; ++call)
        Dio.FailCall("Deb_SendReceiveDI", call, statuses[call - 1]);
    for (const uint32_t status : statuses) {
        QByteArray reply;
        EXPECT_EQ(SendDebugCommand(Board, DebugCmdUserDioRead, UserDioReadMessage(), reply), status);
    }
}

TEST_F(DebugChannel, ConfigureSendsHThenL)
{
    EXPECT_EQ(DIO3_Configure(Board, 0xFF, 0xFF), 0u);
    EXPECT_EQ(DIO3_Configure(Board, 0x01, 0xFE), 0u);
    std::vector<QByteArray> sent;
    for (const auto& request : Dio.DebugRequests) {
        EXPECT_EQ(request.Command, DebugCmdUserDioConfigure);
        sent.push_back(request.Bytes);
    }
    // The explicit length 5 is needed: without it QByteArray would stop at the first zero byte and
    // hold only two. 0x48 is H and carries the h argument, 0x4C is L and carries l.
    EXPECT_EQ(sent,
              (std::vector<QByteArray>{QByteArray("\x48\xFF\0\0\0", 5), QByteArray("\x4C\xFF\0\0\0", 5),
                                       QByteArray("\x48\xFE\0\0\0", 5), QByteArray("\x4C\x01\0\0\0", 5)}));
}

TEST(DebugChannelConfigure, StopsAtAFailedHMessage)
{
    struct TCase {
        int FailingCall; // 1: the H message, 2: the L message
        uint32_t Status;
        // Requests recorded, the failing one included: a failed H leaves 1, a failed L leaves 2.
        size_t Sent;
    };
    for (const TCase& c : {TCase{1, 0xFFFFFFFFu, 1}, TCase{2, 9u, 2}}) {
        TFakeKorvexDrv fake;
        TScriptedDioBoard dio(fake);
        TBoard board(fake.Drv());
        dio.FailCall("Deb_SendReceiveDI", c.FailingCall, c.Status);
        EXPECT_EQ(DIO3_Configure(board, 0x00, 0xFE), c.Status);
        EXPECT_EQ(dio.DebugRequests.size(), c.Sent);
        EXPECT_EQ(dio.DebugRequests[0].Bytes, UserDioMessage('H', 0xFE));
    }
    // A rejected H reply stops it the same way.
    TFakeKorvexDrv fake;
    TScriptedDioBoard dio(fake);
    TBoard board(fake.Drv());
    // Zeroing the value byte breaks the echo only because h is 0xFE here; with h equal to 0 the
    // reply would still match.
    dio.ReplyFault = [](TScriptedDioBoard::TDebugReply& r) { r.Bytes[1] = 0; };
    EXPECT_EQ(DIO3_Configure(board, 0x00, 0xFE), 58u);
    EXPECT_EQ(dio.DebugRequests.size(), 1u);
}

TEST_F(DebugChannel, ReadGivesTheSecondReplyByteOr0xAA)
{
    Dio.UserUndriven = 0x5C;
    uint8_t value = 0;
    EXPECT_EQ(DIO3_Read(Board, value), 0u);
    EXPECT_EQ(value, 0x5C);
    ASSERT_EQ(Dio.DebugRequests.size(), 1u);
    EXPECT_EQ(Dio.DebugRequests[0].Command, DebugCmdUserDioRead);
    EXPECT_EQ(Dio.DebugRequests[0].Bytes, QByteArray("L"));

    // The last three reply bytes are not examined.
    Dio.ReplyFault = [](TScriptedDioBoard::TDebugReply& r) { r.Bytes.replace(2, 3, "\x11\x22\x33"); };
    EXPECT_EQ(DIO3_Read(Board, value), 0u);
    EXPECT_EQ(value, 0x5C);

    // Cleared so that the 0xAA expected below can only have been written by this read.
    value = 0;
    Dio.ReplyFault = [](TScriptedDioBoard::TDebugReply& r) { r.Bytes[0] = 'H'; };
    EXPECT_EQ(DIO3_Read(Board, value), 58u);
    EXPECT_EQ(value, 0xAA);

    value = 0;
    Dio.ReplyFault = nullptr;
    // Three reads have already gone out on this fixture, so the next one is call 4. The reply
    // fault is removed first, so the 5 can come only from the failed call.
    Dio.FailCall("Deb_SendReceiveDI", 4, 5);
    EXPECT_EQ(DIO3_Read(Board, value), 5u);
    EXPECT_EQ(value, 0xAA);
}

} // namespace
