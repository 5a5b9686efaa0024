// The Print Parameters dialog: the source (pending values, the controller's
// current values or a controller file), the printer font, and printing the
// printout's lines on a printer or into a PDF file.
#pragma once

#include <QDialog>

#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editors/param_printout.h"

class QFont;
class QLineEdit;
class QPrinter;
class QRadioButton;

namespace kvx {

class ShellServices;

// Draws the lines on `printer` as a document named "Parameters": the font at
// its point size, one line per row of the font's line spacing at x = 5
// character widths and row n + 2, a new page when a row passes the lines per
// page (page height / line spacing - 6). False when the document could not be
// started (nothing printed).
bool printLines(QPrinter& printer, const QFont& font, const std::vector<std::string>& lines);

// Lets the user choose the printer (the print dialog); false when cancelled.
using PrinterChooser = std::function<bool(QPrinter&)>;

// The lines a set of cells prints as (the whole printout unless replaced).
using PrintoutMaker = std::function<std::vector<std::string>(const ControllerSession&, std::span<const ValueCell>,
                                                             std::string_view heading, const std::tm&)>;

class TParamPrintDialog final : public QDialog {
    Q_OBJECT
public:
    // `chooser` replaces the print dialog (tests print into a PDF file).
    TParamPrintDialog(ShellServices& shell, QWidget* parent, PrinterChooser chooser = {});

    QRadioButton* pendingButton() const { return pending_; }
    QRadioButton* currentButton() const { return current_; }
    QRadioButton* fileButton() const { return file_; }
    QLineEdit* pathEdit() const { return path_; }

    // Print (the OK button): gathers the chosen source and prints it; the
    // dialog closes only after a successful print.
    void print();
    // Browse: a controller file of the session's type into the path, and the File source.
    void browse();
    // The printer font: chosen in the font dialog, then set.
    void choosePrinterFont();
    // Stores the printer font in the settings and writes the configuration
    // file at once; a write that fails is told with its reason.
    void setPrinterFont(const QFont& font);
    // Prints these lines in place of the whole printout (a table window prints its table).
    void setPrintout(PrintoutMaker printout) { printout_ = std::move(printout); }

private:
    ShellServices& shell_;
    PrinterChooser chooser_;
    PrintoutMaker printout_;
    QRadioButton* pending_ = nullptr;
    QRadioButton* current_ = nullptr;
    QRadioButton* file_ = nullptr;
    QLineEdit* path_ = nullptr;
};

// The main window's Print Parameters: the dialog, modal over `parent`.
void runPrintParameters(ShellServices& shell, QWidget* parent);
// The same dialog printing only the velocity or the pressure table.
void runPrintTable(ShellServices& shell, QWidget* parent, PrintedTable table);

}  // namespace kvx
