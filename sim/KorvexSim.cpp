// The exported C interface of the simulated board: argument checks at the boundary, then the
// board model. Every call on a handle finds its board in the registry, holds the board's lock
// and passes the call gate (faults, latency) before it does anything.
#include "SimBoard.h"
#include "SimDebugChannel.h"
#include "SimEnv.h"
#include "SimRegistry.h"
#include "SimScan.h"
#include "SimStatus.h"

#include "devicelib/KorvexCodes.h"
#include "devicelib/KorvexDrv.h"

#include <cstring>
#include <new>

using namespace KorvexSim;

namespace {

// Upper bound on how far ConnectA reads into host. A text of 4095 characters passes; 4096 or more,
// or one with no terminator in that span, is refused.
constexpr size_t MaxHostLength = 4096;
// In bytes: a debug request of 64 is accepted, one of 65 is answered with StatusBadArgument.
constexpr int32_t MaxDebugRequest = 64;

// Runs body(board) for a live handle. No exception crosses the C boundary.
template <typename Body> uint32_t OnBoard(KorvexHandle handle, TSimFunction function, Body&& body)
{
    try {
        // This local shared_ptr keeps the board alive until the call ends, even if another
        // thread's Disconnect takes it out of the registry in the meantime.
        const std::shared_ptr<TSimBoard> board = TSimRegistry::Instance().Find(handle);
        if (!board)
            return StatusInvalidHandle;
        // Declared after board, so the lock is released before the last reference can go; the
        // other order could destroy the mutex while it is still held.
        std::lock_guard lock(board->Mutex());
        // The gate is entered with the lock held, so time spent in it also delays other calls on
        // the same board. Its status outranks argument errors: a refused call never reaches body,
        // so a null pointer goes unnoticed and the caller's buffers stay as they were.
        if (const uint32_t status = board->Gate().Enter(function); status != StatusOk)
            return status;
        return body(*board);
    } catch (...) {
        // Catches what the lookup, the gate or body throws, such as std::bad_alloc. The lock is
        // already released by then, but changes body made before the throw are not rolled back.
        return StatusInternal;
    }
}

// The same for the DAC calls, which a board without DACs does not support.
template <typename Body> uint32_t OnDacs(KorvexHandle handle, TSimFunction function, Body&& body)
{
    // The check sits inside the body given to OnBoard, so the order of answers is invalid handle,
    // gate status, StatusNotSupported, then argument errors. Capturing body by reference works
    // because OnBoard runs the lambda before it returns.
    return OnBoard(handle, function, [&body](TSimBoard& board) -> uint32_t {
        if (!board.Profile().HasDacs)
            return StatusNotSupported;
        return body(board);
    });
}

} // namespace

