/*
 * Reduces a measurement's values to statistics, Cpk and histogram counts, and board sessions to
 * yield figures. The yield path starts in JudgedByBoard, which sorts pointers to the PASS and FAIL
 * sessions so that each board's lie side by side; EachBoard then hands those runs to DailyYieldOf
 * and TestYieldsOf. LineYieldOf adds up the days, and Yields sorts once and uses the same list for
 * both results. The pointers refer into the caller's vector, which must stay unchanged until the
 * figures are made.
 */
#include "LineStatistics.h"

#include "station/TestOutcome.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>

TStatistics Statistics(const std::vector<double>& values, double low, double high)
{
    TStatistics s;
    double sum = 0;
    for (double v : values) {
        // N counts finite values only, so the divisions below match what was summed: {1, NaN, 3}
        // gives N = 2 and a mean of 2.
        if (!qIsFinite(v))
            continue;
        s.Min = s.N == 0 ? v : std::min(s.Min, v);
        s.Max = s.N == 0 ? v : std::max(s.Max, v);
        sum += v;
        ++s.N;
    }
    // Leaves before the division by N; the figures keep their zeros.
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
    // The order decides which reason is reported: a single value also has a Sigma of 0, but is
    // told as n < 2.
    if (!hasLow && !hasHigh)
        s.CpkWhy = QStringLiteral("no limits");
    else if (s.N < 2)
        s.CpkWhy = QStringLiteral("n < 2");
    else if (s.Sigma == 0)
        s.CpkWhy = QStringLiteral("σ = 0");
    else {
        // A side without a limit counts as infinity, so min takes the other; at least one is
        // finite here. For 1 to 5 with limits 0 and 9, the mean is 3 and 3σ is 4.743: upper is
        // 1.265, lower 0.632, and Cpk 0.632. A mean outside a limit makes Cpk negative.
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
        // A value on `to` would get index `bins`, one past the end, so it is pulled back. With 4
        // bins over 0 to 10, 2.5 goes to bin 1, and 10 gives 4 and lands in bin 3.
        const int bin = std::min(bins - 1, static_cast<int>((v - from) / width));
        ++counts[size_t(bin)];
    }
    return counts;
}

