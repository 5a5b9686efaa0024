// The control word editor's logic, without a window: one row per control-word
// field of the setup with its choices, the pending choice (from the pending
// words) and the text of the choice the controller holds, choosing a choice
// into the pending words, and the commands that read, load and store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editors/word_editor.h"
#include "setup/session.h"

namespace kvx {

class ShellServices;

// The Control Word screen's entry in the screen security table.
inline constexpr int controlWordScreenEntry = 7;

class ControlWordEditor final : public WordEditor {
public:
    // Opening follows the controller: reads its values when online (see followController).
    explicit ControlWordEditor(ShellServices& shell);

    // Whether the setup defines control-word fields (the editor exists only then).
    static bool available(const ControllerSession& session);

    int rowCount() const { return static_cast<int>(fields_.size()); }
    int fieldIndex(int row) const { return fields_.at(static_cast<std::size_t>(row)); }
    std::string name(int row) const;
    // The field's choice texts (right-aligned in 19 characters).
    std::vector<std::string> choices(int row) const;
    // The choice the pending words hold; -1 when they hold none the field names.
    int pendingChoice(int row) const;
    // The text of the choice the current words hold (empty without one).
    std::string currentText(int row) const;
    // The current text differs from the text of the pending choice (first 20 characters).
    bool currentRed(int row) const;

    // False when the setup defines no control word for this type: the window
    // then says so, and nothing is read or written through cell -1.
    bool hasWords() const { return !cells_.empty(); }
    static constexpr const char* noWordText =
        "The setup file defines no control word parameter (kind O): there is no word to show or change.";
    // noWordText without a word, else none.
    std::vector<std::string> notes() const override;

    // The user chose `choice` in a row's list. A "Reserved" choice is refused
    // with its box and changes nothing; false then (the list shows the pending
    // choice again).
    bool choose(int row, int choice);

    // "Application for ..." on types 5, 9 and 10, "Control Word for ..." otherwise.
    std::string caption() const override;

private:
    void buildRows() override;
    bool hasRows() const override { return !fields_.empty(); }
    bool writable() const override { return hasWords(); }
    CheckFields checkFields() const override { return {.controlWords = true}; }
    std::uint16_t word(const std::vector<ValueCell>& values, int field) const;

    std::vector<int> fields_;
    std::vector<int> cells_;
};

}  // namespace kvx
