// The Application dialog's logic, without a window: the three application
// words of a valve controller as fourteen lists of choices, which labels the
// chosen application uses, and the commands that read, load and store them
// and open and save controller files with them.
#pragma once

#include <array>
#include <string>

#include "editors/application_fields.h"
#include "editors/controller_editor.h"
#include "setup/session.h"

namespace kvx {

class ShellServices;

// The Application screen's entry in the screen security table.
inline constexpr int applicationScreenEntry = 11;

class ApplicationEditor final : public ControllerEditor {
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

    // The lists take input (level at opening); the commands stay as they were at opening.
    bool listsEnabled() const { return listsEnabled_; }

    // Read: parameters 0, 1 and 2 into the current values and the words.
    void read() override { readWords(true); }
    // Load: the words into parameters 0, 1 and 2 of the controller.
    void loadAll() override;
    // A controller file was read into the pending values: the words follow them.
    void fileOpened() override;
    // "Application for ..." (with the file name once one is known).
    std::string caption() const override;

    // The pending values with the words in cells 0-2, as Save writes them.
    std::vector<ValueCell> valuesToSave() const;
    // The words as the lists show them, as Load and Save take them: each
    // field holds the choice its list shows (a value no choice names, the
    // first choice); the bits of no field keep their values.
    ApplicationWords shownWords() const;

private:
    CommandKind kindOf(int command) const override { return dialogKindOf(command, false); }
    bool mayRead() const override { return online_; }
    bool mayWrite() const override { return mayWrite_; }
    CheckFields checkFields() const override { return {.application = true}; }
    void readWords(bool sayResult);
    void takeWords(const std::vector<ValueCell>& values);
    // The shown words into the low 16 bits of cells 0-2.
    void putWords(std::vector<ValueCell>& values) const;

    ApplicationWords words_{};
    bool listsEnabled_ = false;
    bool online_ = false;
    bool mayWrite_ = false;
};

}  // namespace kvx
