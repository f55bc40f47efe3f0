/*
 * Fills in a board's traits from one feature byte read through the driver; when that read fails,
 * channel count and DAC flag keep their earlier values.
 */
#include "Board.h"

void ReadBoardProfile(TBoard& board)
{
    board.Mux32Board = false;
    board.DifferentialApplies = true;
    uint8_t features = 0;
    if (board.Drv.GetDeviceFeatures(board.DeviceHandle, 1, &features) != 0)
        return;
    board.BoardHasDacs = (features & 0x04) == 0;
    // For example, 0x14 selects 128 channels, and its set bit 0x04 means no DACs.
    switch ((features >> 4) & 0x03) {
    case 0:
        board.ChannelCount = 64;
        break;
    case 1:
        board.ChannelCount = 128;
        board.Mux32Board = true;
        board.DifferentialApplies = false;
        break;
    case 2: // no channel count known for this code
        break;
    case 3:
        board.ChannelCount = 16;
        break;
    }
}
