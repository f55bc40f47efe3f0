/*
 * Replays the station's board tests on a library handle and returns what would fail them as data
 * instead of log lines. The digital steps set port directions, then compare levels read back with
 * levels driven. The analog steps read known sources through the converter and derive a scale and
 * an offset from them. They all change settings on the handle, and DaCalibrate leaves its new
 * calibration and its last output level in place.
 */
#include "SimStationSteps.h"

#include "SimTestSupport.h"

#include "devicelib/KorvexCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>

namespace KorvexSimTest {

namespace {

// Marks readings that were not obtained: anything computed from it stays NaN instead of looking
// like a plausible count.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

template <typename... T>
std::string Text(const T&... parts)
{
    // Nine significant digits keep the fraction of a count: 62265.1234 prints whole, where the
    // stream's default of six would give 62265.1.
    std::ostringstream out;
    out.precision(9);
    (out << ... << parts);
    return out.str();
}

// ReadDacOutputs of D/A Calibrate: the mean of the middle 8 of 16 valid raw samples per channel.
bool ReadDacOutputs(KorvexHandle handle, uint32_t channelCount, std::array<double, 4>& readings)
{
    // The scan must cover channels 0 to 3 and channelCount must be at least 4, because the first
    // four buffer entries are read without a check.
    std::array<std::vector<uint16_t>, 4> samples;
    std::vector<uint32_t> buffer(channelCount);
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (ADC_ImmediateGetScanRaw(handle, buffer.data()) != 0)
            continue;
        for (size_t ch = 0; ch < 4; ++ch)
            if (!(buffer[ch] & RawEntryInvalid))
                samples[ch].push_back(static_cast<uint16_t>(buffer[ch] & RawEntryCountMask));
        // A scan adds at most one sample per channel, so this takes at least 16 good scans. A
        // channel with fewer invalid entries runs ahead and may hold more than 16.
        if (std::all_of(samples.begin(), samples.end(), [](const auto& list) { return list.size() >= 16; })) {
            for (size_t ch = 0; ch < 4; ++ch) {
                std::vector<uint16_t>& list = samples[ch];
                std::sort(list.begin(), list.end());
                // Sorting first makes the cut drop the four lowest and four highest values, so
                // single outliers do not move the mean. With 20 samples the middle 12 are
                // averaged.
                const double sum = std::accumulate(list.begin() + 4, list.end() - 4, 0.0);
                readings[ch] = sum / static_cast<double>(list.size() - 8);
            }
            return true;
        }
    }
    readings.fill(NaN);
    return false;
}

} // namespace

// Gives one line per failure, each ending in a newline, and an empty text for a step that passed.
std::string Describe(const TStepReport& report)
{
    std::string text;
    for (const std::string& line : report.Failures)
        text += line + "\n";
    return text;
}

// Stops at the first call that fails; Status then holds that call's error and the fields not yet
// read keep their earlier values.
TPullupReading PullupReading(KorvexHandle handle)
{
    TPullupReading reading;
    int32_t size = 4;
    uint32_t word1 = 0;
    uint32_t word2 = 0x7FFFF;
    if ((reading.Status = DIO_Configure(handle, &size, &word1, &word2)) != 0)
        return reading;
    if ((reading.Status = Dio3Configure(handle, 0xFF, 0xFF)) != 0)
        return reading;
    // An alternating pattern, so a read that leaves the word untouched does not look like lines
    // all at one level.
    reading.Word = 0xAAAAA;
    if ((reading.Status = DIO_ReadAll(handle, &size, &reading.Word)) != 0)
        return reading;
    reading.Status = Dio3Read(handle, reading.User);
    reading.User &= 0x83;
    return reading;
}