namespace {

// Views, not OutcomeName's strings: a string made for each of millions of comparisons cost more
// than the comparisons.
constexpr QStringView PassName = OutcomeNames[size_t(TOutcome::Pass)];
constexpr QStringView FailName = OutcomeNames[size_t(TOutcome::Fail)];

bool Judged(const QString& verdict)
{
    return verdict == PassName || verdict == FailName;
}

// The board a session judges: its serial, else its host; boards known by host come first.
bool BySerial(const TYieldSession* s)
{
    return !s->Serial.isEmpty();
}

const QString& BoardId(const TYieldSession* s)
{
    return BySerial(s) ? s->Serial : s->Host;
}

bool SameBoard(const TYieldSession* a, const TYieldSession* b)
{
    return BySerial(a) == BySerial(b) && BoardId(a) == BoardId(b);
}

// The judged sessions board by board (boards known by host, then by serial, each in the order of
// its name), each board's in order of start (sessions that start together: as given). One sort of
// pointers: a map with a node, a key and a list per board made most of a large summary's cost.
std::vector<const TYieldSession*> JudgedByBoard(const std::vector<TYieldSession>& sessions)
{
    std::vector<const TYieldSession*> judged;
    judged.reserve(sessions.size());
    for (const TYieldSession& s : sessions)
        if (Judged(s.Verdict))
            judged.push_back(&s);
    // Sessions that SameBoard calls equal must end up adjacent, because EachBoard compares
    // neighbours only; a change to one needs the same change to the other.
    std::stable_sort(judged.begin(), judged.end(), [](const TYieldSession* a, const TYieldSession* b) {
        if (BySerial(a) != BySerial(b))
            return !BySerial(a);
        if (const int board = BoardId(a).compare(BoardId(b)); board != 0)
            return board < 0;
        return a->Start < b->Start;
    });
    return judged;
}

// Each board's sessions of JudgedByBoard's list, in its order: visit(first, last).
template <typename TVisit> void EachBoard(const std::vector<const TYieldSession*>& judged, const TVisit& visit)
{
    for (auto from = judged.begin(); from != judged.end();) {
        // The search starts after `from`, so a run holds at least one session and visitors may
        // read both *from and *(to - 1).
        auto to = std::find_if_not(from + 1, judged.end(), [&](const TYieldSession* s) { return SameBoard(*from, s); });
        visit(from, to);
        from = to;
    }
}

// The day's entry; its key made only for a day not seen before.
TDayYield& Day(std::map<QString, TDayYield, std::less<>>& days, const QString& start)
{
    // The transparent std::less<> lets find compare this view with the QString keys directly.
    const QStringView day = QStringView(start).left(10);
    auto found = days.find(day);
    if (found == days.end()) {
        found = days.emplace(day.toString(), TDayYield{}).first;
        found->second.Day = found->first;
    }
    return found->second;
}

std::vector<TDayYield> DailyYieldOf(const std::vector<TYieldSession>& sessions,
                                    const std::vector<const TYieldSession*>& judged)
{
    std::map<QString, TDayYield, std::less<>> days;
    // An unfinished session counts on its own start day, whatever day its board is counted on.
    for (const TYieldSession& s : sessions)
        if (!Judged(s.Verdict))
            ++Day(days, s.Start).Unfinished;
    EachBoard(judged, [&](auto from, auto to) {
        // The final result also goes to the day of the first session: a board that fails on 1
        // March and passes on 2 March adds to FinalPassed of 1 March.
        TDayYield& d = Day(days, (*from)->Start);
        ++d.Boards;
        d.FirstPassed += (*from)->Verdict == PassName ? 1 : 0;
        d.FinalPassed += (*(to - 1))->Verdict == PassName ? 1 : 0;
    });
    std::vector<TDayYield> result;
    for (auto& [day, d] : days)
        result.push_back(d);
    return result;
}

// Plain sums are right because a board is counted on one day only. Day stays empty.
TDayYield LineYieldOf(const std::vector<TDayYield>& days)
{
    TDayYield line;
    for (const TDayYield& d : days) {
        line.Boards += d.Boards;
        line.FirstPassed += d.FirstPassed;
        line.FinalPassed += d.FinalPassed;
        line.Unfinished += d.Unfinished;
    }
    return line;
}

std::vector<TTestYield> TestYieldsOf(const std::vector<const TYieldSession*>& judged)
{
    std::vector<TTestYield> yields;
    EachBoard(judged, [&](auto from, auto to) {
        const std::span<const TYieldSession* const> board(from, to);
        for (const TYieldSession* s : board) {
            // Tests are matched by position, not title. The list grows to the longest session
            // before the loops below index it, and the first title that isn't empty stays.
            if (qsizetype(yields.size()) < s->Tests.size())
                yields.resize(size_t(s->Tests.size()));
            for (qsizetype i = 0; i < s->Tests.size(); ++i)
                if (yields[i].Title.isEmpty())
                    yields[i].Title = s->Tests[i].Title;
        }
        for (qsizetype i = 0; i < board.front()->Tests.size(); ++i) {
            const QString& first = board.front()->Tests[i].First;
            yields[i].FirstRan += first.isEmpty() ? 0 : 1;
            yields[i].FirstPassed += first == PassName ? 1 : 0;
        }
        for (qsizetype i = 0; i < board.back()->Tests.size(); ++i) {
            const QString& last = board.back()->Tests[i].Last;
            yields[i].FinalRan += last.isEmpty() ? 0 : 1;
            yields[i].FinalPassed += last == PassName ? 1 : 0;
        }
        // any_of adds at most 1 per board, however many sessions failed; the size check covers
        // sessions with fewer tests than the longest.
        for (size_t i = 0; i < yields.size(); ++i)
            yields[i].BoardsFailed += std::any_of(board.begin(), board.end(), [i](const TYieldSession* s) {
                return qsizetype(i) < s->Tests.size() && s->Tests[qsizetype(i)].Failed;
            });
    });
    return yields;
}

} // namespace

std::vector<TDayYield> DailyYield(const std::vector<TYieldSession>& sessions)
{
    return DailyYieldOf(sessions, JudgedByBoard(sessions));
}

TDayYield LineYield(const std::vector<TYieldSession>& sessions)
{
    return LineYieldOf(DailyYield(sessions));
}

std::vector<TTestYield> TestYields(const std::vector<TYieldSession>& sessions)
{
    return TestYieldsOf(JudgedByBoard(sessions));
}

TYields Yields(const std::vector<TYieldSession>& sessions)
{
    const std::vector<const TYieldSession*> judged = JudgedByBoard(sessions);
    return {LineYieldOf(DailyYieldOf(sessions, judged)), TestYieldsOf(judged)};
}

std::optional<double> Percentage(int part, int whole)
{
    if (whole <= 0)
        return std::nullopt;
    return 100.0 * part / whole;
}
