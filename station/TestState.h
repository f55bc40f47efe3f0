// A test's state. How a result label shows it is the window's business (app/StateLabel.h).
#pragma once

#include <cstdint>

enum TTestState : uint8_t { tsUntested = 0, tsTesting = 1, tsPass = 2, tsFail = 3 };
