// The plot printout the plots share (and any other chart screen): one page
// with a title, the plot area with its grid, frame and range labels, the
// curves in their colours and widths, the time scale, a legend of the traces
// with their cursor readouts, and the cursor marks. A plot describes what it
// shows in its own plot pixels; the page layout scales that to the printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plots/plot_axis.h"

namespace kvx {

struct PrintCurve {
    std::uint32_t colour = 0;  // 0x00BBGGRR
    int width = 1;
    std::vector<std::vector<PixelPoint>> runs;
};

// A legend line: its text in character columns (the label, the cursor
// readouts and the average), with a line of the trace's colour drawn over the
// swatch columns.
struct PrintLegendRow {
    std::string text;
    std::uint32_t colour = 0;
    int width = 1;
};

struct PlotPrintout {
    std::string title;
    // The plot area the curves and cursors are given in (its pixels).
    int sourceWidth = 1;
    int sourceHeight = 1;
    bool grid = true;
    int gridSpacing = pixelsPerDivision;  // vertical grid lines, in source pixels
    std::vector<PrintCurve> curves;
    std::vector<PixelPoint> cursors;
    std::uint32_t cursorColour = 0;
    std::string topLabel;     // beside the plot's top left (the Y max)
    std::string bottomLabel;  // beside its bottom left (the Y min)
    std::string leftUnder;    // under the plot at its left (the X min)
    std::string rightUnder;   // under the plot at its right (the X max)
    std::string timeText;     // under the plot, centred
    std::string legendHeader;
    std::vector<PrintLegendRow> legend;
    int swatchFrom = 41;  // the colour line's first and last column
    int swatchTo = 46;
    std::vector<std::string> notes;  // further lines under the legend (readouts)
};

// Where the printout's parts stand on a page, in device pixels.
struct PrintoutLayout {
    PixelRect title;
    PixelRect plot;
    PixelRect timeText;
    PixelRect legend;  // one row per legend line (header first), then the notes
    int lineHeight = 0;
    int labelWidth = 0;  // the column left of the plot for its range labels
};

// Writes `text` into `line` from character `column` on (blanks before it as needed).
void placeText(std::string& line, int column, std::string_view text);

// The page layout for a paint area of `pageWidth` x `pageHeight` pixels at
// `dpi`, with text lines `lineHeight` high and characters `charWidth` wide:
// margins of half an inch, the title, the plot at the source's proportions
// (at most what the page leaves), the time text and the legend below it.
PrintoutLayout printoutLayout(const PlotPrintout& printout, int pageWidth, int pageHeight, int dpi, int lineHeight,
                              int charWidth);

// A source point on the printed plot.
PixelPoint printedPoint(const PlotPrintout& printout, const PrintoutLayout& layout, PixelPoint source);

}  // namespace kvx
