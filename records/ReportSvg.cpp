/*
 * Builds the report's plots as SVG text: a small strip for one measurement, and a histogram, run
 * chart, Pareto chart and yield chart. The functions share no changing state; each returns a
 * complete svg element. The histogram, run chart and yield chart set the ranges of a TFrame, draw
 * through its X and Y, and finish with its axes, while the strip and the Pareto chart do their own
 * scaling. A figure that is not finite counts as missing and must be tested before it becomes a
 * coordinate. Later elements cover earlier ones, so the order of appending matters.
 */
#include "ReportSvg.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace {

const QString Red = QStringLiteral("#c62828");
const QString Green = QStringLiteral("#1a7f37");

// Always a decimal point and never an exponent, whatever the locale, as SVG needs. A NaN would be
// written out as such, so callers test for it first.
QString N(double v)
{
    return QString::number(v, 'f', 1);
}

// The span [a, b] that holds every finite one of the figures, never empty.
std::pair<double, double> Span(std::initializer_list<double> figures, double a, double b)
{
    // True once lo and hi hold real figures. A NaN in a or b means there is no span to start from,
    // and the first finite figure then sets both ends.
    bool any = qIsFinite(a) && qIsFinite(b);
    double lo = any ? a : 0;
    double hi = any ? b : 0;
    for (double f : figures) {
        if (!qIsFinite(f))
            continue;
        lo = any ? std::min(lo, f) : f;
        hi = any ? std::max(hi, f) : f;
        any = true;
    }
    // A span without width would make the scales divide by zero. A lone 5 becomes 4.5 to 5.5; a
    // lone 0, or no figure at all, becomes -1 to 1.
    if (!(hi > lo)) {
        const double pad = lo == 0 ? 1 : std::abs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
    return {lo, hi};
}

QString Text(double x, double y, const QString& text, const QString& anchor = QStringLiteral("middle"),
             const QString& extra = QString())
{
    // One arg() call fills all five places in a single pass, so a percent sign and digit inside
    // the text are not taken for a place. The text is escaped here, but extra goes in as raw
    // attributes and must begin with a space.
    return QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\"%4>%5</text>")
        .arg(N(x), N(y), anchor, extra, Html(text));
}

QString Open(int width, int height, const QString& label)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" viewBox=\"0 0 %1 %2\" "
                          "width=\"%1\" height=\"%2\" role=\"img\" aria-label=\"%3\" font-size=\"11\" "
                          "font-family=\"sans-serif\">")
        .arg(width)
        .arg(height)
        .arg(Html(label));
}

// Not escaped here, since the label it joins passes through Text; doing it twice would show the
// entities.
QString Unit(const QString& unit)
{
    return unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit);
}

// The frame of a plot: axes, the x and y labels, the end ticks.
struct TFrame {
    // In a 600 by 200 image this leaves 50 on the left for the y labels and 40 below for the x
    // labels.
    double Left = 50, Top = 10, Width = 530, Height = 150;
    // These have no default: set all four before calling X, Y or Axes, with X1 different from X0
    // and Y1 from Y0.
    double X0, X1, Y0, Y1;
    double X(double v) const { return Left + (v - X0) / (X1 - X0) * Width; }
    // SVG's y grows downwards, so Y0 is at the bottom, 160, and Y1 at the top, 10. With a range of
    // 0 to 4, a 1 lands at 122.5.
    double Y(double v) const { return Top + Height - (v - Y0) / (Y1 - Y0) * Height; }
    // The x ends come as text because they may be days; the y ends are taken from the range
    // itself.
    QString Axes(const QString& xLabel, const QString& yLabel, const QString& xFrom, const QString& xTo) const
    {
        const double bottom = Top + Height;
        return QStringLiteral("<path d=\"M%1 %2V%3H%4\" fill=\"none\" stroke=\"#000\"/>")
                   .arg(N(Left), N(Top), N(bottom), N(Left + Width))
            + Text(Left, bottom + 13, xFrom, QStringLiteral("start"))
            + Text(Left + Width, bottom + 13, xTo, QStringLiteral("end")) + Text(Left + Width / 2, bottom + 28, xLabel)
            + Text(Left - 4, bottom, Figure(Y0), QStringLiteral("end"))
            + Text(Left - 4, Top + 8, Figure(Y1), QStringLiteral("end"))
            + Text(12, Top + Height / 2, yLabel, QStringLiteral("middle"),
                   QStringLiteral(" transform=\"rotate(-90 12 %1)\"").arg(N(Top + Height / 2)));
    }
};

