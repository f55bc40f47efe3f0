// The shape most judged figures share: a value checked against what was expected, give or take a
// tolerance. The verdict stays the caller's own: the check that writes the log line decides it, so
// the figure and the line can never disagree.
#pragma once

#include "station/Measurement.h"

#include <QString>

#include <charconv>
#include <cmath>

inline TMeasurement WindowMeasurement(const QString& name, double value, const QString& unit, double expected,
                                      double tolerance, bool pass)
{
    return TMeasurement{name, value, unit, expected - tolerance, expected + tolerance, pass};
}

// The double nearest the float's shortest decimal: a float written as its widened double would
// read «0.009999999776482582» for the 0.01 a test judges with.
inline double FloatDecimal(float value)
{
    if (!std::isfinite(value))
        return value;
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    double decimal = value;
    std::from_chars(text, end, decimal);
    return decimal;
}

// A figure judged in single precision: the value, and the limits worked out in float as the test
// works, each as the decimal of its float.
inline TMeasurement WindowMeasurement(const QString& name, float value, const QString& unit, float expected,
                                      float tolerance, bool pass)
{
    return TMeasurement{
        name, FloatDecimal(value), unit, FloatDecimal(expected - tolerance), FloatDecimal(expected + tolerance), pass};
}
