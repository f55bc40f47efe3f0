#include "LineStatistics.h"

#include "station/TestOutcome.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <map>

TStatistics Statistics(const std::vector<double>& values, double low, double high)
{
    TStatistics s;
    double sum = 0;
    for (double v : values) {
        if (!qIsFinite(v))
            continue;
        s.Min = s.N == 0 ? v : std::min(s.Min, v);
        s.Max = s.N == 0 ? v : std::max(s.Max, v);
        sum += v;
        ++s.N;
    }
    if (s.N == 0) {
        s.CpkWhy = QStringLiteral("no values");
        return s;
    }
    s.Mean = sum / s.N;
    // Two passes: the squares of deviations, not of values, so a large offset loses no digits.
    double squares = 0;
    for (double v : values)
        if (qIsFinite(v))
            squares += (v - s.Mean) * (v - s.Mean);
    s.Sigma = s.N > 1 ? std::sqrt(squares / (s.N - 1)) : 0;
    const bool hasLow = qIsFinite(low);
    const bool hasHigh = qIsFinite(high);
    if (!hasLow && !hasHigh)
        s.CpkWhy = QStringLiteral("no limits");
    else if (s.N < 2)
        s.CpkWhy = QStringLiteral("n < 2");
    else if (s.Sigma == 0)
        s.CpkWhy = QStringLiteral("σ = 0");
    else {
        const double upper = hasHigh ? (high - s.Mean) / (3 * s.Sigma) : qInf();
        const double lower = hasLow ? (s.Mean - low) / (3 * s.Sigma) : qInf();
        s.Cpk = std::min(upper, lower);
    }
    return s;
}

std::vector<int> Histogram(const std::vector<double>& values, double from, double to, int bins)
{
    if (bins <= 0 || !qIsFinite(from) || !qIsFinite(to) || !(to > from))
        return {};
    std::vector<int> counts(size_t(bins), 0);
    const double width = (to - from) / bins;
    for (double v : values) {
        if (!qIsFinite(v) || v < from || v > to)
            continue;
        const int bin = std::min(bins - 1, static_cast<int>((v - from) / width));
        ++counts[size_t(bin)];
    }
    return counts;
}

std::vector<TDayYield> DailyYield(const std::vector<TYieldSession>& sessions)
{
    struct TBoard {
        QString FirstStart;
        bool FirstPassed = false;
        QString LastStart;
        bool LastPassed = false;
    };
    std::map<QString, TBoard> boards;
    std::map<QString, TDayYield> days;
    for (const TYieldSession& s : sessions) {
        const QString day = s.Start.left(10);
        if (s.Verdict != OutcomeName(TOutcome::Pass) && s.Verdict != OutcomeName(TOutcome::Fail)) {
            TDayYield& d = days[day];
            d.Day = day;
            ++d.Unfinished;
            continue;
        }
        const bool passed = s.Verdict == OutcomeName(TOutcome::Pass);
        const QString id = s.Serial.isEmpty() ? QStringLiteral("host:") + s.Host : QStringLiteral("serial:") + s.Serial;
        auto [place, added] = boards.try_emplace(id, TBoard{s.Start, passed, s.Start, passed});
        TBoard& b = place->second;
        if (!added && s.Start < b.FirstStart) {
            b.FirstStart = s.Start;
            b.FirstPassed = passed;
        }
        if (!added && s.Start >= b.LastStart) {
            b.LastStart = s.Start;
            b.LastPassed = passed;
        }
    }
    for (const auto& [id, b] : boards) {
        const QString day = b.FirstStart.left(10);
        TDayYield& d = days[day];
        d.Day = day;
        ++d.Boards;
        d.FirstPassed += b.FirstPassed ? 1 : 0;
        d.FinalPassed += b.LastPassed ? 1 : 0;
    }
    std::vector<TDayYield> result;
    for (auto& [day, d] : days)
        result.push_back(d);
    return result;
}

std::optional<double> Percentage(int part, int whole)
{
    if (whole <= 0)
        return std::nullopt;
    return 100.0 * part / whole;
}