// A missing limit gives an empty string, so callers can append the result without a test. Nothing
// is clipped: the frame's range decides whether the line falls between the axes.
QString LimitLineX(const TFrame& f, double v, const QString& name)
{
    if (!qIsFinite(v))
        return {};
    return QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"%4\" stroke-dasharray=\"4 3\"/>")
               .arg(N(f.X(v)), N(f.Top), N(f.Top + f.Height), Red)
        + Text(f.X(v), f.Top + 8, name + u' ' + Figure(v), QStringLiteral("middle"),
               QStringLiteral(" fill=\"%1\"").arg(Red));
}

QString LimitLineY(const TFrame& f, double v, const QString& name, const QString& colour = Red)
{
    if (!qIsFinite(v))
        return {};
    return QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"%4\" stroke-dasharray=\"4 3\"/>")
               .arg(N(f.Left), N(f.Y(v)), N(f.Left + f.Width), colour)
        + Text(f.Left + f.Width - 2, f.Y(v) - 2, name + u' ' + Figure(v), QStringLiteral("end"),
               QStringLiteral(" fill=\"%1\"").arg(colour));
}

} // namespace

QString Html(const QString& text)
{
    // The apostrophe is replaced after the other characters; before them, the ampersand of its own
    // entity would be escaped again.
    QString escaped = text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
    // Control characters are not allowed in the markup, so each becomes the replacement character,
    // a carriage return included; tab and line feed stay.
    for (QChar& c : escaped)
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0x7f)
            c = QChar(0xfffd);
    return escaped;
}

// Six significant digits, and empty text for a missing figure: 0.008 / 3 gives 0.00266667, and
// 1234567 gives 1.23457e+06.
QString Figure(double value)
{
    return qIsFinite(value) ? QString::number(value, 'g', 6) : QString();
}

namespace {

// A coordinate of a strip to a tenth of its unit (a fortieth of a millimetre printed), as few
// characters as that takes: a board page holds hundreds of strips.
void AppendTenths(QString& svg, double v)
{
    // Clamped to the strip's width, which also keeps the remainder below from being negative.
    // 63.27 becomes 633 and is written as 63.3, while 60 is written without a decimal. The value
    // must not be NaN, which clamp lets through.
    const long tenths = std::lround(std::clamp(v, 0.0, 120.0) * 10);
    svg += QString::number(tenths / 10);
    if (tenths % 10 != 0) {
        svg += u'.';
        svg += QChar(u'0' + int(tenths % 10));
    }
}

} // namespace

QString StripSvg(double value, double low, double high, bool pass)
{
    // The strip scales itself to whichever of the three are finite, so two strips cannot be
    // compared by position.
    const auto [a, b] = Span({value, low, high}, qQNaN(), qQNaN());
    const double pad = (b - a) * 0.15;
    const double lo = a - pad, hi = b + pad;
    // Maps the padded span to 4 to 116 of the 120 wide box. With value 0.02, a high limit of 0.01
    // and no low, the span is 0.0085 to 0.0215: the limit lands at 16.9 and the dot at 103.1.
    const auto x = [&](double v) { return 4 + (v - lo) / (hi - lo) * 112; };
    // Drawn by the page's style (.strip's classes): each strip holds its coordinates alone.
    QString svg;
    svg.reserve(200);
    svg += QStringLiteral("<svg class=\"strip\" viewBox=\"0 0 120 14\"><path class=\"a\" d=\"M4 7H116\"/>"
                          "<path class=\"b\" d=\"M");
    // On a side without a limit the band runs to the end of the strip.
    const double bandFrom = qIsFinite(low) ? x(low) : 4;
    // The max keeps the band from being drawn backwards if high is below low; its width is then
    // zero.
    const double bandTo = qIsFinite(high) ? std::max(bandFrom, x(high)) : 116;
    AppendTenths(svg, bandFrom);
    svg += QStringLiteral(" 3H");
    AppendTenths(svg, bandTo);
    svg += QStringLiteral("V11H");
    AppendTenths(svg, bandFrom);
    svg += QStringLiteral("z\"/>");
    if (qIsFinite(low) || qIsFinite(high)) {
        svg += QStringLiteral("<path class=\"l\" d=\"");
        for (double limit : {low, high})
            if (qIsFinite(limit)) {
                svg += u'M';
                AppendTenths(svg, x(limit));
                svg += QStringLiteral(" 1V13");
            }
        svg += QStringLiteral("\"/>");
    }
    // An unreadable value leaves the band and limits without a dot.
    if (qIsFinite(value)) {
        svg += QStringLiteral("<circle cx=\"");
        AppendTenths(svg, x(value));
        svg += pass ? QStringLiteral("\" cy=\"7\" r=\"3\"/>") : QStringLiteral("\" cy=\"7\" r=\"3\" class=\"f\"/>");
    }
    return svg + QStringLiteral("</svg>");
}

