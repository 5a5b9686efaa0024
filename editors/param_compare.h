// Compare: every parameter side by side as another source holds it (a
// controller file, or another station on the line with the same setup), as
// the controller holds it now, and as it is pending; the rows that differ
// marked, and the values of the rows the user marks taken into the pending
// values. The window (param_compare_window) shows what this gives.
// Values are compared by their raw bytes, so that display rounding never
// shows as a difference.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "setup/session.h"

namespace kvx {

class ShellServices;

// What sets a row apart.
enum class CompareNote {
    None,
    NotLoaded,  // Load All does not write it (index 3 on types 2, 5 and 9)
    Heading,    // a group heading: no value; Load All does not write it
    StationId,  // each station's own: shown, never compared or taken
};

// The note's text in the window ("not written by Load All", ...); empty for None.
std::string compareNoteText(CompareNote note);

struct CompareRow {
    int index = 0;
    std::string name;
    // Value texts as the parameter editor shows them, trimmed; empty where
    // the value is not known (the controller offline) and for headings.
    std::string other;
    std::string controller;
    std::string pending;
    bool differs = false;
    CompareNote note = CompareNote::None;
};

// The rows of every parameter. `controller` and `pending` may be empty (not
// known, not compared); a row differs when the known values' raw bytes do not
// all agree. Headings and the station id never differ.
std::vector<CompareRow> compareRows(const ControllerSession& session, std::span<const ValueCell> other,
                                    std::span<const ValueCell> controller, std::span<const ValueCell> pending);

class ParamCompare {
public:
    explicit ParamCompare(ShellServices& shell);

    // Compares with a controller file of the session's type (the reader's
    // messages apply; the session's own values and stored table are not
    // changed). False when it cannot be read.
    bool compareFile(const std::filesystem::path& path);
    // Compares with another station on the line: identified first, refused
    // with a message when it does not answer, is the addressed station or has
    // another setup. Needs the program online.
    bool compareStation(char station);
    // The stations that compareStation takes: 0-9 and A-Z but the addressed one.
    std::vector<char> otherStations() const;

    // The column heading of the other source ("A240315.SEJ", "KVX G"); empty
    // before a source was chosen.
    const std::string& otherTitle() const { return otherTitle_; }
    bool controllerRead() const { return controllerRead_; }
    const std::vector<CompareRow>& rows() const { return rows_; }
    // The rows shown: every one, or only those that differ.
    std::vector<int> shownRows(bool onlyDifferences) const;
    int differingRows() const;

    // The check box of a row; rows that cannot be taken (headings, the
    // station id) stay unmarked.
    bool markable(int row) const;
    void setMarked(int row, bool marked);
    bool marked(int row) const;
    // Copies the other source's values of the marked rows into the pending
    // values and unmarks them; how many were taken.
    int takeMarked();

private:
    void readController();
    void rebuild();

    ShellServices& shell_;
    std::vector<ValueCell> other_;
    std::vector<ValueCell> controller_;
    std::vector<CompareRow> rows_;
    std::vector<bool> marked_;
    std::string otherTitle_;
    bool controllerRead_ = false;
};

}  // namespace kvx
