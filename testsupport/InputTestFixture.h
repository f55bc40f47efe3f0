// Fixture of the input tests' transcripts: the scripted fake library standing for a board whose
// inputs read what the test says, scanned the way the library scans (elements first to last of
// the scan list), with the range and scan list of the moment at hand.
#pragma once

#include "devicelib/KorvexCodes.h"
#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class TInputTestFixture : public testing::Test {
protected:
    void SetUp() override
    {
        DecimalSeparator = QLatin1Char('.');
        Board.DeviceHandle = TFakeKorvexDrv::Handle;
        Board.ChannelCount = 64;
        Board.DifferentialApplies = true;
        Fake.On.ADC_SetRange = [this](KorvexHandle, int32_t, uint32_t range) {
            if (const uint32_t status = Refused["ADC_SetRange"])
                return status;
            Range = range;
            return 0u;
        };
        Fake.On.ADC_SetChScan = [this](KorvexHandle, uint32_t first, uint32_t last) {
            if (const uint32_t status = Refused["ADC_SetChScan"])
                return status;
            First = first;
            Last = last;
            return 0u;
        };
        Fake.On.ADC_ImmediateGetScanV = [this](KorvexHandle, double* readings, void*, void*) {
            const size_t scan = Scans++;
            if (scan < ScanStatuses.size() && ScanStatuses[scan] != 0)
                return ScanStatuses[scan];
            for (uint32_t ch = First; ch <= Last && ch < static_cast<uint32_t>(MaxChannelCount); ++ch)
                readings[ch] = Reading(static_cast<int32_t>(ch));
            return 0u;
        };
    }

    // Channel ch's reading in the current range; 0 V unless a test says otherwise.
    std::function<double(int32_t ch)> Reading = [](int32_t) { return 0.0; };
    // Status of each scan in turn; 0 past the end.
    std::vector<uint32_t> ScanStatuses;

    // The board refuses every call of function with status, and does nothing for it.
    void Refuse(const std::string& function, uint32_t status)
    {
        Refused[function] = status;
        Fake.FailWith(function, status);
    }
    std::map<std::string, uint32_t> Refused;

    TFakeKorvexDrv Fake;
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
    uint32_t Range = 0;
    uint32_t First = 0;
    uint32_t Last = 0;
    size_t Scans = 0;
};

inline std::string Transcript(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}
