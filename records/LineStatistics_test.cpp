#include "records/LineStatistics.h"
#include "testsupport/QStringPrinter.h"

#include <QtNumeric>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

namespace {

const double None = qQNaN();

// Worked by hand: mean, sample σ = sqrt(Σ(v-mean)²/(n-1)), Cpk = min(high-mean, mean-low)/3σ over
// the sides that have a limit.
struct TStatCase {
    const char* Name;
    std::vector<double> Values;
    double Low;
    double High;
    int N;
    double Mean;
    double Sigma;
    double Min;
    double Max;
    std::optional<double> Cpk;
    const char* CpkWhy;
};

void PrintTo(const TStatCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TStatCase StatCases[] = {
    {"Empty", {}, 0, 10, 0, 0, 0, 0, 0, std::nullopt, "no values"},
    {"OneValue", {5}, 0, 10, 1, 5, 0, 5, 5, std::nullopt, "n < 2"},
    {"AllEqual", {2, 2, 2}, 0, 10, 3, 2, 0, 2, 2, std::nullopt, "σ = 0"},
    // Σ(v-3)² = 10, σ² = 2.5, 3σ = 4.743416490
    {"TwoSided", {1, 2, 3, 4, 5}, 0, 9, 5, 3, 1.581138830, 1, 5, 0.632455532, ""},
    {"HighOnly", {1, 2, 3, 4, 5}, None, 9, 5, 3, 1.581138830, 1, 5, 1.264911064, ""},
    {"LowOnly", {1, 2, 3, 4, 5}, 0, None, 5, 3, 1.581138830, 1, 5, 0.632455532, ""},
    {"NoLimits", {1, 2, 3, 4, 5}, None, None, 5, 3, 1.581138830, 1, 5, std::nullopt, "no limits"},
    // Σ(v-5)² = 32, σ² = 32/7, 3σ = 6.414269806; nearer the high side: (10-5)/3σ
    {"NearerHigh", {2, 4, 4, 4, 5, 5, 7, 9}, -2, 10, 8, 5, 2.138089935, 2, 9, 0.779511956, ""},
    // An unreadable value is no value: n = 2, σ = sqrt(2)
    {"UnreadableLeftOut", {1, None, 3}, 0, 4, 2, 2, 1.414213562, 1, 3, 0.471404521, ""},
    // Far from zero: the deviations, not the squares of the values, keep σ exact.
    {"LargeOffset", {1e9 + 1, 1e9 + 2, 1e9 + 3}, 1e9, 1e9 + 4, 3, 1e9 + 2, 1, 1e9 + 1, 1e9 + 3, 0.666666667, ""},
};

class LineStatistics : public testing::TestWithParam<TStatCase> { };

TEST_P(LineStatistics, MatchesTheHandWorkedFigures)
{
    const TStatCase& c = GetParam();
    const TStatistics s = Statistics(c.Values, c.Low, c.High);
    EXPECT_EQ(s.N, c.N);
    EXPECT_NEAR(s.Mean, c.Mean, 1e-6);
    EXPECT_NEAR(s.Sigma, c.Sigma, 1e-6);
    EXPECT_EQ(s.Min, c.Min);
    EXPECT_EQ(s.Max, c.Max);
    ASSERT_EQ(s.Cpk.has_value(), c.Cpk.has_value()) << s.CpkWhy.toStdString();
    if (c.Cpk) {
        EXPECT_NEAR(*s.Cpk, *c.Cpk, 1e-6);
        EXPECT_TRUE(qIsFinite(*s.Cpk));
    }
    EXPECT_EQ(s.CpkWhy, QString::fromUtf8(c.CpkWhy));
}

INSTANTIATE_TEST_SUITE_P(Table, LineStatistics, testing::ValuesIn(StatCases),
                         [](const testing::TestParamInfo<TStatCase>& info) { return std::string(info.param.Name); });

TEST(LineHistogram, CountsEachValueInItsBinAndLeavesOutTheRest)
{
    // Bins of 2.5 over [0, 10]: the top edge belongs to the last bin; -1, 11 and NaN to none.
    EXPECT_EQ(Histogram({0, 0.5, 1, 2.5, 10, 11, -1, None}, 0, 10, 4), (std::vector<int>{3, 1, 0, 1}));
    EXPECT_EQ(Histogram({1, 2}, 3, 3, 4), std::vector<int>{});
    EXPECT_EQ(Histogram({1, 2}, 0, None, 4), std::vector<int>{});
}

TEST(LineDailyYield, FirstSessionGivesFirstPassLastGivesFinalUnfinishedApart)
{
    const QString day1 = QStringLiteral("2026-03-01T08:00:00.000Z");
    const QString day1later = QStringLiteral("2026-03-01T09:00:00.000Z");
    const QString day2 = QStringLiteral("2026-03-02T08:00:00.000Z");
    const QString day2later = QStringLiteral("2026-03-02T09:00:00.000Z");
    const QString day3 = QStringLiteral("2026-03-03T08:00:00.000Z");
    const std::vector<TYieldSession> sessions{
        // Given out of order: SN1 failed on day 1 and passed its retest on day 2.
        {QStringLiteral("SN1"), QStringLiteral("h9"), day2, QStringLiteral("PASS")},
        {QStringLiteral("SN1"), QStringLiteral("h9"), day1, QStringLiteral("FAIL")},
        {QStringLiteral("SN2"), QStringLiteral("h9"), day1later, QStringLiteral("PASS")},
        // No serial: the host is the board. An interrupted session is no failure and no board.
        {QString(), QStringLiteral("h1"), day1, QStringLiteral("INTERRUPTED")},
        {QString(), QStringLiteral("h2"), day2, QStringLiteral("INCOMPLETE")},
        {QString(), QStringLiteral("h2"), day2later, QStringLiteral("PASS")},
        // Passed, then failed a later session: final yield counts the last.
        {QStringLiteral("SN3"), QStringLiteral("h9"), day2, QStringLiteral("PASS")},
        {QStringLiteral("SN3"), QStringLiteral("h9"), day2later, QStringLiteral("FAIL")},
        {QStringLiteral("SN4"), QStringLiteral("h9"), day3, QStringLiteral("INTERRUPTED")},
    };
    const std::vector<TDayYield> days = DailyYield(sessions);
    ASSERT_EQ(days.size(), 3u);
    const auto expect = [&](size_t i, const char* day, int boards, int first, int final, int unfinished) {
        SCOPED_TRACE(day);
        EXPECT_EQ(days[i].Day, QLatin1String(day));
        EXPECT_EQ(days[i].Boards, boards);
        EXPECT_EQ(days[i].FirstPassed, first);
        EXPECT_EQ(days[i].FinalPassed, final);
        EXPECT_EQ(days[i].Unfinished, unfinished);
    };
    expect(0, "2026-03-01", 2, 1, 2, 1);
    expect(1, "2026-03-02", 2, 2, 1, 1);
    expect(2, "2026-03-03", 0, 0, 0, 1);
    EXPECT_EQ(Percentage(1, 2), 50.0);
    EXPECT_EQ(Percentage(0, 0), std::nullopt);
}

// Boards by their serial, else their host (a host and a serial of the same name are two boards),
// taken in the order of their names, hosts first; a board's sessions by start, those that start
// together as given.
TEST(LineTestYields, BoardsByNameAndSessionsByStart)
{
    const QString t0 = QStringLiteral("2026-03-01T08:00:00.000Z");
    const QString t1 = QStringLiteral("2026-03-01T09:00:00.000Z");
    const QString t2 = QStringLiteral("2026-03-01T10:00:00.000Z");
    const QString pass = QStringLiteral("PASS");
    const QString fail = QStringLiteral("FAIL");
    const auto tests = [](const char* title, const QString& outcome) {
        return TYieldTests{{QLatin1String(title), outcome, outcome, outcome == u"FAIL"}};
    };
    const std::vector<TYieldSession> sessions{
        {QStringLiteral("S1"), QStringLiteral("h"), t1, pass, tests("From S1", pass)},
        // S0 twice at one start: failed, then passed, in that order.
        {QStringLiteral("S0"), QStringLiteral("h"), t2, fail, tests("Barcode", fail)},
        {QStringLiteral("S0"), QStringLiteral("h"), t2, pass, tests("Barcode", pass)},
        {QString(), QStringLiteral("sim-64"), t0, pass, tests("From the host", pass)},
        {QStringLiteral("sim-64"), QStringLiteral("x"), t2, fail, tests("Barcode", fail)},
    };
    const TYields both = Yields(sessions);
    for (const auto& [name, line, yields] : {std::tuple{"apart", LineYield(sessions), TestYields(sessions)},
                                             std::tuple{"together", both.Line, both.Tests}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(line.Boards, 4);
        EXPECT_EQ(line.FirstPassed, 2);
        EXPECT_EQ(line.FinalPassed, 3);
        ASSERT_EQ(yields.size(), 1u);
        EXPECT_EQ(yields[0].Title, QStringLiteral("From the host"));
        EXPECT_EQ(yields[0].FirstRan, 4);
        EXPECT_EQ(yields[0].FirstPassed, 2);
        EXPECT_EQ(yields[0].FinalRan, 4);
        EXPECT_EQ(yields[0].FinalPassed, 3);
        EXPECT_EQ(yields[0].BoardsFailed, 2);
    }
}

} // namespace
