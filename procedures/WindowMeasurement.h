// The shape most judged figures share: a value checked against what was expected, give or take a
// tolerance. The verdict stays the caller's own: the check that writes the log line decides it, so
// the figure and the line can never disagree.
#pragma once

#include "station/Measurement.h"

#include <QString>

inline TMeasurement WindowMeasurement(const QString& name, double value, const QString& unit, double expected,
                                      double tolerance, bool pass)
{
    return TMeasurement{name, value, unit, expected - tolerance, expected + tolerance, pass};
}