extern "C" {

// Takes no handle, so there is no board to lock and no gate to pass here; the wrapper only turns
// exceptions into StatusInternal.
KORVEXDRV_EXPORT uint32_t ScanForDevicesA(uint32_t bufferSize, char* buffer, uint32_t* length)
{
    try {
        return ScanForDevices(bufferSize, buffer, length);
    } catch (...) {
        return StatusInternal;
    }
}

// There is no status to return, so a null host, an overlong text, a name that does not parse and
// an exception all come back as the same null handle.
KORVEXDRV_EXPORT KorvexHandle ConnectA(const char* host, int32_t /*reserved*/)
{
    if (!host)
        return nullptr;
    try {
        const size_t length = strnlen(host, MaxHostLength);
        // strnlen returns its limit when it finds no terminator, so equality means the text is too
        // long or unterminated. It must be caught here, before a cut-off text could be parsed as
        // if it were whole.
        if (length == MaxHostLength)
            return nullptr;
        const auto config = ParseHostName(std::string_view(host, length));
        if (!config)
            return nullptr;
        // Each connection builds its own board, even for a host text already in use. The board is
        // complete before Add is called, so a constructor that throws leaves nothing registered.
        return TSimRegistry::Instance().Add(std::make_shared<TSimBoard>(*config, DefaultLatencyMs()));
    } catch (...) {
        return nullptr;
    }
}

// The connection closes whatever the board answers; the status says what it answered.
KORVEXDRV_EXPORT uint32_t Disconnect(KorvexHandle handle)
{
    try {
        // Removal comes before the gate, which is why OnBoard is not used: it would return on a
        // gate error with the handle still registered. Here the handle is dead even when the gate
        // answers with an error, and a second Disconnect gets StatusInvalidHandle.
        const std::shared_ptr<TSimBoard> board = TSimRegistry::Instance().Remove(handle);
        if (!board)
            return StatusInvalidHandle;
        // Waits for a call still running on this board. The local shared_ptr keeps the board and
        // its mutex in existence although the registry has let go.
        std::lock_guard lock(board->Mutex());
        return board->Gate().Enter(TSimFunction::Disconnect);
    } catch (...) {
        return StatusInternal;
    }
}

KORVEXDRV_EXPORT uint32_t GetDeviceFeatures(KorvexHandle handle, uint32_t size, uint8_t* features)
{
    return OnBoard(handle, TSimFunction::GetDeviceFeatures, [&](TSimBoard& board) -> uint32_t {
        if (!features)
            return StatusBadArgument;
        // size is unsigned, so this refuses only 0. A larger buffer is accepted, but just its
        // first byte is written.
        if (size < 1)
            return StatusBufferTooSmall;
        features[0] = board.Profile().FeatureByte;
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t BRD_SetNumberOfSubmuxes(KorvexHandle handle, uint8_t count)
{
    return OnBoard(handle, TSimFunction::BRD_SetNumberOfSubmuxes, [&](TSimBoard& board) -> uint32_t {
        // No count is refused at this level; the value goes to the identity as it came.
        board.Identity().SetSubmuxes(count);
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t BRD_SetModel(KorvexHandle handle, const char* text)
{
    return OnBoard(handle, TSimFunction::BRD_SetModel, [&](TSimBoard& board) -> uint32_t {
        if (!text)
            return StatusBadArgument;
        // Reading one character past the capacity bounds the read yet still lets SetModel see that
        // a text is too long: a 200-character model arrives cut to IdentityTextCapacity + 1 and is
        // refused, not stored shortened.
        const size_t length = strnlen(text, IdentityTextCapacity + 1);
        return board.Identity().SetModel(std::string_view(text, length));
    });
}

KORVEXDRV_EXPORT uint32_t BRD_SetSerialNumber(KorvexHandle handle, const char* text)
{
    return OnBoard(handle, TSimFunction::BRD_SetSerialNumber, [&](TSimBoard& board) -> uint32_t {
        if (!text)
            return StatusBadArgument;
        // Same bound as in BRD_SetModel: the extra character is what marks an overlong text.
        const size_t length = strnlen(text, IdentityTextCapacity + 1);
        return board.Identity().SetSerialNumber(std::string_view(text, length));
    });
}

KORVEXDRV_EXPORT uint32_t BRD_GetModel(KorvexHandle handle, int32_t size, char* buffer, int32_t* length)
{
    return OnBoard(handle, TSimFunction::BRD_GetModel, [&](TSimBoard& board) -> uint32_t {
        // size, buffer and length go on unchecked to ReadStoredText, which BRD_GetSerialNumber
        // uses too, so both texts are returned under the same rules.
        return ReadStoredText(board.Identity().Model(), size, buffer, length);
    });
}

KORVEXDRV_EXPORT uint32_t BRD_GetSerialNumber(KorvexHandle handle, int32_t size, char* buffer, int32_t* length)
{
    return OnBoard(handle, TSimFunction::BRD_GetSerialNumber, [&](TSimBoard& board) -> uint32_t {
        return ReadStoredText(board.Identity().SerialNumber(), size, buffer, length);
    });
}

KORVEXDRV_EXPORT uint32_t BRD_GetNumberOfSubmuxes(KorvexHandle handle, uint8_t* count)
{
    return OnBoard(handle, TSimFunction::BRD_GetNumberOfSubmuxes, [&](TSimBoard& board) -> uint32_t {
        if (!count)
            return StatusBadArgument;
        *count = board.Identity().Submuxes();
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t BRD_SetSubmuxScale(KorvexHandle handle, int32_t selector1, int32_t selector2, float value)
{
    // Selectors and value are not checked here; the identity's status is returned unchanged.
    return OnBoard(handle, TSimFunction::BRD_SetSubmuxScale,
                   [&](TSimBoard& board) { return board.Identity().SetSubmuxScale(selector1, selector2, value); });
}

KORVEXDRV_EXPORT uint32_t BRD_SetSubmuxOffset(KorvexHandle handle, int32_t selector1, int32_t selector2, float value)
{
    return OnBoard(handle, TSimFunction::BRD_SetSubmuxOffset,
                   [&](TSimBoard& board) { return board.Identity().SetSubmuxOffset(selector1, selector2, value); });
}

KORVEXDRV_EXPORT uint32_t BRD_GetSubmuxScale(KorvexHandle handle, int32_t selector1, int32_t selector2, float* value)
{
    return OnBoard(handle, TSimFunction::BRD_GetSubmuxScale, [&](TSimBoard& board) -> uint32_t {
        // Must come before the call below, which dereferences value. The selectors are judged
        // later, by the identity.
        if (!value)
            return StatusBadArgument;
        return board.Identity().SubmuxScale(selector1, selector2, *value);
    });
}

KORVEXDRV_EXPORT uint32_t BRD_GetSubmuxOffset(KorvexHandle handle, int32_t selector1, int32_t selector2, float* value)
{
    return OnBoard(handle, TSimFunction::BRD_GetSubmuxOffset, [&](TSimBoard& board) -> uint32_t {
        if (!value)
            return StatusBadArgument;
        // A selector out of range, such as 8 for selector1, is answered by the identity with
        // StatusBadArgument.
        return board.Identity().SubmuxOffset(selector1, selector2, *value);
    });
}

// The DIO words are 4 bytes; size must say so.
KORVEXDRV_EXPORT uint32_t DIO_Configure(KorvexHandle handle, int32_t* size, uint32_t* word1, uint32_t* word2)
{
    return OnBoard(handle, TSimFunction::DIO_Configure, [&](TSimBoard& board) -> uint32_t {
        // The null checks must stand before *size is read; || stops at the first that holds. A
        // size of 2 is refused, and size itself is never written.
        if (!size || !word1 || !word2 || *size != DioWordSize)
            return StatusBadArgument;
        board.Dio().Configure(*word1, *word2);
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t DIO_WriteAll(KorvexHandle handle, int32_t* size, uint32_t* data)
{
    return OnBoard(handle, TSimFunction::DIO_WriteAll, [&](TSimBoard& board) -> uint32_t {
        // Same size rule as DIO_Configure; a refused call leaves the outputs as they were.
        if (!size || !data || *size != DioWordSize)
            return StatusBadArgument;
        board.Dio().WriteAll(*data);
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t DIO_ReadAll(KorvexHandle handle, int32_t* size, uint32_t* data)
{
    return OnBoard(handle, TSimFunction::DIO_ReadAll, [&](TSimBoard& board) -> uint32_t {
        // On refusal *data keeps its old value, so the caller must look at the status before using
        // the word.
        if (!size || !data || *size != DioWordSize)
            return StatusBadArgument;
        *data = board.Dio().ReadAll();
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t Deb_SendReceiveDI(KorvexHandle handle, uint16_t command, int32_t requestLength,
                                            const uint8_t* request, uint16_t* replyCommand, int32_t* replyLength,
                                            uint8_t* reply)
{
    return OnBoard(handle, TSimFunction::Deb_SendReceiveDI, [&](TSimBoard& board) -> uint32_t {
        // A null request is allowed only with length 0. Excluding negative lengths here is what
        // makes the later cast to size_t valid.
        if (!replyCommand || !replyLength || !reply || requestLength < 0 || requestLength > MaxDebugRequest
            || (requestLength > 0 && !request))
            return StatusBadArgument;
        // replyLength is the room in reply on entry and the length needed on return. A buffer too
        // small gets that length back before the command runs, so the caller can retry without its
        // having taken effect twice.
        if (*replyLength < DebugReplyLength) {
            *replyLength = DebugReplyLength;
            return StatusBufferTooSmall;
        }
        // The command answers into a local array, so a failed one leaves reply, replyCommand and
        // replyLength untouched, and request and reply may be the same buffer.
        std::array<uint8_t, DebugReplyLength> answer{};
        // A null request gets this far only with length 0 and becomes an empty span.
        const std::span<const uint8_t> bytes(request, request ? static_cast<size_t>(requestLength) : 0u);
        if (const uint32_t status = DebugCommand(board.Dio(), command, bytes, answer); status != StatusOk)
            return status;
        // Copies exactly DebugReplyLength bytes, however much room the caller announced;
        // *replyLength is then lowered to that figure.
        std::memcpy(reply, answer.data(), answer.size());
        *replyCommand = command;
        *replyLength = DebugReplyLength;
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t ADC_Reset(KorvexHandle handle)
{
    return OnBoard(handle, TSimFunction::ADC_Reset, [&](TSimBoard& board) -> uint32_t {
        board.Adc().Reset();
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t ADC_SetRange(KorvexHandle handle, int32_t channel, uint32_t range)
{
    // Goes through the board itself, not Adc() as the other ADC settings do; keep it on that path.
    return OnBoard(handle, TSimFunction::ADC_SetRange,
                   [&](TSimBoard& board) { return board.AdcSetRange(channel, range); });
}

KORVEXDRV_EXPORT uint32_t ADC_SetRangeCal(KorvexHandle handle, uint32_t rangeIndex, double scale, double offset)
{
    // The index and numbers are judged by the converter model: slot 8 or a NaN scale gives
    // StatusBadArgument.
    return OnBoard(handle, TSimFunction::ADC_SetRangeCal,
                   [&](TSimBoard& board) { return board.Adc().SetRangeCal(rangeIndex, scale, offset); });
}

KORVEXDRV_EXPORT uint32_t ADC_SetCalMode(KorvexHandle handle, uint32_t mode)
{
    return OnBoard(handle, TSimFunction::ADC_SetCalMode,
                   [&](TSimBoard& board) { return board.Adc().SetCalMode(mode); });
}

KORVEXDRV_EXPORT uint32_t ADC_SetDifferential(KorvexHandle handle, int32_t channel, int32_t differential)
{
    return OnBoard(handle, TSimFunction::ADC_SetDifferential,
                   [&](TSimBoard& board) { return board.Adc().SetDifferential(channel, differential); });
}

KORVEXDRV_EXPORT uint32_t ADC_SetChScan(KorvexHandle handle, uint32_t first, uint32_t last)
{
    // Both ends belong to the scan: on a 16-channel board last may be 15 but not 16, and first 5
    // with last 4 is refused.
    return OnBoard(handle, TSimFunction::ADC_SetChScan,
                   [&](TSimBoard& board) { return board.Adc().SetChScan(first, last); });
}

KORVEXDRV_EXPORT uint32_t ADC_SetOversample(KorvexHandle handle, uint32_t oversample)
{
    return OnBoard(handle, TSimFunction::ADC_SetOversample,
                   [&](TSimBoard& board) { return board.Adc().SetOversample(oversample); });
}

// The reading buffer must reach the last scanned channel; the station's holds every channel.
KORVEXDRV_EXPORT uint32_t ADC_ImmediateGetScanV(KorvexHandle handle, double* readings, void* /*reserved1*/,
                                                void* /*reserved2*/)
{
    return OnBoard(handle, TSimFunction::ADC_ImmediateGetScanV, [&](TSimBoard& board) -> uint32_t {
        if (!readings)
            return StatusBadArgument;
        // No length comes with the pointer, so a buffer that is too short cannot be detected here.
        board.Adc().ScanVolts(readings);
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t ADC_ImmediateGetScanRaw(KorvexHandle handle, uint32_t* entries)
{
    return OnBoard(handle, TSimFunction::ADC_ImmediateGetScanRaw, [&](TSimBoard& board) -> uint32_t {
        if (!entries)
            return StatusBadArgument;
        // As with the volts, the caller must size entries for the scan in force; only null can be
        // refused.
        board.Adc().ScanRaw(entries);
        return StatusOk;
    });
}

KORVEXDRV_EXPORT uint32_t ADC_SetRate(KorvexHandle handle, double rate)
{
    return OnBoard(handle, TSimFunction::ADC_SetRate, [&](TSimBoard& board) { return board.Adc().SetRate(rate); });
}

KORVEXDRV_EXPORT uint32_t ADC_AcquireBegin(KorvexHandle handle, uint32_t mode)
{
    // Has to succeed before ADC_AcquireGetDataV, which otherwise answers StatusNotAcquiring.
    return OnBoard(handle, TSimFunction::ADC_AcquireBegin,
                   [&](TSimBoard& board) { return board.Adc().AcquireBegin(mode); });
}

KORVEXDRV_EXPORT uint32_t ADC_AcquireGetDataV(KorvexHandle handle, uint32_t* count, double* readings,
                                              uint32_t /*reserved1*/, uint32_t /*reserved2*/)
{
    return OnBoard(handle, TSimFunction::ADC_AcquireGetDataV, [&](TSimBoard& board) -> uint32_t {
        // Checked before the acquisition state, so a null pointer gives StatusBadArgument even
        // when nothing has been begun.
        if (!count || !readings)
            return StatusBadArgument;
        return board.Adc().AcquireGetData(*count, readings);
    });
}

KORVEXDRV_EXPORT uint32_t DAC_RecordRange(KorvexHandle handle, int32_t dac, uint32_t rangeCode)
{
    return OnDacs(handle, TSimFunction::DAC_RecordRange,
                  [&](TSimBoard& board) { return board.Dac().RecordRange(dac, rangeCode); });
}

// Outputs are always enabled on the simulated board.
KORVEXDRV_EXPORT uint32_t DAC_Enable(KorvexHandle handle)
{
    // Changes nothing, but still runs through OnDacs, so bad handles, gate errors and boards
    // without DACs are reported as for the other DAC calls.
    return OnDacs(handle, TSimFunction::DAC_Enable, [](TSimBoard&) -> uint32_t { return StatusOk; });
}

KORVEXDRV_EXPORT uint32_t DAC_OutputNCounts(KorvexHandle handle, uint32_t count, const uint16_t* counts)
{
    return OnDacs(handle, TSimFunction::DAC_OutputNCounts, [&](TSimBoard& board) -> uint32_t {
        // Null is refused even when count is 0.
        if (!counts)
            return StatusBadArgument;
        // counts must hold at least count values, which cannot be checked here; a count of 5 is
        // refused on a board with four DACs.
        return board.DacOutputNCounts(count, counts);
    });
}

KORVEXDRV_EXPORT uint32_t DAC_GetRange(KorvexHandle handle, int32_t dac, uint32_t* rangeCode, uint32_t /*reserved1*/,
                                       uint32_t /*reserved2*/)
{
    return OnDacs(handle, TSimFunction::DAC_GetRange, [&](TSimBoard& board) -> uint32_t {
        if (!rangeCode)
            return StatusBadArgument;
        // Reads one DAC at a time: -1 is answered with StatusBadArgument.
        return board.Dac().GetRange(dac, *rangeCode);
    });
}

KORVEXDRV_EXPORT uint32_t DAC_OutputCounts(KorvexHandle handle, int32_t dac, uint16_t count)
{
    // Like DAC_OutputNCounts, this goes through the board and not straight to Dac().
    return OnDacs(handle, TSimFunction::DAC_OutputCounts,
                  [&](TSimBoard& board) { return board.DacOutputCounts(dac, count); });
}

KORVEXDRV_EXPORT uint32_t DAC_SetChCal(KorvexHandle handle, int32_t dac, double scale, double offset)
{
    return OnDacs(handle, TSimFunction::DAC_SetChCal,
                  [&](TSimBoard& board) { return board.Dac().SetChCal(dac, scale, offset); });
}

KORVEXDRV_EXPORT uint32_t DAC_SetAllCal(KorvexHandle handle, const double* scales, const double* offsets)
{
    return OnDacs(handle, TSimFunction::DAC_SetAllCal, [&](TSimBoard& board) -> uint32_t {
        // Both arrays are required, and neither carries a length, so the caller must supply a
        // value for each DAC.
        if (!scales || !offsets)
            return StatusBadArgument;
        return board.Dac().SetAllCal(scales, offsets);
    });
}

} // extern "C"
