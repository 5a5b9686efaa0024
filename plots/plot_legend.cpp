/*
 * Builds the legend's text lines from the column tables, so that headers and readouts share one
 * set of character positions. readouts() formats a row's six strings, and placeReadouts() puts
 * them into a line through the member pointers in readoutColumns.
 */
#include "plots/plot_legend.h"

#include "plots/plot_axis.h"
#include "plots/plot_printout.h"

namespace kvx::legend {

std::string headerText()
{
    std::string line;
    for (const Header& header : headers)
        placeText(line, header.column, header.text);
    return line;
}

bool isReadoutHeader(const Header& header)
{
    // From 47 up to but not including 90, so the headers at 1, 41 and 97 drop out.
    return header.column >= x1 && header.column < average;
}

std::string readoutHeaderText()
{
    std::string line;
    for (const Header& header : headers)
        if (isReadoutHeader(header))
            placeText(line, header.column, header.text);
    return line;
}

Readouts readouts(double x1, double y1, bool firstShown, double x2, double y2, bool secondShown)
{
    Readouts out;
    out.x1 = firstShown ? formatNumber("%4.1f", x1) : offReadout;
    out.y1 = firstShown ? formatNumber("%7.1f", y1) : "";
    out.x2 = secondShown ? formatNumber("%4.1f", x2) : offReadout;
    out.y2 = secondShown ? formatNumber("%7.1f", y2) : "";
    // Second minus first, so dX is negative when the second cursor is the earlier; otherwise both
    // stay empty.
    if (firstShown && secondShown) {
        out.dx = formatNumber(" %4.1f ", x2 - x1);
        out.dy = formatNumber(" %7.1f ", y2 - y1);
    }
    return out;
}

void placeReadouts(std::string& line, const Readouts& readouts)
{
    for (const ReadoutColumn& column : readoutColumns)
        placeText(line, column.column, readouts.*column.text);
}

}  // namespace kvx::legend
