// What the board stores about itself: submux count, model and serial number, and a submux
// scale and offset per selector pair.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace KorvexSim {

inline constexpr size_t IdentityTextCapacity = 31; // characters, without the terminating NUL
inline constexpr int32_t SubmuxSelectorCount = 8;  // each selector runs 0-7

class TSimIdentity {
public:
    explicit TSimIdentity(uint8_t submuxes) : FSubmuxes(submuxes) { }

    void SetSubmuxes(uint8_t count) { FSubmuxes = count; }
    uint8_t Submuxes() const { return FSubmuxes; }

    uint32_t SetModel(std::string_view text);
    uint32_t SetSerialNumber(std::string_view text);
    const std::string& Model() const { return FModel; }
    const std::string& SerialNumber() const { return FSerialNumber; }

    uint32_t SetSubmuxScale(int32_t selector1, int32_t selector2, float value);
    uint32_t SetSubmuxOffset(int32_t selector1, int32_t selector2, float value);
    uint32_t SubmuxScale(int32_t selector1, int32_t selector2, float& value) const;
    uint32_t SubmuxOffset(int32_t selector1, int32_t selector2, float& value) const;

private:
    using TSelectorTable = std::array<std::array<float, SubmuxSelectorCount>, SubmuxSelectorCount>;

    static TSelectorTable Filled(float value);
    static uint32_t Store(TSelectorTable& table, int32_t selector1, int32_t selector2, float value);
    static uint32_t Load(const TSelectorTable& table, int32_t selector1, int32_t selector2, float& value);

    uint8_t FSubmuxes;
    std::string FModel;
    std::string FSerialNumber;
    TSelectorTable FScales = Filled(1.0f);
    TSelectorTable FOffsets = Filled(0.0f);
};

// The two-call read of a stored text: size 0 and no buffer report the length; a buffer of at
// least that length receives the text (with a NUL when there is room). When the buffer is too
// small: status 0 and the needed length, as ScanForDevicesA does; the buffer is left alone.
uint32_t ReadStoredText(const std::string& text, int32_t size, char* buffer, int32_t* length);

} // namespace KorvexSim
