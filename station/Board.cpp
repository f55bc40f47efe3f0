/*
 * Decodes the board's feature byte into the profile and words the reason when it yields no channel
 * count. ChannelCountUnreportedLine only looks at flags that ReadBoardProfile sets, so the read
 * has to come first.
 */
#include "Board.h"

#include "devicelib/KorvexCodes.h"

void ReadBoardProfile(TBoard& board)
{
    // Reset before the read, so a failed read or a code without a count does not inherit the
    // submux settings of an earlier board.
    board.Mux32Board = false;
    board.DifferentialApplies = true;
    uint8_t features = 0;
    board.FeaturesUnread = board.Drv.GetDeviceFeatures(board.DeviceHandle, 1, &features) != 0;
    board.ChannelCountUnreported = board.FeaturesUnread;
    if (board.FeaturesUnread)
        return;
    board.BoardHasDacs = FeatureHasDacs(features);
    switch (FeatureChannelCode(features)) {
    case FeatureChannels64:
        board.ChannelCount = 64;
        break;
    case FeatureChannels128Mux32:
        board.ChannelCount = 128;
        board.Mux32Board = true;
        board.DifferentialApplies = false;
        break;
    case FeatureChannelsUnknown: // keeps the previous count
        board.ChannelCountUnreported = true;
        break;
    case FeatureChannels16:
        board.ChannelCount = 16;
        break;
    }
}

QString ChannelCountUnreportedLine(const TBoard& board)
{
    if (!board.ChannelCountUnreported)
        return {};
    return board.FeaturesUnread
        ? QStringLiteral("The board's features could not be read at Connect: its channel count is not known.")
        : QStringLiteral("The board's features name no channel count: its channel count is not known.");
}
