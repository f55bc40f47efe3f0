#pragma once

#include <QString>

#include <cstdint>

// Four-character text of an analog input range index (low three bits), e.g. "0-10", " ±10".
QString RangeText(uint8_t rangeIndex);
