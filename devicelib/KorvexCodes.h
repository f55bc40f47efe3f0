// The board's codes as the KorvexDrv interface speaks them: range indexes and range codes,
// calibration modes, raw scan entries, the feature byte and the debug channel's commands.
// One home for them: the station, the simulated board and the test doubles all use these.
// Plain C++ with no Qt, so the simulator can include it.
#pragma once

#include <array>
#include <cstdint>

// ---- Range indexes (ADC_SetRange with 0-7, ADC_SetRangeCal) ----
// Bit 0 set: bipolar. Full scale 1 V, times 2 when bit 1 is clear, times 5 when bit 2 is clear.
inline constexpr uint32_t RangeIndexCount = 8;
inline constexpr uint32_t RangeIndexBipolarBit = 0x1;
inline constexpr uint32_t RangeIndexNoDoubleBit = 0x2;
inline constexpr uint32_t RangeIndexNoQuintupleBit = 0x4;

constexpr bool RangeIndexBipolar(uint32_t index)
{
    return (index & RangeIndexBipolarBit) != 0;
}
constexpr double RangeIndexFullScale(uint32_t index)
{
    return 1.0 * ((index & RangeIndexNoDoubleBit) ? 1.0 : 2.0) * ((index & RangeIndexNoQuintupleBit) ? 1.0 : 5.0);
}

// ---- Range codes (ADC_SetRange, DAC_RecordRange, DAC_GetRange) ----
// Four tag bytes, least significant first ('U' unipolar, 'B' 0xE1 bipolar). Compared as whole
// values, never parsed.
inline constexpr uint32_t RangeUni1V = 0x31303055;  // "U001", 0 to 1 V
inline constexpr uint32_t RangeUni5V = 0x35303055;  // "U005", 0 to 5 V
inline constexpr uint32_t RangeUni10V = 0x30313055; // "U010", 0 to 10 V
inline constexpr uint32_t RangeBip1V = 0x3130E142;  // ±1 V
inline constexpr uint32_t RangeBip5V = 0x3530E142;  // ±5 V
inline constexpr uint32_t RangeBip10V = 0x3031E142; // ±10 V

struct TRangeCode {
    uint32_t Code;
    bool Bipolar;
};

// Every range code the station knows, inputs and outputs alike.
inline constexpr std::array<TRangeCode, 15> KnownRangeCodes = {{
    {RangeUni1V, false},
    {0x32303055, false}, // "U002"
    {RangeUni5V, false},
    {RangeUni10V, false},
    {RangeBip1V, true},
    {0x3230E142, true},
    {RangeBip5V, true},
    {RangeBip10V, true},
    {0x3231E142, true},
    {0x3331E142, true},
    {0x3032E142, true},
    {0x3432E142, true},
    {0x3835E142, true},
    {0xBC31E142, true},
    {0xBD32E142, true},
}};

// The entry of a known code, or null.
constexpr const TRangeCode* FindRangeCode(uint32_t code)
{
    for (const TRangeCode& entry : KnownRangeCodes)
        if (entry.Code == code)
            return &entry;
    return nullptr;
}
constexpr bool IsKnownRangeCode(uint32_t code)
{
    return FindRangeCode(code) != nullptr;
}

// ---- Calibration modes (ADC_SetCalMode): what the converter reads ----
enum TCalMode : uint32_t {
    CalModeOff = 0,       // the input leads
    CalModeUniGround = 1, // internal ground, unipolar
    CalModeUniRef = 3,    // internal reference, unipolar
    CalModeBipGround = 5, // internal ground, bipolar
    CalModeBipRef = 7,    // internal reference, bipolar
};

// ---- Raw scan entries (ADC_ImmediateGetScanRaw) ----
// An entry with bit 31 set is not a valid conversion; the count is in the low 16 bits.
inline constexpr uint32_t RawEntryInvalid = 0x80000000u;
inline constexpr uint32_t RawEntryCountMask = 0xFFFFu;

// ---- Sizes ----
inline constexpr int32_t MaxChannelCount = 128; // the largest board's analog inputs
inline constexpr int32_t DacCount = 4;

// ---- Feature byte (GetDeviceFeatures, one byte) ----
inline constexpr uint8_t FeatureNoDacs = 0x04; // bit 2 set: the board has no DACs
inline constexpr unsigned FeatureChannelShift = 4;
inline constexpr uint8_t FeatureChannelMask = 0x03; // bits 4-5 after the shift
enum TFeatureChannels : uint8_t {
    FeatureChannels64 = 0,
    FeatureChannels128Mux32 = 1, // 128 inputs on 32-channel submux boards
    FeatureChannelsUnknown = 2,  // no channel count known for this code
    FeatureChannels16 = 3,
};

constexpr TFeatureChannels FeatureChannelCode(uint8_t features)
{
    return static_cast<TFeatureChannels>((features >> FeatureChannelShift) & FeatureChannelMask);
}
constexpr bool FeatureHasDacs(uint8_t features)
{
    return (features & FeatureNoDacs) == 0;
}
constexpr uint8_t MakeFeatureByte(TFeatureChannels channels, bool hasDacs)
{
    return static_cast<uint8_t>((channels << FeatureChannelShift) | (hasDacs ? 0 : FeatureNoDacs));
}

// ---- Digital I/O words (DIO_Configure, DIO_WriteAll, DIO_ReadAll) ----
// Bit k stands for DIO line k: port A is lines 0-7, port B lines 8-15; DIO_ReadAll fills lines
// 0-15 and zeros above. Every call passes the word size by address. DIO_Configure(size, levels,
// undriven): the levels the outputs start at, and ones at the lines left undriven (inputs).
inline constexpr int32_t DioWordSize = 4;
inline constexpr uint32_t DioPortA = 0x00FF;
inline constexpr uint32_t DioPortB = 0xFF00;
inline constexpr uint32_t DioAllLevelsHigh = 0xFFFFF;
inline constexpr uint32_t DioAllLinesUndriven = 0x7FFFF;

// ---- Debug command channel (Deb_SendReceiveDI) to the user-DIO byte ----
// 0x0105 "H" d 0 0 0: user-DIO direction (ones = inputs); 0x0105 "L" v 0 0 0: output levels;
// both replies echo the request. 0x0101 "L": read; the reply is 0x4C, the user-DIO value, and
// three bytes more.
inline constexpr uint16_t DebugCmdUserDioConfigure = 0x0105;
inline constexpr uint16_t DebugCmdUserDioRead = 0x0101;
inline constexpr uint8_t DebugUserDioDirection = 0x48; // 'H'
inline constexpr uint8_t DebugUserDioLevels = 0x4C;    // 'L'
inline constexpr int32_t DebugReplyLength = 5;
