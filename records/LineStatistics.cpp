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

namespace {

bool Judged(const QString& verdict)
{
    return verdict == OutcomeName(TOutcome::Pass) || verdict == OutcomeName(TOutcome::Fail);
}

// Each board's judged sessions in order of start (sessions that start together: as given).
std::map<QString, std::vector<const TYieldSession*>> JudgedByBoard(const std::vector<TYieldSession>& sessions)
{
    std::map<QString, std::vector<const TYieldSession*>> boards;
    for (const TYieldSession& s : sessions)
        if (Judged(s.Verdict))
            boards[s.Serial.isEmpty() ? QStringLiteral("host:") + s.Host : QStringLiteral("serial:") + s.Serial]
                .push_back(&s);
    for (auto& [id, judged] : boards)
        std::stable_sort(judged.begin(), judged.end(),
                         [](const TYieldSession* a, const TYieldSession* b) { return a->Start < b->Start; });
    return boards;
}

} // namespace

std::vector<TDayYield> DailyYield(const std::vector<TYieldSession>& sessions)
{
    std::map<QString, TDayYield> days;
    for (const TYieldSession& s : sessions)
        if (!Judged(s.Verdict)) {
            TDayYield& d = days[s.Start.left(10)];
            d.Day = s.Start.left(10);
            ++d.Unfinished;
        }
    for (const auto& [id, judged] : JudgedByBoard(sessions)) {
        const QString day = judged.front()->Start.left(10);
        TDayYield& d = days[day];
        d.Day = day;
        ++d.Boards;
        d.FirstPassed += judged.front()->Verdict == OutcomeName(TOutcome::Pass) ? 1 : 0;
        d.FinalPassed += judged.back()->Verdict == OutcomeName(TOutcome::Pass) ? 1 : 0;
    }
    std::vector<TDayYield> result;
    for (auto& [day, d] : days)
        result.push_back(d);
    return result;
}

TDayYield LineYield(const std::vector<TYieldSession>& sessions)
{
    TDayYield line;
    for (const TDayYield& d : DailyYield(sessions)) {
        line.Boards += d.Boards;
        line.FirstPassed += d.FirstPassed;
        line.FinalPassed += d.FinalPassed;
        line.Unfinished += d.Unfinished;
    }
    return line;
}

std::vector<TTestYield> TestYields(const std::vector<TYieldSession>& sessions)
{
    std::vector<TTestYield> yields;
    for (const auto& [id, judged] : JudgedByBoard(sessions)) {
        for (const TYieldSession* s : judged) {
            if (qsizetype(yields.size()) < s->Tests.size())
                yields.resize(size_t(s->Tests.size()));
            for (qsizetype i = 0; i < s->Tests.size(); ++i)
                if (yields[i].Title.isEmpty())
                    yields[i].Title = s->Tests[i].Title;
        }
        for (qsizetype i = 0; i < judged.front()->Tests.size(); ++i) {
            const QString& first = judged.front()->Tests[i].First;
            yields[i].FirstRan += first.isEmpty() ? 0 : 1;
            yields[i].FirstPassed += first == OutcomeName(TOutcome::Pass) ? 1 : 0;
        }
        for (qsizetype i = 0; i < judged.back()->Tests.size(); ++i) {
            const QString& last = judged.back()->Tests[i].Last;
            yields[i].FinalRan += last.isEmpty() ? 0 : 1;
            yields[i].FinalPassed += last == OutcomeName(TOutcome::Pass) ? 1 : 0;
        }
        for (size_t i = 0; i < yields.size(); ++i)
            yields[i].BoardsFailed += std::any_of(judged.begin(), judged.end(), [i](const TYieldSession* s) {
                return qsizetype(i) < s->Tests.size() && s->Tests[qsizetype(i)].Failed;
            });
    }
    return yields;
}

std::optional<double> Percentage(int part, int whole)
{
    if (whole <= 0)
        return std::nullopt;
    return 100.0 * part / whole;
}
