// What the control word and fault mask editors share, without a window: rows
// built from the setup, which follow the controller as the parameter editor
// does (a new controller is read again, and a new type's values become the
// pending ones), the screen's edit level taken once at opening, and Read, Load
// All and opening a file, after which the rows show the values again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editors/controller_editor.h"

namespace kvx {

class ShellServices;

class WordEditor : public ControllerEditor {
public:
    // The lists (and the value edits) take input: the user's level reached
    // the screen's edit level when the editor opened.
    bool editsEnabled() const { return editsEnabled_; }

    // Lines the window shows above the rows (what the setup lacks, for one).
    virtual std::vector<std::string> notes() const { return {}; }

    void read() override;
    void loadAll() override;
    void fileOpened() override;
    // Follows the session: a new controller is read again; false when the
    // setup now has no rows (the window closes).
    bool refreshFromSession() override;
    // Counts the times the rows were built from a setup: a window makes its
    // row widgets again when it changes (a new controller may have other rows).
    int rowsBuilt() const { return rowsBuilt_; }

protected:
    // `refreshAllAfterLoad`: after Load All the main window's caption (and
    // with it every screen's) is refreshed even when the station id stayed.
    WordEditor(ShellServices& shell, int screenEntry, bool refreshAllAfterLoad);

    // Builds the rows and follows the controller; the derived editor calls it
    // once it is built, and it runs again for every new controller.
    void follow();
    // The rows from the setup, before the values are read.
    virtual void buildRows() = 0;
    virtual bool hasRows() const = 0;
    // The values changed (read, loaded, from a file): the rows show them again.
    virtual void valuesChanged() { ++revision_; }
    // Whether there is anything to write (the setup defines the words).
    virtual bool writable() const { return true; }

private:
    bool mayRead() const override;
    bool mayWrite() const override;

    int screenEntry_;
    bool refreshAllAfterLoad_;
    bool editsEnabled_ = false;
    char shownStation_ = '\0';
    std::uint16_t shownIdentity_ = 0;
    int rowsBuilt_ = 0;
};

}  // namespace kvx
