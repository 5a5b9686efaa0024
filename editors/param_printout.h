// The parameter printout as text: one line per parameter, the type-specific
// decoding of the application words, the velocity and pressure tables, the
// fault masks and the control-word fields, and the split into pages. The
// print dialog draws these lines; everything here is testable without a printer.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/session.h"

namespace kvx {

class Host;
class Link;

// "ES-%4.4d  %s-%c  TYPE-%c ": ES number, type name, station id, type letter.
std::string printoutHeading(const ControllerSession& session);

// A local time in the form of the C library's ctime, without its line feed:
// "Wed Jun 30 21:49:08 1993".
std::string ctimeText(const std::tm& localTime);

// The printout of `values` (parameter cells, then the table cells) in order. An
// empty string is a blank line: it advances the line count and draws nothing.
// Nothing (an empty list) when the setup has no parameters.
std::vector<std::string> printoutLines(const ControllerSession& session, std::span<const ValueCell> values,
                                       std::string_view heading, const std::tm& localTime);

enum class PrintedTable { Velocity, Pressure };

// One table as the printout shows it on type 5: the heading line with the
// time, a blank, then the table's section. Nothing when the setup has no
// parameters or no such table.
std::vector<std::string> tablePrintoutLines(const ControllerSession& session, std::span<const ValueCell> values,
                                            std::string_view heading, const std::tm& localTime, PrintedTable table);

// Lines per page for a page and line height in device pixels: page / line - 6,
// never below 0.
int printoutLinesPerPage(int pageHeight, int lineHeight);

// The lines of each page, each at its row on the page (blank rows as empty
// strings). Before a line is drawn, when its row exceeds `linesPerPage` a new
// page starts at row 0; a blank only advances the row, so it never starts a page.
std::vector<std::vector<std::string>> paginatePrintout(const std::vector<std::string>& lines, int linesPerPage);

enum class PrintSource { Pending, Current, File };

struct PrintSet {
    std::vector<ValueCell> cells;
    std::string heading;
};

// The cells and heading to print from a source, with the messages of each:
// Pending copies the pending values. Current needs `online` ("NOT ONLINE"
// captioned "Print" with a beep otherwise), reads every parameter into the
// current values (each failure is reported and the next one read) and copies
// them. File needs a path (a beep otherwise) and reads the controller file into
// a temporary set of cells, never into the pending values; a refused file
// gives nothing. Nothing means: print nothing and stay in the dialog.
std::optional<PrintSet> gatherPrintSet(Link& link, ControllerSession& session, Host& host, PrintSource source,
                                       const std::filesystem::path& file);

}  // namespace kvx
