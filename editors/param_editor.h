// The parameter editor's logic, without a window: the rows of one parameter
// set, the texts each row shows, committing a typed value, moving between rows,
// and the commands that read, load, step and store values in the controller.
// The window (param_editor_window) draws what this gives and forwards keys and
// commands to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editors/editor_commands.h"

namespace kvx {

class ShellServices;
struct ControllerSession;

// The editor's command numbers (menu, toolbar, accelerators, pop-up).
namespace paramcmd {
inline constexpr int exit = 101;
inline constexpr int calc = 102;
inline constexpr int open = 103;
inline constexpr int remove = 104;
inline constexpr int save = 105;
inline constexpr int saveAs = 106;
inline constexpr int print = 107;
inline constexpr int connect = 108;
inline constexpr int read = 109;
inline constexpr int loadAll = 110;
inline constexpr int saveInController = 111;
inline constexpr int compare = 112;  // File > "Compare..." and its toolbar button
inline constexpr int decrease = 51682;
inline constexpr int increase = 51683;
inline constexpr int loadParam = 51684;
inline constexpr int generateHex = 51685;
// Accelerators of table 2011 that have their own numbers.
inline constexpr int layoutOpen = 52000;
inline constexpr int layoutSave = 52682;
inline constexpr int readKey = 52003;
inline constexpr int loadAllKey = 52002;
inline constexpr int saveKey = 52004;
}  // namespace paramcmd

// The Parameter screen's entry in the screen security table.
inline constexpr int parameterScreenEntry = 4;

// Keys that move between rows.
enum class RowKey { Next, Previous, PageDown, PageUp };

class ParamEditor {
public:
    // `set` is 1 (the main set) or 2 (the second set).
    ParamEditor(ShellServices& shell, int set);

    // The parameter indices a set shows, in order; empty when it has none.
    static std::vector<int> rowsOf(const ControllerSession& session, int set);

    int set() const { return set_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int paramIndex(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    bool isHeading(int row) const;

    // The texts of a row: the name right-aligned in 32 characters, the pending
    // and the current value (13 characters), the units " %-11s". A heading
    // shows only its description.
    std::string description(int row) const;
    std::string pendingText(int row) const;
    std::string currentText(int row) const;
    std::string unitsText(int row) const;
    // Drawn red: the pending text differs from the current one in its first 10 characters.
    bool pendingRed(int row) const;
    // The status bar for a row: its limits, or the station id's alphabet.
    std::string statusText(int row) const;

    // The current row and the text its pending box holds.
    int currentRow() const { return current_; }
    const std::string& editText() const { return editText_; }
    // The user changed the current row's text (at most 15 characters are kept).
    void setEditText(const std::string& text);
    // Commits the current row's text into its pending cell and rewrites the text.
    void commit();
    // Commits, then makes `row` current (a heading row is refused).
    void moveTo(int row);
    // Tab, Enter, Down, Up, Page Down and Page Up.
    void key(RowKey key);

    // Whether a command is available now (by online state and the user's level).
    bool enabled(int command) const;
    // Runs Read, Load All, Load Parameter, Save in Controller, Increase or
    // Decrease; false when the command is unknown here or disabled.
    bool run(int command);

    void read();
    void loadAll();
    void loadParameter();
    void saveInController();
    void increase() { step(+1); }
    void decrease() { step(-1); }

    // "Parameters for ..." by the session's file name and online state.
    std::string caption() const;
    // Follows the session after a connection or file change: refreshes the
    // station id cells when the controller changed and rebuilds the row texts.
    // False when the set now has no rows (the window then closes).
    bool refreshFromSession();
    // A controller file was read into the pending values.
    void fileOpened();
    // Compare took values into the pending values: they wait to be loaded.
    void valuesTaken();
    // The closing questions; the editor may close afterwards in every case
    // but Cancel, which `cancellable` offers (another controller is coming).
    bool closing(bool cancellable = false);

    bool editedNotLoaded() const { return flags_.editedNotLoaded; }
    bool loadedNotSaved() const { return flags_.loadedNotSaved; }

    // Raised by every change of the shown texts; the window redraws on it.
    unsigned revision() const { return revision_; }

private:
    ControllerSession& session() const;
    bool online() const;
    bool mayEdit() const;
    bool stationRow(int row) const;
    void commitRow(int row);
    void makeCurrent(int row);
    void refreshTexts();
    int stepRow(int from, int direction) const;
    int pageTarget(int direction) const;
    bool blankHeading(int row) const;
    void step(int direction);
    void rememberIdentity();

    ShellServices& shell_;
    int set_;
    std::vector<int> rows_;
    int current_ = 0;
    std::string editText_;
    std::string focusText_;
    EditorFlags flags_;
    bool suppressCommit_ = false;
    char shownStation_ = '\0';
    std::uint16_t shownIdentity_ = 0;
    bool identityShown_ = false;
    unsigned revision_ = 0;
};

}  // namespace kvx