TLoopbackReport LoopbackTest(KorvexHandle handle)
{
    TLoopbackReport report;
    // Keeps the first error only: statuses 0, 5, 7 leave 5 in the report, while the test runs on.
    const auto note = [&report](uint32_t status) {
        if (report.Status == 0)
            report.Status = status;
    };
    int32_t size = 4;
    const auto configureInputs = [&] {
        uint32_t word1 = 0;
        uint32_t word2 = 0x7FFFF;
        note(DIO_Configure(handle, &size, &word1, &word2));
    };
    configureInputs();
    // Direction 0 drives the low byte and reads the high one, direction 1 the reverse. A failed
    // configure skips only its own direction.
    for (int direction = 0; direction < 2; ++direction) {
        uint32_t word1 = 0xFFFFF;
        uint32_t readMask = direction == 0 ? 0xFF00 : 0x00FF;
        if (const uint32_t status = DIO_Configure(handle, &size, &word1, &readMask); status != 0) {
            note(status);
            continue;
        }
        uint32_t high = 0;
        uint32_t low = 0;
        int& failures = direction == 0 ? report.AToBFailures : report.BToAFailures;
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t w = direction == 0 ? v : v << 8;
            note(DIO_WriteAll(handle, &size, &w));
            // Overwrites the value just written, so it cannot be taken for the one read back.
            w = 0xFFFF;
            note(DIO_ReadAll(handle, &size, &w));
            const uint32_t g = (direction == 0 ? w >> 8 : w) & 0xFF;
            // Errors are gathered by kind over all 256 values. Driving 0x05 and reading 0x06 adds
            // 0x02 to high (read 1, driven 0) and 0x01 to low (read 0, driven 1).
            if (g != v) {
                ++failures;
                high |= g & ~v;
                low |= v & ~g;
            }
        }
        // The error bits are reported at the driving byte's place in the word, not at the place
        // they were read from.
        const int shift = direction == 0 ? 0 : 8;
        report.HighErrorBits |= (high & 0xFF) << shift;
        report.LowErrorBits |= (low & 0xFF) << shift;
    }
    // Bits 0, 1 and 7 make up the mask 0x83. Each takes a turn, and all three must read high, then
    // low, so one turn adds at most two failures.
    for (const int bit : {0, 1, 7}) {
        const auto mask = static_cast<uint8_t>(1u << bit);
        const auto complement = static_cast<uint8_t>(~mask);
        uint8_t value = 0;
        note(Dio3Configure(handle, mask, complement));
        note(Dio3Read(handle, value));
        if ((value & 0x83) != 0x83)
            ++report.UserDioFailures;
        note(Dio3Configure(handle, 0, complement));
        note(Dio3Read(handle, value));
        if ((value & 0x83) != 0)
            ++report.UserDioFailures;
        note(Dio3Configure(handle, 0xFF, 0xFF));
    }
    configureInputs();
    return report;
}

bool CalibrateAdcDirectly(KorvexHandle handle, uint32_t channelCount)
{
    std::vector<double> buffer(channelCount);
    // Stores buffer[0] even when the read fails, so callers must look at the result before using
    // the volts.
    const auto read = [&](uint32_t mode, double& volts) {
        ADC_SetCalMode(handle, mode);
        const bool ok = ADC_ImmediateGetScanV(handle, buffer.data(), nullptr, nullptr) == 0;
        volts = buffer[0];
        return ok;
    };
    ADC_SetDifferential(handle, -1, 0);
    ADC_SetChScan(handle, 0, 0);
    ADC_SetOversample(handle, 254);
    bool ok = true;
    for (uint32_t i = 0; i < RangeIndexCount && ok; ++i) {
        const bool bipolar = RangeIndexBipolar(i);
        const double span = RangeIndexFullScale(i) * (bipolar ? 2 : 1);
        double reference = 0.0;
        double ground = 0.0;
        ADC_SetRange(handle, -1, i);
        // Unit scale and zero offset first, so the two readings show the raw converter and not an
        // earlier calibration.
        ADC_SetRangeCal(handle, i, 1.0, 0.0);
        const uint32_t groundMode = bipolar ? CalModeBipGround : CalModeUniGround;
        ok = read(bipolar ? CalModeBipRef : CalModeUniRef, reference) && read(groundMode, ground);
        if (!ok)
            break;
        // With the reference at 0.907 V and ground at 0.002 V this is 0.9 / 0.905, about 0.9945.
        const double scale = 0.9 / (reference - ground);
        ADC_SetRangeCal(handle, i, scale, 0.0);
        // Ground is read again with the new scale active, so the offset cancels what remains after
        // scaling. In counts, 0.002 V on a 20 V span gives -0.002 * 65536 / 20, about -6.55.
        ok = read(groundMode, ground);
        if (ok)
            ADC_SetRangeCal(handle, i, scale, -ground * 65536.0 / span);
    }
    // Reached after a failed read too, so the converter does not stay on an internal source.
    ADC_SetCalMode(handle, CalModeOff);
    return ok;
}

