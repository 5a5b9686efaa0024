// The printed page of the table builder's graph: the title, the plot with its
// grid, the curve in its colour and width, the value range and the axis
// titles. The content is plain data; printTable draws it on a printer (or
// into a PDF file) as one page of a document named "Parameters".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/configuration.h"

class QFont;
class QPrinter;

namespace kvx {

struct TablePrintout {
    std::string title = "Table";
    int pointCount = 0;               // N: the time axis holds this many entries
    std::vector<float> values;        // the curve, in entry order
    std::uint32_t lineColour = 0;     // 0x00BBGGRR
    int lineWidth = 1;
    PlotColours colours{};            // background, graph, grid, text, fifth
    bool gridOn = true;
    int plotWidth = 0;                // the plot rectangle on the screen, for its proportions
    int plotHeight = 0;
    float valueMax = 0;
    float valueMin = 0;
    int decimals = 0;
    std::string valueTitle;
    double timeSpan = 0;              // seconds across the N entries
};

// Prints the page; false when the printer could not start the document.
bool printTable(QPrinter& printer, const QFont& font, const TablePrintout& printout);

}  // namespace kvx