QString HistogramSvg(const std::vector<int>& counts, double from, double to, double low, double high,
                     const QString& unit)
{
    // At least 1, so the height scale never divides by zero, and the maximum is not looked up in
    // an empty list.
    const int most = counts.empty() ? 1 : std::max(1, *std::max_element(counts.begin(), counts.end()));
    TFrame f;
    f.X0 = from;
    f.X1 = to;
    f.Y0 = 0;
    f.Y1 = most;
    QString svg = Open(600, 200, QStringLiteral("histogram"));
    const double width = f.Width / std::max<size_t>(1, counts.size());
    // The bins share the width equally: 20 of them are 26.5 wide each, drawn 25.5 wide to leave a
    // gap of 1. Empty bins get no bar, and very narrow ones keep half a unit.
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0)
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#4a78b5\"/>")
                       .arg(N(f.Left + i * width + 0.5), N(f.Y(counts[i])), N(std::max(0.5, width - 1)),
                            N(f.Top + f.Height - f.Y(counts[i])));
    // After the bars, so that the lines show over them.
    svg += LimitLineX(f, low, QStringLiteral("low")) + LimitLineX(f, high, QStringLiteral("high"));
    svg += f.Axes(QStringLiteral("value") + Unit(unit), QStringLiteral("count"), Figure(from), Figure(to));
    return svg + QStringLiteral("</svg>");
}

QString RunChartSvg(const std::vector<double>& values, double low, double high, const QString& unit,
                    const QString& firstDay, const QString& lastDay)
{
    double vMin = qQNaN(), vMax = qQNaN(), sum = 0;
    int n = 0;
    for (double v : values)
        if (qIsFinite(v)) {
            vMin = n == 0 ? v : std::min(vMin, v);
            vMax = n == 0 ? v : std::max(vMax, v);
            sum += v;
            ++n;
        }
    // Starts from the range of the values and widens it to the limits, so both limits are in view
    // even when the values lie far from them.
    const auto [a, b] = Span({low, high}, vMin, vMax);
    const double pad = (b - a) * 0.05;
    TFrame f;
    f.X0 = 0;
    // The axis counts positions in the list, not time. The cast comes before the subtraction, so
    // an empty list gives -1 and then 1 instead of a huge unsigned number.
    f.X1 = std::max<double>(1, double(values.size()) - 1);
    f.Y0 = a - pad;
    f.Y1 = b + pad;
    QString svg = Open(600, 200, QStringLiteral("run chart"));
    // One column per pixel at most: a column shows its values' range and their mean.
    const size_t columns = std::min<size_t>(values.size(), 265);
    QString means;
    QString ranges;
    for (size_t c = 0; c < columns; ++c) {
        // Neighbouring columns share a bound, so each value falls in exactly one column. With 1000
        // values in 265 columns, the first takes 0 to 2 and the second 3 to 6. Up to 265 values,
        // each has its own column.
        const size_t from = c * values.size() / columns, to = (c + 1) * values.size() / columns;
        double lo = qQNaN(), hi = qQNaN(), s = 0;
        int k = 0;
        for (size_t i = from; i < to; ++i)
            if (qIsFinite(values[i])) {
                lo = k == 0 ? values[i] : std::min(lo, values[i]);
                hi = k == 0 ? values[i] : std::max(hi, values[i]);
                s += values[i];
                ++k;
            }
        // A column without a finite value adds no point, so the line runs straight from the one
        // before to the one after.
        if (k == 0)
            continue;
        // The middle of the column's positions: for 3 to 6 it is (3 + 7 - 1) / 2 = 4.5.
        const double x = f.X((from + to - 1) / 2.0);
        means += QStringLiteral("%1%2 %3")
                     .arg(means.isEmpty() ? QStringLiteral("M") : QStringLiteral("L"))
                     .arg(N(x), N(f.Y(s / k)));
        // Needs two different values, so this draws nothing while each column holds a single one.
        if (hi > lo)
            ranges += QStringLiteral("M%1 %2V%3").arg(N(x), N(f.Y(lo)), N(f.Y(hi)));
    }
    if (!ranges.isEmpty())
        svg += QStringLiteral("<path d=\"%1\" stroke=\"#9bb5d8\" stroke-width=\"1.5\"/>").arg(ranges);
    if (!means.isEmpty())
        svg += QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"#1f4e8c\"/>").arg(means);
    // Points are drawn only while there is room for them. They also show a lone value, whose path
    // is a move without a line.
    if (values.size() <= 60)
        for (size_t i = 0; i < values.size(); ++i)
            if (qIsFinite(values[i]))
                svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"2\" fill=\"#1f4e8c\"/>")
                           .arg(N(f.X(double(i))), N(f.Y(values[i])));
    svg += LimitLineY(f, low, QStringLiteral("low")) + LimitLineY(f, high, QStringLiteral("high"));
    // The mean of all finite values, not of the column means, which would weigh unequal columns
    // alike.
    if (n > 0)
        svg += LimitLineY(f, sum / n, QStringLiteral("mean"), QStringLiteral("#555"));
    svg += f.Axes(QStringLiteral("measurements in time order"), QStringLiteral("value") + Unit(unit), firstDay,
                  lastDay);
    return svg + QStringLiteral("</svg>");
}

