#include "procedures/adc/CalSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

TEST(SortCalPoints, AscendingBySizeOfErrorAndStableForEqualSizes)
{
    std::vector<TCalPoint> points = {{1, 0.5}, {2, -0.2}, {3, 0.2}, {4, -0.5}, {5, 0.0}};
    SortCalPoints(points);
    std::vector<double> settings;
    for (const TCalPoint& p : points)
        settings.push_back(p.Setting);
    EXPECT_EQ(settings, (std::vector<double>{5, 2, 3, 1, 4}));
}

// A measurer scripted by a function of the setting (or of the call's number); it records every
// setting it is handed.
class TScriptedMeasurer : public TCalMeasurer {
public:
    std::function<double(double setting, int call)> Error;
    int FailAtCall = -1; // the read of this call fails
    int PassesAllowed = 1000;

    double MeasureCalError(int, double value) override
    {
        Settings.push_back(value);
        const int call = static_cast<int>(Settings.size()) - 1;
        if (call == FailAtCall) {
            FFailed = true;
            return std::nan("");
        }
        return Error(value, call);
    }
    bool Failed() const override { return FFailed; }
    bool BeginPass() override { return Passes++ < PassesAllowed; }

    std::vector<double> Settings;
    int Passes = 0;

private:
    bool FFailed = false;
};

TEST(SearchCalSetting, NoiseFreeLinearErrorEndsOnItsRoot)
{
    for (const double root : {0.9921875, 0.97, 0.95, 1.0, 0.9500001}) {
        SCOPED_TRACE(root);
        TScriptedMeasurer m;
        m.Error = [root](double s, int) { return (s / root - 1.0) * 0.9; };
        const TCalSearchResult result = SearchCalSetting(m, 0, 0.95, 1.0);
        EXPECT_EQ(result.End, TCalSearchEnd::Found);
        EXPECT_NEAR(result.Setting, root, 1e-12);
        EXPECT_LE(result.Passes, 6);
        EXPECT_EQ(m.Settings.front(), 0.95);
        EXPECT_EQ(m.Settings[1], 1.0);
    }
}

TEST(SearchCalSetting, NewPointWorseThanBothNextToAZeroEndsTheSearch)
{
    struct TCase {
        const char* Name;
        std::vector<double> Errors; // by call: P, Q, R
        double Setting;
    };
    const TCase cases[] = {
        {"secant point between the two: taken", {0.0002, -0.0002, 0.001}, 0.975},
        {"secant point outside them: the midpoint", {0.0002, 0.0006, 0.002}, 0.975},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedMeasurer m;
        m.Error = [&c](double, int call) { return c.Errors.at(static_cast<size_t>(call)); };
        const TCalSearchResult result = SearchCalSetting(m, 0, 0.95, 1.0);
        EXPECT_EQ(result.End, TCalSearchEnd::Found);
        EXPECT_DOUBLE_EQ(result.Setting, c.Setting);
        EXPECT_EQ(m.Settings.size(), 3u);
    }
}

TEST(SearchCalSetting, EndsWithoutAResultWhereNoneCanBeFound)
{
    struct TCase {
        const char* Name;
        std::function<double(double, int)> Error;
        int FailAtCall;
        int PassesAllowed;
        TCalSearchEnd End;
        size_t Calls;
    };
    const TCase cases[] = {
        // Errors of alternating sign that shrink by a hair: every pass improves, none settles.
        {"never settles", [](double, int call) { return (call % 2 ? -1.0 : 1.0) * (0.01 - call * 1e-9); }, -1, 1000,
         TCalSearchEnd::PassLimit, 2 + 3 * CalSearchPassLimit},
        // The same error at every setting: moved apart, the two points still read alike.
        {"equal errors", [](double, int) { return 0.25; }, -1, 1000, TCalSearchEnd::Stalled, 4},
        {"read fails in the second pass", [](double s, int) { return s - 0.97; }, 6, 1000, TCalSearchEnd::ReadFailed,
         7},
        {"the first read fails", [](double s, int) { return s - 0.97; }, 0, 1000, TCalSearchEnd::ReadFailed, 1},
        {"stopped before the first pass", [](double s, int) { return s - 0.97; }, -1, 0, TCalSearchEnd::Stopped, 2},
        // The new point is worse than both, and both are far from zero: no result near here.
        {"no zero near the end",
         [](double, int call) {
             return std::vector<double>{0.5, -0.5, 2.0}.at(call);
         },
         -1, 1000, TCalSearchEnd::NoRoot, 3},
        // Finite readings whose difference overflows: the search cannot go on from there.
        {"an error beyond the doubles", [](double, int call) { return call == 2 ? HUGE_VAL : (call ? -1.0 : 1.0); }, -1,
         1000, TCalSearchEnd::Stalled, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedMeasurer m;
        m.Error = c.Error;
        m.FailAtCall = c.FailAtCall;
        m.PassesAllowed = c.PassesAllowed;
        const TCalSearchResult result = SearchCalSetting(m, 0, 0.95, 1.0);
        EXPECT_EQ(result.End, c.End);
        EXPECT_TRUE(std::isnan(result.Setting));
        EXPECT_EQ(m.Settings.size(), c.Calls);
        for (const double s : m.Settings)
            EXPECT_TRUE(std::isfinite(s)) << s;
    }
}

} // namespace
