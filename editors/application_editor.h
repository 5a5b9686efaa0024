// The Application dialog's logic, without a window: the three application
// words of a valve controller as fourteen lists of choices, which labels the
// chosen application uses, and the commands that read, load and store them
// and open and save controller files with them.
#pragma once

#include <array>
#include <string>

#include "editors/application_fields.h"
#include "editors/editor_commands.h"
#include "setup/session.h"

namespace kvx {

class ShellServices;

// The Application screen's entry in the screen security table.
inline constexpr int applicationScreenEntry = 11;

class ApplicationEditor {
public:
    // Opening: the words of the pending values, then, when online, those the
    // controller holds (read without a message).
    explicit ApplicationEditor(ShellServices& shell);

    const ApplicationWords& words() const { return words_; }
    // The choice a field (in applicationFields order) shows.
    int choice(int field) const;
    // The user chose: only that field's bits change; the dialog is changed.
    void choose(int field, int choice);
    std::array<bool, applicationFieldCount> labelsEnabled() const { return applicationLabelsEnabled(words_); }

    // The lists take input (level at opening); commands as they were at opening.
    bool listsEnabled() const { return listsEnabled_; }
    bool enabled(int command) const;
    bool run(int command);
    // Read: parameters 0, 1 and 2 into the current values and the words.
    void read(bool sayResult = true);
    // Load: the words into parameters 0, 1 and 2 of the controller.
    void load();
    void saveToEeprom();

    // "Application for ..." (with the file name once one is known).
    std::string caption() const;
    // A controller file was read into the pending values: the words follow them.
    void fileOpened();
    // The pending values with the words in cells 0-2, as Save writes them.
    std::vector<ValueCell> valuesToSave() const;
    void closing();

    const EditorFlags& flags() const { return flags_; }
    unsigned revision() const { return revision_; }

private:
    ControllerSession& session() const;
    void takeWords(const std::vector<ValueCell>& values);

    ShellServices& shell_;
    ApplicationWords words_{};
    EditorFlags flags_;
    bool listsEnabled_ = false;
    bool online_ = false;
    bool mayWrite_ = false;
    unsigned revision_ = 0;
};

}  // namespace kvx
