/*
 * Checks how a feature byte, or a failure to read it, changes a board profile that already holds
 * values from an earlier board. A fake driver supplies byte and status, and each table row gives
 * the state before and the state expected after. A separate test covers the wording of the two
 * reasons for a missing channel count.
 */
#include "Board.h"

#include "testsupport/FakeKorvexDrv.h"

#include <gtest/gtest.h>

namespace {

struct TProfileCase {
    const char* Name;
    int32_t ChannelsBefore;
    bool DacsBefore;
    uint8_t Features;
    uint32_t Status;
    int32_t Channels;
    bool Mux32;
    bool Differential;
    bool Dacs;
    bool Unread;
    bool Unreported; // the count is not this board's: the tests that judge by it fail with its line
};

class BoardProfile : public testing::TestWithParam<TProfileCase> { };

TEST_P(BoardProfile, DecodesFeatureByte)
{
    const TProfileCase& c = GetParam();
    TFakeKorvexDrv fake;
    fake.Features = c.Features;
    fake.FailWith("GetDeviceFeatures", c.Status);
    TBoard board(fake.Drv());
    board.DeviceHandle = TFakeKorvexDrv::Handle;
    board.ChannelCount = c.ChannelsBefore;
    board.BoardHasDacs = c.DacsBefore;
    board.Mux32Board = true; // left over from an earlier 128-channel board
    board.DifferentialApplies = false;
    board.FeaturesUnread = c.Status == 0; // left over from an earlier read that went the other way
    // Starts as the opposite of the expected value, so a flag that the read never sets fails the
    // row.
    board.ChannelCountUnreported = !c.Unreported;

    ReadBoardProfile(board);

    EXPECT_EQ(board.ChannelCount, c.Channels);
    EXPECT_EQ(board.Mux32Board, c.Mux32);
    EXPECT_EQ(board.DifferentialApplies, c.Differential);
    EXPECT_EQ(board.BoardHasDacs, c.Dacs);
    EXPECT_EQ(board.FeaturesUnread, c.Unread);
    EXPECT_EQ(board.ChannelCountUnreported, c.Unreported);
    EXPECT_EQ(ChannelCountUnreportedLine(board).isEmpty(), !c.Unreported);
    // Exactly one read is allowed, whether it succeeds or fails: there is no retry.
    EXPECT_EQ(fake.CallsOf("GetDeviceFeatures"), std::vector<std::string>{"GetDeviceFeatures(h, 1, ptr)"});
}

// 0xCB sets bits 0, 1, 3, 6 and 7 and must decode like 0x00. 0x24 differs from 0x20 by bit 2,
// which turns the DAC flag off. The status 0x80000000 must count as a failure although it would be
// negative as a signed number.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardProfile,
    testing::Values(
        TProfileCase{"ch64_dacs", 0, false, 0x00, 0, 64, false, true, true, false, false},
        TProfileCase{"ch128_mux32_nodacs", 0, true, 0x14, 0, 128, true, false, false, false, false},
        TProfileCase{"ch16_dacs", 0, false, 0x30, 0, 16, false, true, true, false, false},
        TProfileCase{"unused_bits_ignored", 0, false, 0xCB, 0, 64, false, true, true, false, false},
        TProfileCase{"code2_right_after_start_keeps_0", 0, false, 0x20, 0, 0, false, true, true, false, true},
        TProfileCase{"code2_keeps_earlier_count_reads_dacs", 128, true, 0x24, 0, 128, false, true, false, false, true},
        TProfileCase{"failure_keeps_count_and_dacs", 16, true, 0x00, 5, 16, false, true, true, true, true},
        TProfileCase{"failure_top_bit_status", 64, false, 0x30, 0x80000000u, 64, false, true, false, true, true}),
    [](const testing::TestParamInfo<TProfileCase>& info) { return std::string(info.param.Name); });

TEST(BoardProfile, SaysInOneLineWhyTheChannelCountIsNotTheBoards)
{
    TFakeKorvexDrv fake;
    TBoard board(fake.Drv());
    board.ChannelCountUnreported = true;
    board.FeaturesUnread = true;
    EXPECT_EQ(ChannelCountUnreportedLine(board),
              QStringLiteral("The board's features could not be read at Connect: its channel count is not known."));
    // Only this flag changes between the two checks, so it alone selects the wording.
    board.FeaturesUnread = false;
    EXPECT_EQ(ChannelCountUnreportedLine(board),
              QStringLiteral("The board's features name no channel count: its channel count is not known."));
}

} // namespace
