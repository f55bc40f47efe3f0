/*
 * Stands between the station and the simulated library, answering some calls with an invented
 * status and letting the rest through. Arm starts a run; from then on the overrides that go
 * through the base class rely on Around, which asks Disturb for a status and leaves in FReached
 * whether the library was really called. The reading and scan-list overrides look at FReached
 * afterwards, so it must be read before another call is made. Failures and spoiled readings are
 * filed by Tell, and CheckSent files bad outgoing values.
 */
#include "ChaosLayer.h"

#include "devicelib/KorvexCodes.h"
#include "station/RunModel.h"

#include <cmath>
#include <cstdio>

// Clears the counters and records of the previous run, so one layer can serve many runs. Seeding
// here makes the same sequence of calls draw the same random statuses. The run is kept as a
// pointer, so it must stay alive until Disarm.
void TChaosLayer::Arm(const TDisturbances& disturbances, const TRunModel* run)
{
    FDisturbances = disturbances;
    FRun = run;
    FRng.seed(disturbances.Seed);
    FCalls = 0;
    FReadings = 0;
    FCallsOf.clear();
    Told.clear();
    ToldAtConnect.clear();
    NonFiniteSent.clear();
    // A new connection's board scans channel 0 only.
    FScanFirst = 0;
    FScanLast = 0;
    FArmed = true;
}

// Leaves the counters and records in place for reading; only the disturbances stop and the run
// pointer is dropped.
void TChaosLayer::Disarm()
{
    FArmed = false;
    FRun = nullptr;
}

void TChaosLayer::Tell(const char* function, const std::string& what)
{
    const int entry = FRun ? FRun->TestingPanel() : -1;
    if (entry >= 0)
        Told[static_cast<size_t>(entry)].push_back({function, what});
    else
        ToldAtConnect.push_back({function, what});
}

// The order decides which disturbance wins: silence, then a planned answer, then a random status.
// An empty result means the library is to be called.
std::optional<uint32_t> TChaosLayer::Disturb(const char* name)
{
    if (!FArmed)
        return std::nullopt;
    // FCalls numbers calls across all functions, FCallsOf within one function: a planned answer
    // with Nth 3 hits the third call of its function, however many others came between.
    ++FCalls;
    const int nth = ++FCallsOf[name];
    // With SilentFrom 100, calls 1 to 99 go on and every later one gets 5; 0 turns this off.
    if (FDisturbances.SilentFrom > 0 && FCalls >= FDisturbances.SilentFrom)
        return 5;
    for (const TStatusAnswer& a : FDisturbances.Answers)
        if (a.Nth == nth && a.Function == name)
            return a.Status;
    // With RandomPerMille 3, the remainders 0, 1 and 2 out of 1000 disturb the call. Every case
    // below yields a nonzero status, since 0 would read as success.
    if (FDisturbances.RandomPerMille > 0 && static_cast<int>(FRng() % 1000) < FDisturbances.RandomPerMille) {
        // The same mix of statuses as the plan's answers.
        switch (FRng() % 4) {
        case 0:
            return static_cast<uint32_t>(1 + FRng() % 7);
        case 1:
            return static_cast<uint32_t>(0x80000000u | (FRng() & 0x7FFFFFFFu));
        case 2:
            return 0xFFFFFFFFu;
        default:
            return static_cast<uint32_t>(1 + FRng() % 0xFFFFFFFEu);
        }
    }
    return std::nullopt;
}

uint32_t TChaosLayer::Around(const char* name, const std::function<uint32_t()>& call)
{
    const std::optional<uint32_t> answer = Disturb(name);
    // Tests whether an answer exists, not its value: even an answered 0 would mean the library was
    // not called.
    FReached = !answer;
    const uint32_t status = answer ? *answer : call();
    // Failures the library gives by itself are told too, not only the injected ones.
    if (FArmed && status != 0)
        Tell(FToldAs ? FToldAs : name, "status " + StatusText(status));
    return status;
}

