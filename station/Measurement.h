// A judged figure of a test: what was measured, its value and the limits it was judged against.
// The log line that shows it stays the procedure's own; this is the same figure as data.
#pragma once

#include <QString>

#include <limits>

struct TMeasurement {
    static constexpr double NoLimit = std::numeric_limits<double>::quiet_NaN();

    QString Name; // what and where, e.g. «channel 12» or «range 2 scale»
    double Value = 0;
    QString Unit;          // «V», «counts», or empty for a pure number
    double Low = NoLimit;  // NaN: no lower limit
    double High = NoLimit; // NaN: no upper limit
    bool Pass = true;      // as the test judged it (the test's own rule, limits included)
};
