// The line's figures, computed once for every view of a results folder: a measurement's
// statistics and capability (Cpk), its histogram, and the boards' yield per day. QtCore only.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct TStatistics {
    int N = 0;
    double Mean = 0;
    double Sigma = 0; // sample standard deviation; 0 below two values
    double Min = 0;
    double Max = 0;
    // Unset when it cannot be computed; CpkWhy then says why, in words fit for the report.
    std::optional<double> Cpk;
    QString CpkWhy;
};

// Cpk below these: not capable (red), and not capable enough (flagged).
inline constexpr double CpkRed = 1.0;
inline constexpr double CpkFlag = 1.33;

// low, high: NaN where that side has no limit. Non-finite values are left out.
TStatistics Statistics(const std::vector<double>& values, double low, double high);

// Counts of values in `bins` equal bins spanning [from, to]; a value on `to` falls in the last bin,
// one outside the span is not counted. No bins when the span is empty or not finite.
std::vector<int> Histogram(const std::vector<double>& values, double from, double to, int bins);

// One test of a session as the yield sees it.
struct TYieldTest {
    QString Title;
    QString First;       // the outcome of its first attempt that passed or failed, else empty
    QString Last;        // its outcome when that passed or failed, else empty (not run, not applicable, cut short)
    bool Failed = false; // any attempt failed
};
// Implicitly shared: most sessions of a line hold the same tests' part, and a copy of it per session
// cost the summary of a large store most of its memory.
using TYieldTests = QList<TYieldTest>;

// One board session as the yield sees it.
struct TYieldSession {
    QString Serial; // empty while unknown
    QString Host;
    QString Start;          // ISO-8601 UTC, so its first ten characters are the day
    QString Verdict;        // PASS, FAIL, or anything else for a session that did not end with a verdict
    TYieldTests Tests = {}; // in panel order
};

// The line's yield, and each figure below, by one rule: a board is its serial, else its host. Only
// sessions with a verdict of PASS or FAIL judge it, in order of start: the first gives its
// first-pass yield, the last its final yield, both on the day of its first.
struct TDayYield {
    QString Day;         // yyyy-MM-dd; empty for the whole line
    int Boards = 0;      // boards whose first judged session was that day
    int FirstPassed = 0; // of those, the first judged session passed
    int FinalPassed = 0; // of those, the last judged session passed
    int Unfinished = 0;  // sessions that day that ended without a verdict (apart, not failures)
};

// Days in order; a day with only unfinished sessions is listed too.
std::vector<TDayYield> DailyYield(const std::vector<TYieldSession>& sessions);
// The days together.
TDayYield LineYield(const std::vector<TYieldSession>& sessions);

// Per test (in panel order), per board: the test's first judged outcome in the board's first judged
// session, and its last in the board's last; a test not run or not applicable there is left out.
struct TTestYield {
    QString Title;
    int FirstRan = 0;
    int FirstPassed = 0;
    int FinalRan = 0;
    int FinalPassed = 0;
    int BoardsFailed = 0; // boards that failed it in any judged session
};
std::vector<TTestYield> TestYields(const std::vector<TYieldSession>& sessions);

// LineYield and TestYields together, the sessions grouped by board once for both.
struct TYields {
    TDayYield Line;
    std::vector<TTestYield> Tests;
};
TYields Yields(const std::vector<TYieldSession>& sessions);

// Percentage of part in whole, or nullopt for none.
std::optional<double> Percentage(int part, int whole);
