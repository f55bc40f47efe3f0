// Digital lines read against the levels a test expected, bit by bit: the same comparison as the
// test's «Expected FFFF, got 0000» line, as data.
#pragma once

#include <QString>

#include <cstdint>

struct TBitCheck {
    QString Name;          // which lines, e.g. «ports A and B» or «A to B»
    int Bits = 0;          // bits 0 to Bits - 1 (at most 32)
    uint32_t Examined = 0; // the bits the test compares; the others were read but not judged
    uint32_t Expected = 0;
    uint32_t Read = 0;

    bool Pass() const { return ((Expected ^ Read) & Examined) == 0; }
};
