// The report's plots, drawn as SVG into the page (read with no script), and the text of a record
// made safe for HTML. QtCore only.
#pragma once

#include "LineStatistics.h"

#include <QString>

#include <utility>
#include <vector>

// Text from a record (a serial comes from a scanner) as HTML text or a quoted attribute's value:
// markup escaped, control characters shown as U+FFFD.
QString Html(const QString& text);
// A figure as the report prints it: six significant digits, empty for NaN.
QString Figure(double value);

// A small strip: the value's dot inside its limits' band. low, high: NaN where there is none.
QString StripSvg(double value, double low, double high, bool pass);
// Bars of counts over [from, to], the limits marked.
QString HistogramSvg(const std::vector<int>& counts, double from, double to, double low, double high,
                     const QString& unit);
// The values in time order, with their limits and mean; more values than fit become each
// column's range and mean.
QString RunChartSvg(const std::vector<double>& values, double low, double high, const QString& unit,
                    const QString& firstDay, const QString& lastDay);
// Horizontal bars, largest first, with the running share of the whole.
QString ParetoSvg(const std::vector<std::pair<QString, int>>& bars, const QString& axis);
// First-pass and final yield per day, in percent.
QString YieldSvg(const std::vector<TDayYield>& days);
