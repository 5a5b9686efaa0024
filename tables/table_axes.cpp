/*
 * Computes the rectangles of the table screen from the client and font size, then converts between
 * plot pixels and table entries, times and values. layoutTable() comes first; TableAxes::set()
 * copies the plot rectangle from its result, so a new layout needs a new set() before any
 * conversion.
 */
#include "tables/table_axes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvx {

// 2.5 gives 3, but -2.7 gives -2, since -2.2 is cut toward zero. The clamp comes before the cast
// because converting a double outside the int range is undefined.
int nearestInt(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(x + 0.5, low, high));
}

// Works upward from the bottom edge. A client of 640 by 480 with 8 by 16 characters and 6 label
// columns gives a readout from row 435, a time title from 391 and a plot from (53, 20) to (592,
// 375).
TableLayout layoutTable(int clientWidth, int clientHeight, int cw, int ch, int pointCount, int labelColumns)
{
    TableLayout l;
    l.cw = std::max(cw, 1);
    l.ch = std::max(ch, 1);
    const int m = TableLayout::margin;
    const int stripHeight = l.ch * 5 / 2;
    const int bandHeight = l.ch * 3 / 2;
    constexpr int titleGap = 2;
    l.readout = {m, clientHeight - m - stripHeight, clientWidth - m, clientHeight - m};
    const int bandBottom = l.readout.top - 20;
    const int left = m + std::max(6, labelColumns) * l.cw;
    l.timeTitle = {left, bandBottom - bandHeight, clientWidth - m, bandBottom};
    l.plot = {left, TableLayout::plotTop, clientWidth - 6 * l.cw, l.timeTitle.top - l.ch};
    // A window too small for its margins still has a plot of one pixel.
    l.plot.right = std::max(l.plot.right, l.plot.left + 1);
    l.plot.bottom = std::max(l.plot.bottom, l.plot.top + 1);
    // Between the value labels, which stand centred on the plot's top and bottom edges.
    l.valueTitle = {l.plot.left - 10 - bandHeight, l.plot.top + l.ch / 2 + titleGap, l.plot.left - 10,
                    l.plot.bottom - l.ch / 2 - titleGap};
    const int w = l.plot.width();
    // A plot 539 wide with 1000 entries scrolls over 0 to 461.
    if (w < pointCount) {
        l.scrollBar = true;
        l.scrollBarRect = {l.plot.left, l.plot.top - TableLayout::scrollBarHeight, l.plot.right, l.plot.top};
        l.scrollMaximum = pointCount - w;
    }
    return l;
}

void TableAxes::set(const TableLayout& layout, double xMax, int pointCount, float valueMax, float valueMin)
{
    plot_ = layout.plot;
    xMax_ = xMax;
    xStep_ = pointCount > 0 && std::isfinite(xMax) ? (xMax - xMin()) / pointCount : 0.0;
    valueMax_ = valueMax;
    valueMin_ = valueMin;
    // One step fewer than there are rows, so the last row inside the plot stands for valueMin
    // itself.
    const int rows = std::max(plot_.height() - 1, 1);
    const double range = static_cast<double>(valueMax) - valueMin;
    yStep_ = std::isfinite(range) ? range / rows : 0.0;
}

double TableAxes::timeAtColumn(int column, int scroll) const
{
    return static_cast<double>(indexAtColumn(column, scroll)) * xStep_ + xMin();
}

int TableAxes::indexAtColumn(int column, int scroll) const
{
    return column - plot_.left + scroll;
}

int TableAxes::columnOfIndex(int index, int scroll) const
{
    return index + plot_.left - scroll;
}

double TableAxes::valueAtRow(int row) const
{
    return valueMax_ - (row - plot_.top) * yStep_;
}

int TableAxes::rowOfValue(double value) const
{
    if (std::isnan(value))
        value = valueMin_;
    const double low = std::min(valueMin_, valueMax_);
    const double high = std::max(valueMin_, valueMax_);
    value = std::clamp(value, low, high);
    // A zero step has no scale to divide by, so every value lands on the top row.
    const int row = yStep_ > 0 ? nearestInt((valueMax_ - value) / yStep_) + plot_.top : plot_.top;
    return std::clamp(row, plot_.top, plot_.bottom);
}

}  // namespace kvx
