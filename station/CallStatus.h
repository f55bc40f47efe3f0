// A library call's status, checked the one way every test words it in its log.
#pragma once

#include "TestRun.h"

#include <QString>

#include <cstdint>

// True when status is 0. Otherwise the test fails with prefix, then "Error N from function."
// (N unsigned, as the board's statuses are: "Error 7 from ADC_SetRange.") and this returns false.
// The prefix places the line in its test's log, e.g. a tab or "D/A Ranges: ".
bool CallOk(TTestRun& run, uint32_t status, const char* function, const QString& prefix = QString());
