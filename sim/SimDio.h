// Digital I/O: 16 regular lines and the user-DIO byte, with the board's pull resistors and the
// jig's loops: port A (lines 0-7) to port B (8-15) line for line, and user-DIO bits 0, 1 and 7
// to each other.
//
// A loop joins its lines only while one of them is driven. Nothing changes on a good board
// (undriven lines read the pulls either way), but the DIO Pullup test, which makes every line an
// input and expects no jig, then sees a faulty line on its own, as it would with the jig removed.
#pragma once

#include "SimFaults.h"

#include <cstdint>

namespace KorvexSim {

class TSimDio {
public:
    TSimDio(bool pullDown, const TSimFaults& faults);

    // inputs: ones at the undriven lines; levels: what the outputs drive.
    void Configure(uint32_t levels, uint32_t inputs);
    void WriteAll(uint32_t data);
    uint32_t ReadAll() const; // lines 0-15, zeros above

    void SetUserDirection(uint8_t inputs); // ones = inputs
    void SetUserLevels(uint8_t levels);
    uint8_t ReadUser() const;
    uint8_t UserDirection() const { return FUserInputs; }
    uint8_t UserLevels() const { return FUserLatch; }

private:
    bool FPullLevel; // true with pull-ups
    const TSimFaults& FFaults;
    uint16_t FInputs = 0xFFFF;
    uint16_t FLatch = 0;
    uint8_t FUserInputs = 0xFF;
    uint8_t FUserLatch = 0;
};

} // namespace KorvexSim
