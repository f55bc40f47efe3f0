// The library side of the A/D Cyclic monitor: a continuous acquisition of every input in the ±10 V
// range, and the text of each pass as the monitor's list shows it. The window drives the passes.
#pragma once

#include "station/Board.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One reading in volts as the monitor shows it: sign, units, two decimals («+1.50», «-0.07»),
// "±0.00" for a reading that rounds to zero. A value beyond ±21474836.47 V reads "+OVER" or
// "-OVER", not-a-number reads "NAN".
QString FormatSignedHundredths(double volts);

// Columns of the monitor's list: one per 16 channels, and one more.
int CyclicColumnCount(int32_t channelCount);

class TCyclicAcquisition {
public:
    // Takes the board's channel count now: a pass never reads more than this run's buffer holds.
    explicit TCyclicAcquisition(const TBoard& board);

    int32_t ChannelCount() const { return FChannelCount; }

    // Sets the converter up and starts the acquisition. False when it could not start; Lines()
    // then holds the error text.
    bool Begin();
    // Fetches the next scan into Lines(), one line per channel («1F: +2.50»). False when the
    // library failed; Lines() then holds only the error text and the monitor stops.
    bool NextPass();

    const QStringList& Lines() const { return FLines; }

private:
    const TBoard& FBoard;
    int32_t FChannelCount;
    std::vector<double> FReadings;
    QStringList FLines;
};
