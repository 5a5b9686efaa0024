/*
 * Computes the plots' scales, grid positions, window layouts and number texts from its arguments
 * alone, keeping no state between calls. The layouts place the parts of fixed size first, measured
 * in character cells and margins, and leave the rest to the plot. In the multi-plot and the X-Y
 * plot this runs upwards from the client's bottom, so the legend, the strip and the plot have to
 * be set in that order. The strip texts get their digits from formatNumber.
 */
#include "plots/plot_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "setup/text_file.h"

namespace kvx {

namespace {

constexpr int margin = 5;
constexpr int multiPlotTopMargin = 30;
constexpr int multiPlotLabelColumns = 7;
constexpr int xyLabelColumns = 11;
constexpr int singleReadoutColumns = 22;
constexpr int maxVerticalGridLines = 50;
constexpr double samplesKeptPerSecond = 100.0;
constexpr double defaultSecondsPerDivision = 5.0;

// Width and height are at least 1, so a client too small for its parts still gives usable
// rectangles; they may then reach past `right` or `bottom` and overlap.
PixelRect rectBetween(int left, int top, int right, int bottom)
{
    return {left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
}

}  // namespace

double pixelsPerSecond(double secondsPerDivision, double pixelsPerDiv)
{
    // Written as a negation so that a NaN also takes the default. An infinite scale would
    // otherwise give 0 pixels per second.
    if (!(secondsPerDivision > 0) || !std::isfinite(secondsPerDivision))
        secondsPerDivision = defaultSecondsPerDivision;
    return pixelsPerDiv / secondsPerDivision;
}

int neededCapacity(int plotWidth, double secondsPerPixel)
{
    // A plot 600 pixels wide at 0.1 s per pixel needs 600 x 0.1 x 100 = 6000 samples; at 10 s per
    // pixel it would be 600000, cut to 16000.
    const double needed = std::max(plotWidth, 0) * secondsPerPixel * samplesKeptPerSecond;
    if (!(needed > 0))
        return 0;
    // The limit is applied while the number is still a double, because converting one too large
    // for int is undefined.
    return static_cast<int>(std::min(needed, static_cast<double>(maxRingSamples)));
}

std::int64_t scrollFor(double t, double pixelsPerSecond)
{
    // Rounds halves away from zero as timeToX does, so within the limits the sample at t falls
    // exactly on x = 0.
    return std::llround(std::clamp(pixelsPerSecond * t, -pixelLimit, pixelLimit));
}

std::vector<int> verticalGridLines(int width, int spacing)
{
    std::vector<int> lines;
    if (spacing <= 0)
        return lines;
    for (int x = 0; x <= width && static_cast<int>(lines.size()) < maxVerticalGridLines; x += spacing)
        lines.push_back(x);
    return lines;
}

std::array<int, 5> horizontalGridLines(int height)
{
    // Multiplies before dividing: a height of 401 gives 0, 100, 200, 300 and 401.
    return {0, height / 4, height / 2, height * 3 / 4, height};
}

MultiPlotLayout multiPlotLayout(int clientWidth, int clientHeight, CharCell cell, int traceCount)
{
    MultiPlotLayout layout;
    // One row more than the traces, of which at most 6 count: 3 traces with 16 pixel cells take 4
    // x 16 + 8 = 72 pixels.
    const int legendHeight = (std::clamp(traceCount, 0, 6) + 1) * cell.height + cell.height / 2;
    const int legendBottom = clientHeight - margin;
    layout.legend = rectBetween(margin, legendBottom - legendHeight, clientWidth - margin, legendBottom);
    const int stripBottom = layout.legend.top - margin;
    layout.timeStrip = rectBetween(margin, stripBottom - cell.height, clientWidth - margin, stripBottom);
    layout.plot = rectBetween(margin + multiPlotLabelColumns * cell.width, multiPlotTopMargin, clientWidth - margin,
                              layout.timeStrip.top - margin);
    return layout;
}

XyPlotLayout xyPlotLayout(int clientWidth, int clientHeight, CharCell cell)
{
    XyPlotLayout layout;
    const int legendBottom = clientHeight - margin;
    layout.legend = rectBetween(margin, legendBottom - cell.height * 5 / 2, clientWidth - margin, legendBottom);
    const int stripBottom = layout.legend.top - margin;
    const int columnRight = margin + xyLabelColumns * cell.width;
    layout.xLabels = rectBetween(columnRight, stripBottom - cell.height * 3 / 2, clientWidth - margin, stripBottom);
    layout.plot = rectBetween(columnRight, margin, clientWidth - margin, layout.xLabels.top - cell.height);
    // Set last because it ends at the plot's bottom.
    layout.yLabels = rectBetween(margin, margin, columnRight, layout.plot.bottom());
    return layout;
}

SinglePlotLayout singlePlotLayout(int clientWidth, int clientHeight, CharCell cell)
{
    SinglePlotLayout layout;
    const int columnWidth = singleReadoutColumns * cell.width + 2;
    layout.readouts = rectBetween(0, 0, columnWidth, clientHeight);
    layout.plot = rectBetween(margin + columnWidth, margin, clientWidth - margin, clientHeight - margin - cell.height);
    return layout;
}

PixelRect singlePlotNaturalClient(CharCell cell)
{
    // The inverse of singlePlotLayout: its margins, column and time scale row added around the
    // plot. A change to one has to be made in the other.
    const int columnWidth = singleReadoutColumns * cell.width + 2;
    return {0, 0, margin + columnWidth + singlePlotNaturalSide + margin,
            margin + singlePlotNaturalSide + cell.height + margin};
}

int legendClientWidth(int columns, CharCell cell)
{
    return columns * cell.width + 2 * margin;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// `format` must hold a single conversion that takes a double; with the warning off here, the
// compiler does not check it.
std::string formatNumber(const char* format, double value)
{
    std::array<char, 64> text{};
    CLocaleScope cLocale;
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

#pragma GCC diagnostic pop

namespace {

// Two decimals as the strips have always shown them; a scale zoomed below
// what two decimals hold keeps two significant digits instead of reading 0.00.
std::string secondsPerDivisionText(double secondsPerDivision)
{
    constexpr double smallestTwoDecimals = 0.005;
    // 0.00123 reads 0.0012. Zero and negative scales take the fixed format below.
    if (secondsPerDivision > 0.0 && secondsPerDivision < smallestTwoDecimals)
        return formatNumber("%.2g", secondsPerDivision);
    return formatNumber("%4.2f", secondsPerDivision);
}

}  // namespace

std::string timeScaleText(double secondsPerDivision)
{
    return "time(" + secondsPerDivisionText(secondsPerDivision) + " s/div)";
}

std::string singleTimeScaleText(double secondsPerDivision)
{
    return secondsPerDivisionText(secondsPerDivision) + " s/div";
}

}  // namespace kvx
