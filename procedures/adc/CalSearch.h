// The search of A/D Calibrate: a secant search for the setting at which a measured error is zero,
// with two probes per pass, over trial points kept sorted by the size of their error.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

// One trial of the search: the setting written into the board and the error measured with it.
struct TCalPoint {
    double Setting = 0.0;
    double Error = 0.0; // volts: the measured value minus the target
};

void SwapCalPoints(TCalPoint& a, TCalPoint& b);
// Ascending by the size of the error; points with equal sizes keep their order.
void SortCalPoints(std::span<TCalPoint> points);

// What the search needs of the running test.
class TCalMeasurer {
public:
    virtual ~TCalMeasurer() = default;
    // Writes the trial value and measures the error that results (kind 0: scale, 1: offset).
    virtual double MeasureCalError(int kind, double value) = 0;
    // Set once a read failed; the search then returns at once.
    virtual bool Failed() const = 0;
    // Called at the start of every pass (the window repaints); false stops the search.
    virtual bool BeginPass() = 0;
};

enum class TCalSearchEnd {
    Found,      // Setting holds the result
    ReadFailed, // the measurer's failed flag was set
    Stalled,    // two points read the same error, or an error or setting is not a finite number
    NoRoot,     // the search ended where even its best point is far from zero error
    PassLimit,  // no result within the passes allowed
    Stopped,    // BeginPass said stop
};

struct TCalSearchResult {
    TCalSearchEnd End = TCalSearchEnd::Found;
    double Setting = std::numeric_limits<double>::quiet_NaN(); // NaN unless found
    int Passes = 0;
};

// Passes one search may take; a good board settles in a handful.
inline constexpr int CalSearchPassLimit = 50;
// The search may end on a new point that is worse than the two it came from. That is a result
// only next to a zero: when the better of the two is further off than this (volts), the errors
// are not a function the secant can follow (a source that reads only noise) and nothing is found.
inline constexpr double CalSearchEndTolerance = 0.001;

// Searches from the settings a and b. No non-finite value is ever handed to the measurer.
TCalSearchResult SearchCalSetting(TCalMeasurer& measurer, int kind, double a, double b,
                                  int passLimit = CalSearchPassLimit);
