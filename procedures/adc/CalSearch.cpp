#include "CalSearch.h"

#include <array>
#include <cmath>
#include <utility>

void SwapCalPoints(TCalPoint& a, TCalPoint& b)
{
    std::swap(a, b);
}

void SortCalPoints(std::span<TCalPoint> points)
{
    // Neighbours change places only when the left error is strictly larger: a stable sort.
    for (size_t end = points.size(); end > 1; --end)
        for (size_t i = 0; i + 1 < end; ++i)
            if (std::fabs(points[i].Error) > std::fabs(points[i + 1].Error))
                SwapCalPoints(points[i], points[i + 1]);
}

namespace {

// Two points closer than this in error give no secant worth taking...
constexpr double SmallDifference = 0x1p-18;
// ...and are the result when both errors are this small.
constexpr double SmallError = 0x1p-17;
// How far two such points are moved apart, in units of the starting interval.
constexpr double MoveApart = 0x1p-12;

class TSearch {
public:
    TSearch(TCalMeasurer& measurer, int kind) : FMeasurer(measurer), FKind(kind) { }

    // Evaluates point at value; false (with End set) when the search cannot go on.
    bool Eval(TCalPoint& point, double value)
    {
        if (!std::isfinite(value)) {
            End = TCalSearchEnd::Stalled;
            return false;
        }
        point.Setting = value;
        point.Error = FMeasurer.MeasureCalError(FKind, value);
        if (FMeasurer.Failed()) {
            End = TCalSearchEnd::ReadFailed;
            return false;
        }
        if (!std::isfinite(point.Error)) {
            End = TCalSearchEnd::Stalled;
            return false;
        }
        return true;
    }

    TCalSearchEnd End = TCalSearchEnd::Found;

private:
    TCalMeasurer& FMeasurer;
    int FKind;
};

} // namespace

TCalSearchResult SearchCalSetting(TCalMeasurer& measurer, int kind, double a, double b, int passLimit)
{
    TSearch search(measurer, kind);
    TCalSearchResult result;
    const auto stop = [&] {
        result.End = search.End;
        return result;
    };
    const auto found = [&](double setting) {
        result.End = TCalSearchEnd::Found;
        result.Setting = setting;
        return result;
    };

    TCalPoint p;
    TCalPoint q;
    if (!search.Eval(p, a) || !search.Eval(q, b))
        return stop();
    for (;;) {
        if (result.Passes >= passLimit) {
            result.End = TCalSearchEnd::PassLimit;
            return result;
        }
        ++result.Passes;
        if (!measurer.BeginPass()) {
            result.End = TCalSearchEnd::Stopped;
            return result;
        }
        double d = q.Error - p.Error;
        if (std::fabs(d) < SmallDifference) {
            if (std::fabs(p.Error) <= SmallError && std::fabs(q.Error) <= SmallError)
                return found(std::fabs(q.Error) <= std::fabs(p.Error) ? q.Setting : p.Setting);
            // Errors too alike for a secant, yet not small: move the points apart and try again.
            if (!search.Eval(p, p.Setting + (a - b) * MoveApart) || !search.Eval(q, q.Setting + (b - a) * MoveApart))
                return stop();
            d = q.Error - p.Error;
            if (d == 0.0) {
                result.End = TCalSearchEnd::Stalled;
                return result;
            }
        }
        const double t = (0.0 - p.Error) / d;
        TCalPoint r;
        if (!search.Eval(r, (1.0 - t) * p.Setting + t * q.Setting))
            return stop();
        if (std::fabs(r.Error) > std::fabs(p.Error) && std::fabs(r.Error) > std::fabs(q.Error)) {
            if (std::fmin(std::fabs(p.Error), std::fabs(q.Error)) > CalSearchEndTolerance) {
                result.End = TCalSearchEnd::NoRoot;
                return result;
            }
            return found(t >= 0.0 && t <= 1.0 ? r.Setting : (p.Setting + q.Setting) * 0.5);
        }

        // Two probes a sixteenth of the way from the new point towards each old one; the two
        // best of the five go on.
        std::array<TCalPoint, 5> points;
        points[0] = p;
        if (!search.Eval(points[1], 0.0625 * p.Setting + 0.9375 * r.Setting))
            return stop();
        points[2] = r;
        if (!search.Eval(points[3], 0.0625 * q.Setting + 0.9375 * r.Setting))
            return stop();
        points[4] = q;
        SortCalPoints(points);
        p = points[0];
        q = points[1];
    }
}
