// Printing a plot: the page of a PlotPrintout drawn on a printer (or a PDF
// file) as a document named "Parameters" in the configured printer font, and
// the choices a plot window asks the user for (files, colours, the printer),
// which tests replace.
#pragma once

#include <QFont>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "plots/plot_printout.h"

class QPainter;
class QPrinter;
class QRect;
class QWidget;

namespace kvx {

// Draws the printout on `printer`; false when the document could not be started.
bool printPlot(QPrinter& printer, const QFont& font, const PlotPrintout& printout);
// The printout's page drawn with `painter` (its font set) over `page` at `dpi`.
void paintPrintout(QPainter& painter, const PlotPrintout& printout, const QRect& page, int dpi);

class ShellServices;

struct PlotChoosers {
    // A file to read or to write (the save dialog asks before replacing one); nothing when cancelled.
    using FileChooser = std::function<std::optional<std::string>(QWidget* owner, const std::string& title,
                                                                  const std::string& filter,
                                                                  const std::string& initial)>;
    FileChooser openFile;
    FileChooser saveFile;
    // A colour (0x00BBGGRR); nothing when cancelled.
    std::function<std::optional<std::uint32_t>(QWidget* owner, std::uint32_t colour)> colour;
    // The printer; false when cancelled.
    std::function<bool(QWidget* owner, QPrinter& printer)> printer;

    // The Qt dialogs.
    static PlotChoosers standard();
};

// A plot window's Print: the printer chosen (polls held off meanwhile) and
// the page printed in the configured printer font. False when cancelled.
bool printWithChoice(QWidget* owner, ShellServices& shell, const PlotChoosers& choosers, const PlotPrintout& printout);

}  // namespace kvx
