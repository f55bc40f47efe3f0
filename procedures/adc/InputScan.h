// What the four jig-driven input tests share: the reset that opens them, the set-up, one scan and
// the check of every scanned channel against the voltage the jig puts on it.
#pragma once

#include "station/Board.h"
#include "station/TestContext.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// ADC_Reset; on an error its line, and false: the test sends nothing more to the board.
bool ResetInputs(TTestRun& run, const TBoard& board);

// False, with its one line, when the board gave no channel count at this Connect: a count left
// over from an earlier board must not decide which channels are checked.
bool ChannelCountReported(TTestRun& run, const TBoard& board);

// False, with a line, when there is no channel to check: a profile that could not be read leaves
// the channel count at 0, and a test that checked nothing must not pass.
bool HaveInputChannels(TTestRun& run, int32_t channels);

// A channel number as the logs show it: " 0" to " 9", then "10" on, when padded.
QString ChannelNumberText(int32_t channel, bool padded);

// The name of a channel's reading among the figures a test reports.
QString ChannelName(int32_t channel);

struct TInputScan {
    bool Differential = false;
    uint32_t RangeCode = 0;
    int32_t Channels = 0;  // channels 0 to Channels - 1 are scanned and checked
    float Limit = 0.0f;    // volts; a difference above it fails
    QString ScanErrorLead; // what leads a failed call's line: nothing or a tab
    std::function<float(int32_t channel)> Expected;
    std::function<QString(int32_t channel, float expected, float reading)> ChannelLine;
};

// The single-ended check against the 10 V source on the ladder (SE Unipolar, SE Bipolar): every
// channel of the board expected at sourceVolts x LadderFraction, within 0.3 V.
TInputScan LadderScan(const TBoard& board, uint32_t rangeCode, float sourceVolts);

struct TInputScanResult {
    bool Scanned = false;               // the scan returned its readings
    std::vector<float> FailingReadings; // of the channels that failed, in channel order
};

// Sets the inputs up (single-ended or differential, range, calibration off, the scan list,
// oversampling 23), scans once into readings and checks each scanned channel: a channel outside
// the limit, or one that did not read as a number, fails with its line. Every checked channel is
// reported as a figure, passing or not.
TInputScanResult ScanAndCheckInputs(TTestRun& run, const TBoard& board, const TInputScan& scan,
                                    std::vector<double>& readings);