// The scan thread's calls pass untouched, and touch nothing of the run.
uint32_t TChaosLayer::ScanForDevicesA(uint32_t bufferSize, char* buffer, uint32_t* length)
{
    // The counters and the generator have no lock, so this bypasses Around to keep the second
    // thread off them.
    return Inner().ScanForDevicesA(bufferSize, buffer, length);
}

// The connection always closes; the station may still hear a disturbed status.
uint32_t TChaosLayer::Disconnect(KorvexHandle handle)
{
    // Counted and disturbed like other calls, but the status is not passed to Tell, so no panel is
    // held to it.
    const std::optional<uint32_t> answer = Disturb("Disconnect");
    const uint32_t status = Inner().Disconnect(handle);
    return answer ? *answer : status;
}

// The user-DIO release, every bit an input again (direction and levels 0xFF: no test step writes
// 0xFF otherwise), is told apart.
uint32_t TChaosLayer::Deb_SendReceiveDI(KorvexHandle handle, uint16_t command, int32_t requestLength,
                                        const uint8_t* request, uint16_t* replyCommand, int32_t* replyLength,
                                        uint8_t* reply)
{
    const bool release = command == DebugCmdUserDioConfigure && request && requestLength >= 2 && request[1] == 0xFF;
    // Disturb still sees the plain function name, so planned answers match. The excuse list in
    // ChaosMain compares this exact text, and it must be cleared after the call or later failures
    // would be told under it.
    FToldAs = release ? "Deb_SendReceiveDI (user-DIO release)" : nullptr;
    const uint32_t status
        = TDrvInterposer::Deb_SendReceiveDI(handle, command, requestLength, request, replyCommand, replyLength, reply);
    FToldAs = nullptr;
    return status;
}

uint32_t TChaosLayer::ADC_Reset(KorvexHandle handle)
{
    const uint32_t status = TDrvInterposer::ADC_Reset(handle);
    if (FReached && status == 0)
        FScanFirst = FScanLast = 0;
    return status;
}

uint32_t TChaosLayer::ADC_SetChScan(KorvexHandle handle, uint32_t first, uint32_t last)
{
    const uint32_t status = TDrvInterposer::ADC_SetChScan(handle, first, last);
    // The remembered range moves only when the library accepted the new one; otherwise
    // SpoilReadings would start or end at the wrong elements.
    if (FReached && status == 0) {
        FScanFirst = first;
        FScanLast = last;
    }
    return status;
}

// Counts a reading on every armed call, even a failed one, so callers must evaluate it first in
// their condition. With NonFiniteFrom 5, the fifth and later readings turn bad, provided the
// library was reached.
bool TChaosLayer::ReadingsTurned()
{
    if (!FArmed)
        return false;
    ++FReadings;
    return FReached && FDisturbances.NonFiniteFrom > 0 && FReadings >= FDisturbances.NonFiniteFrom;
}

void TChaosLayer::SpoilReadings(double* readings, uint32_t first, uint32_t end)
{
    for (uint32_t i = first; i < end; ++i)
        readings[i] = FDisturbances.NonFinite;
}

uint32_t TChaosLayer::ADC_ImmediateGetScanV(KorvexHandle handle, double* readings, void* reserved1, void* reserved2)
{
    const uint32_t status = TDrvInterposer::ADC_ImmediateGetScanV(handle, readings, reserved1, reserved2);
    // FScanLast is inclusive while SpoilReadings takes an exclusive end: a scan of 2 to 5 spoils
    // elements 2, 3, 4 and 5.
    if (ReadingsTurned() && status == 0 && readings) {
        // Only the elements the library itself filled.
        SpoilReadings(readings, FScanFirst, FScanLast + 1);
        Tell("ADC_ImmediateGetScanV", "non-finite readings");
    }
    return status;
}