QString ParetoSvg(const std::vector<std::pair<QString, int>>& bars, const QString& axis)
{
    const int rows = std::max<int>(1, int(bars.size()));
    const int height = 20 * rows + 40;
    // Starting most at 1 keeps the bar widths from dividing by zero.
    int total = 0, most = 1;
    for (const auto& [title, count] : bars) {
        total += count;
        most = std::max(most, count);
    }
    QString svg = Open(600, height, QStringLiteral("Pareto"));
    const double left = 170, width = 250; // room right of the longest bar for its figures
    int running = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
        const double y = 10 + 20.0 * double(i);
        // The bars are taken in the order given, not sorted here. Counts of 5, 3 and 2 read 50.0,
        // 80.0 and 100.0% cumulative, with bars 250, 150 and 100 wide.
        running += bars[i].second;
        // Cut to fit the left margin before Text escapes it, so the cut cannot split an entity.
        svg += Text(left - 4, y + 12, bars[i].first.left(28), QStringLiteral("end"));
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"14\" fill=\"%4\"/>")
                   .arg(N(left), N(y + 1), N(width * bars[i].second / most), Red);
        svg += Text(left + width * bars[i].second / most + 4, y + 12,
                    QStringLiteral("%1 (%2% cumulative)").arg(bars[i].second).arg(N(100.0 * running / total)),
                    QStringLiteral("start"));
    }
    const double bottom = 10 + 20.0 * rows;
    svg += QStringLiteral("<path d=\"M%1 10V%2H%3\" fill=\"none\" stroke=\"#000\"/>")
               .arg(N(left), N(bottom), N(left + width));
    svg += Text(left, bottom + 13, QStringLiteral("0"), QStringLiteral("start"))
        + Text(left + width, bottom + 13, QString::number(most), QStringLiteral("end"))
        + Text(left + width / 2, bottom + 26, axis);
    return svg + QStringLiteral("</svg>");
}

QString YieldSvg(const std::vector<TDayYield>& days)
{
    TFrame f;
    f.X0 = 0;
    // Days are spaced evenly by position, so calendar days absent from the list leave no gap. A
    // single day still gets a range of 1.
    f.X1 = std::max<double>(1, double(days.size()) - 1);
    f.Y0 = 0;
    f.Y1 = 100;
    QString svg = Open(600, 210, QStringLiteral("yield per day"));
    // First-pass yield drawn first, wider and with larger points: where final yield is the same
    // it still shows round the final yield's line and points instead of hiding under them.
    const auto line = [&](bool final, const QString& colour) {
        const QString width = final ? QStringLiteral("2") : QStringLiteral("6");
        const QString radius = final ? QStringLiteral("3") : QStringLiteral("6");
        QString path, dots;
        for (size_t i = 0; i < days.size(); ++i) {
            const std::optional<double> p
                = Percentage(final ? days[i].FinalPassed : days[i].FirstPassed, days[i].Boards);
            // A day without a percentage gets no point, and the line joins its neighbours.
            if (!p)
                continue;
            path += QStringLiteral("%1%2 %3")
                        .arg(path.isEmpty() ? QStringLiteral("M") : QStringLiteral("L"))
                        .arg(N(f.X(double(i))), N(f.Y(*p)));
            dots += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>")
                        .arg(N(f.X(double(i))), N(f.Y(*p)), radius, colour);
        }
        return (path.isEmpty() ? QString()
                               : QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\"/>")
                                     .arg(path, colour, width))
            + dots;
    };
    svg += line(false, QStringLiteral("#b26a00")) + line(true, Green);
    // An empty list still draws its axes, with blank ends; front() and back() must not be called
    // on it.
    svg += f.Axes(QStringLiteral("day"), QStringLiteral("yield (%)"), days.empty() ? QString() : days.front().Day,
                  days.empty() ? QString() : days.back().Day);
    // The legend sits below the axis label at 188, which is why this image is 210 high and not
    // 200.
    svg += QStringLiteral("<rect x=\"60\" y=\"192\" width=\"10\" height=\"10\" fill=\"#b26a00\"/>")
        + Text(74, 201, QStringLiteral("first-pass yield"), QStringLiteral("start"))
        + QStringLiteral("<rect x=\"200\" y=\"192\" width=\"10\" height=\"10\" fill=\"%1\"/>").arg(Green)
        + Text(214, 201, QStringLiteral("final yield"), QStringLiteral("start"));
    return svg + QStringLiteral("</svg>");
}