TDaCalReport DaCalibrate(KorvexHandle handle, uint32_t channelCount)
{
    TDaCalReport result;
    std::vector<std::string>& failures = result.Report.Failures;
    if (const uint32_t status = ADC_Reset(handle); status != 0) {
        failures.push_back(Text("Error ", status, " from ADC_Reset."));
        return result;
    }
    // Clears the stored DAC calibration; otherwise the new scale would be measured on top of the
    // old one.
    if (const uint32_t status = DAC_SetChCal(handle, -1, 1.0, 0.0); status != 0) {
        failures.push_back(Text("Error ", status, " from DAC_SetChCal."));
        return result;
    }
    ADC_SetDifferential(handle, -1, 0);
    ADC_SetCalMode(handle, CalModeOff);
    ADC_SetChScan(handle, 0, 3);
    ADC_SetOversample(handle, 15);

    std::array<bool, 4> bipolar{};
    bool anyBipolar = false;
    for (int32_t i = 0; i < 4; ++i) {
        uint32_t code = 0;
        DAC_GetRange(handle, i, &code, 0, 0);
        const TRangeCode* known = FindRangeCode(code);
        if (!known) {
            failures.push_back(Text("Invalid range code ", code, " on DAC ", i, "."));
            break;
        }
        bipolar[static_cast<size_t>(i)] = known->Bipolar;
        anyBipolar = anyBipolar || known->Bipolar;
        // The ADC channel gets the range of the DAC it reads, so a count driven and a count read
        // mean the same voltage.
        ADC_SetRange(handle, i, code);
    }
    std::array<double, 4> maxReading{};
    std::array<double, 4> minReading{};
    std::array<double, 4> midReading{};
    DAC_OutputCounts(handle, -1, 62259);
    if (!ReadDacOutputs(handle, channelCount, maxReading))
        failures.push_back("too few samples at max-scale");
    // Also catches an invalid range code from the loop above, which breaks without returning; the
    // report can then hold both failures.
    if (!failures.empty())
        return result;
    DAC_OutputCounts(handle, -1, 3276);
    if (!ReadDacOutputs(handle, channelCount, minReading)) {
        failures.push_back("too few samples at min-scale");
        return result;
    }
    // 58983 is the driven distance, 62259 - 3276. A measured distance of 58836 gives a scale of
    // about 1.0025.
    for (size_t i = 0; i < 4; ++i)
        result.Scale[i] = 58983.0 / (maxReading[i] - minReading[i]);
    for (size_t i = 0; i < 4; ++i) {
        // Left to the station: a scale that cannot be driven is a broken output.
        const double mid = std::nearbyint(32768.0 * result.Scale[i]);
        // Must precede the cast to uint16_t, which is undefined outside 0 to 65535: a scale of 2.0
        // gives 65536 and stops here. Equal max and min readings divide by zero and stop here as
        // well.
        if (!std::isfinite(result.Scale[i]) || (bipolar[i] && !(mid >= 0.0 && mid <= 65535.0))) {
            failures.push_back(Text("DAC ", i, ": no usable scale (", result.Scale[i], ")"));
            return result;
        }
        if (bipolar[i])
            DAC_OutputCounts(handle, static_cast<int32_t>(i), static_cast<uint16_t>(mid));
        else if (anyBipolar)
            DAC_OutputCounts(handle, static_cast<int32_t>(i), 0);
    }
    if (anyBipolar && !ReadDacOutputs(handle, channelCount, midReading)) {
        failures.push_back("too few samples at mid-scale");
        return result;
    }
    // A unipolar output takes its offset from the min-scale reading: scale 1.002 and reading 3280
    // give 3269.46 - 3280 = -10.54. A bipolar one uses the mid-scale reading: 32778 gives -10 /
    // 1.002 = -9.98.
    for (size_t i = 0; i < 4; ++i)
        result.Offset[i] = bipolar[i] ? (32768.0 - midReading[i]) / result.Scale[i]
                                      : 3276.0 / result.Scale[i] - minReading[i];
    if (const uint32_t status = DAC_SetAllCal(handle, result.Scale.data(), result.Offset.data()); status != 0) {
        failures.push_back(Text("Error ", status, " from DAC_SetAllCal."));
        return result;
    }
    // The same three arrays are filled again, now with the calibration in force. A failed read
    // skips the later reads, so readMin being true vouches for all three.
    DAC_OutputCounts(handle, -1, 62259);
    const bool readMax = ReadDacOutputs(handle, channelCount, maxReading);
    DAC_OutputCounts(handle, -1, 32768);
    const bool readMid = readMax && ReadDacOutputs(handle, channelCount, midReading);
    DAC_OutputCounts(handle, -1, 3276);
    const bool readMin = readMid && ReadDacOutputs(handle, channelCount, minReading);
    if (!readMin) {
        failures.push_back("too few samples in the verification");
        return result;
    }
    struct TPoint {
        const char* Name;
        double Expected;
        const std::array<double, 4>& Readings;
    };
    const std::array<TPoint, 3> points{{{"min", 3276, minReading}, {"mid", 32768, midReading}, {"max", 62259, maxReading}}};
    for (size_t i = 0; i < 4; ++i)
        for (const TPoint& point : points) {
            // The worst deviation counts passing points too. Reading 32774 at mid-scale is 6 off
            // and passes; 32775 is 7 off and fails.
            const double deviation = std::fabs(point.Readings[i] - point.Expected);
            result.WorstDeviation = std::max(result.WorstDeviation, deviation);
            if (deviation > 6.4)
                failures.push_back(Text("DAC ", i, " ", point.Name, "-scale cal fail. Expected ", point.Expected,
                                        ", got ", point.Readings[i]));
        }
    return result;
}

} // namespace KorvexSimTest