uint32_t TChaosLayer::ADC_AcquireGetDataV(KorvexHandle handle, uint32_t* count, double* readings, uint32_t reserved1,
                                          uint32_t reserved2)
{
    // Taken before the call because the library may overwrite the count; the smaller of the two
    // later keeps the spoiling inside the caller's buffer.
    const uint32_t capacity = count ? *count : 0;
    const uint32_t status = TDrvInterposer::ADC_AcquireGetDataV(handle, count, readings, reserved1, reserved2);
    if (ReadingsTurned() && status == 0 && readings && count) {
        SpoilReadings(readings, FScanFirst, std::min(*count, capacity));
        Tell("ADC_AcquireGetDataV", "non-finite readings");
    }
    return status;
}

// Runs before the call is forwarded, so a bad value is noted even if the call is then disturbed.
// It notes one entry per call, at the first bad value, and does not alter what is sent.
void TChaosLayer::CheckSent(const char* function, std::initializer_list<double> values, const std::string& args)
{
    if (!FArmed)
        return;
    for (double v : values) {
        if (!std::isfinite(v)) {
            const int entry = FRun ? FRun->TestingPanel() : -1;
            // ChaosMain groups findings by the text before the first parenthesis, so panel and
            // function must precede it.
            NonFiniteSent.push_back((entry >= 0 ? "panel " + std::to_string(entry) : std::string("no panel")) + ": "
                                    + function + "(" + args + ")");
            return;
        }
    }
}

namespace {

// Joins the values with commas, so 1 and 0.5 give "1, 0.5"; non-finite values print as nan or inf.
std::string Numbers(std::initializer_list<double> values)
{
    std::string text;
    for (double v : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%g", text.empty() ? "" : ", ", v);
        text += number;
    }
    return text;
}

} // namespace

uint32_t TChaosLayer::ADC_SetRangeCal(KorvexHandle handle, uint32_t rangeIndex, double scale, double offset)
{
    CheckSent("ADC_SetRangeCal", {scale, offset}, std::to_string(rangeIndex) + ", " + Numbers({scale, offset}));
    return TDrvInterposer::ADC_SetRangeCal(handle, rangeIndex, scale, offset);
}

uint32_t TChaosLayer::ADC_SetRate(KorvexHandle handle, double rate)
{
    CheckSent("ADC_SetRate", {rate}, Numbers({rate}));
    return TDrvInterposer::ADC_SetRate(handle, rate);
}

uint32_t TChaosLayer::BRD_SetSubmuxScale(KorvexHandle handle, int32_t selector1, int32_t selector2, float value)
{
    CheckSent("BRD_SetSubmuxScale", {value},
              std::to_string(selector1) + ", " + std::to_string(selector2) + ", " + Numbers({value}));
    return TDrvInterposer::BRD_SetSubmuxScale(handle, selector1, selector2, value);
}

uint32_t TChaosLayer::BRD_SetSubmuxOffset(KorvexHandle handle, int32_t selector1, int32_t selector2, float value)
{
    CheckSent("BRD_SetSubmuxOffset", {value},
              std::to_string(selector1) + ", " + std::to_string(selector2) + ", " + Numbers({value}));
    return TDrvInterposer::BRD_SetSubmuxOffset(handle, selector1, selector2, value);
}

uint32_t TChaosLayer::DAC_SetChCal(KorvexHandle handle, int32_t dac, double scale, double offset)
{
    CheckSent("DAC_SetChCal", {scale, offset}, std::to_string(dac) + ", " + Numbers({scale, offset}));
    return TDrvInterposer::DAC_SetChCal(handle, dac, scale, offset);
}

uint32_t TChaosLayer::DAC_SetAllCal(KorvexHandle handle, const double* scales, const double* offsets)
{
    // Both arrays must hold four elements. With either one null the check is skipped, but the call
    // still goes on.
    if (scales && offsets) {
        CheckSent("DAC_SetAllCal",
                  {scales[0], scales[1], scales[2], scales[3], offsets[0], offsets[1], offsets[2], offsets[3]},
                  "{" + Numbers({scales[0], scales[1], scales[2], scales[3]}) + "}, {"
                      + Numbers({offsets[0], offsets[1], offsets[2], offsets[3]}) + "}");
    }
    return TDrvInterposer::DAC_SetAllCal(handle, scales, offsets);
}
