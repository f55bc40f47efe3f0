/*
 * Holds the board's texts and submux tables in memory and answers each access with a status. Both
 * texts are stored through StoreText, and both tables go through Store and Load, so they share the
 * same limits. A refused write leaves the earlier contents in place.
 */
#include "SimIdentity.h"

#include "SimStatus.h"

#include <cmath>
#include <cstring>

namespace KorvexSim {

namespace {

bool ValidSelectors(int32_t selector1, int32_t selector2)
{
    return selector1 >= 0 && selector1 < SubmuxSelectorCount && selector2 >= 0 && selector2 < SubmuxSelectorCount;
}

uint32_t StoreText(std::string& field, std::string_view text)
{
    // 31 characters fit and 32 are refused; a long text is never cut short.
    if (text.size() > IdentityTextCapacity)
        return StatusBufferTooSmall;
    field.assign(text);
    return StatusOk;
}

} // namespace

uint32_t TSimIdentity::SetModel(std::string_view text)
{
    return StoreText(FModel, text);
}

uint32_t TSimIdentity::SetSerialNumber(std::string_view text)
{
    return StoreText(FSerialNumber, text);
}

TSimIdentity::TSelectorTable TSimIdentity::Filled(float value)
{
    TSelectorTable table;
    for (auto& row : table)
        row.fill(value);
    return table;
}

uint32_t TSimIdentity::Store(TSelectorTable& table, int32_t selector1, int32_t selector2, float value)
{
    // NaN and infinity are refused too, so Load can only give back finite values.
    if (!ValidSelectors(selector1, selector2) || !std::isfinite(value))
        return StatusBadArgument;
    table[static_cast<size_t>(selector1)][static_cast<size_t>(selector2)] = value;
    return StatusOk;
}

uint32_t TSimIdentity::Load(const TSelectorTable& table, int32_t selector1, int32_t selector2, float& value)
{
    // On a refusal value is left untouched, so the caller must look at the status first.
    if (!ValidSelectors(selector1, selector2))
        return StatusBadArgument;
    value = table[static_cast<size_t>(selector1)][static_cast<size_t>(selector2)];
    return StatusOk;
}

uint32_t TSimIdentity::SetSubmuxScale(int32_t selector1, int32_t selector2, float value)
{
    return Store(FScales, selector1, selector2, value);
}

uint32_t TSimIdentity::SetSubmuxOffset(int32_t selector1, int32_t selector2, float value)
{
    return Store(FOffsets, selector1, selector2, value);
}

uint32_t TSimIdentity::SubmuxScale(int32_t selector1, int32_t selector2, float& value) const
{
    return Load(FScales, selector1, selector2, value);
}

uint32_t TSimIdentity::SubmuxOffset(int32_t selector1, int32_t selector2, float& value) const
{
    return Load(FOffsets, selector1, selector2, value);
}

uint32_t ReadStoredText(const std::string& text, int32_t size, char* buffer, int32_t* length)
{
    // A null buffer is accepted only with size 0, the length query.
    if (!length || size < 0 || (size > 0 && !buffer))
        return StatusBadArgument;
    const auto needed = static_cast<int32_t>(text.size());
    *length = needed;
    // Length is already set, so the caller can tell this from a completed copy by comparing it
    // with size.
    if (needed > size)
        return StatusOk;
    if (needed > 0)
        std::memcpy(buffer, text.data(), text.size());
    // A buffer of exactly the text's length gets no NUL, so callers must go by length.
    if (needed < size)
        buffer[needed] = '\0';
    return StatusOk;
}

} // namespace KorvexSim
