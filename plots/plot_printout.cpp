/*
 * Works out where the parts of a plot's printout stand on a page, without drawing. printoutLayout
 * stacks title, plot, time text and legend from the top margin down, and printedPoint maps source
 * pixels into the plot rectangle it found; placeText fills text lines by column.
 */
#include "plots/plot_printout.h"

#include <algorithm>
#include <cmath>

namespace kvx {

namespace {

constexpr int labelColumns = 8;

}  // namespace

void placeText(std::string& line, int column, std::string_view text)
{
    // A negative column counts as 0, and characters already in the way are overwritten: "xy" at
    // column 4 of "ab" gives "ab", two blanks and "xy".
    const auto at = static_cast<std::size_t>(std::max(column, 0));
    if (line.size() < at + text.size())
        line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

PrintoutLayout printoutLayout(const PlotPrintout& printout, int pageWidth, int pageHeight, int dpi, int lineHeight,
                              int charWidth)
{
    PrintoutLayout layout;
    const int margin = std::max(dpi / 2, 1);
    layout.lineHeight = std::max(lineHeight, 1);
    layout.labelWidth = labelColumns * std::max(charWidth, 1);
    const int usableWidth = std::max(pageWidth - 2 * margin, 1);
    layout.title = {margin, margin, usableWidth, layout.lineHeight};

    // Has to count the same lines that drawLegend writes.
    const int legendLines = static_cast<int>(printout.legend.size() + printout.notes.size()) +
                            (printout.legendHeader.empty() ? 0 : 1);
    const int plotTop = layout.title.bottom() + layout.lineHeight;
    // Under the plot: a line for the X labels, the time text, a gap, the legend.
    const int below = 3 * layout.lineHeight + legendLines * layout.lineHeight;
    const int plotWidth = std::max(usableWidth - layout.labelWidth, 1);
    const int room = std::max(pageHeight - margin - plotTop - below, 1);
    const double aspect = static_cast<double>(std::max(printout.sourceHeight, 1)) / std::max(printout.sourceWidth, 1);
    // The plot takes the full width and the height follows: 3800 wide with a 760 x 380 source
    // gives 1900. When room is less, only the height is cut, so the proportions flatten. Room is
    // at least 1, which std::clamp needs.
    const int plotHeight = std::clamp(static_cast<int>(std::lround(plotWidth * aspect)), 1, room);
    layout.plot = {margin + layout.labelWidth, plotTop, plotWidth, plotHeight};
    layout.timeText = {layout.plot.left, layout.plot.bottom() + layout.lineHeight, plotWidth, layout.lineHeight};
    layout.legend = {margin, layout.timeText.bottom() + layout.lineHeight, usableWidth,
                     legendLines * layout.lineHeight};
    return layout;
}

PixelPoint printedPoint(const PlotPrintout& printout, const PrintoutLayout& layout, PixelPoint source)
{
    // Two factors, because a cut height leaves x and y with different scales.
    const double sx = static_cast<double>(layout.plot.width) / std::max(printout.sourceWidth, 1);
    const double sy = static_cast<double>(layout.plot.height) / std::max(printout.sourceHeight, 1);
    return {layout.plot.left + static_cast<int>(std::lround(source.x * sx)),
            layout.plot.top + static_cast<int>(std::lround(source.y * sy))};
}

}  // namespace kvx
