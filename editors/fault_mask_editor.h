// The fault mask editor's logic, without a window: a row per fault of the
// setup (one per F line, in the file's order) with its choices and the choice
// the controller holds, under it the rows of its parameter group, moving
// between them, and the commands that read, load and store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editors/word_editor.h"
#include "editors/fault_masks.h"

namespace kvx {

class ShellServices;

// The Fault Mask screen's entry in the screen security table.
inline constexpr int faultMaskScreenEntry = 6;

class FaultMaskEditor final : public WordEditor {
public:
    // Opening follows the controller: reads its values when online.
    explicit FaultMaskEditor(ShellServices& shell);

    // Whether the setup has F lines (the editor exists only then).
    static bool available(const ControllerSession& session);

    enum class RowKind { Fault, Parameter, Heading };
    struct Row {
        RowKind kind = RowKind::Fault;
        int fault = 0;  // which of faultRows()
        int param = -1; // the parameter index of a parameter or heading row
    };
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const Row& row(int r) const { return rows_.at(static_cast<std::size_t>(r)); }
    const FaultRow& fault(int r) const { return faults_.at(static_cast<std::size_t>(row(r).fault)); }

    // The description: the fault's name ("Fault %d" without one) or the parameter's.
    std::string label(int r) const;

    // Fault rows: the choice texts, the pending choice (-1 when the fault is
    // not decoded) and the text of the choice the controller holds.
    std::vector<std::string> choices(int r) const;
    int pendingChoice(int r) const;
    std::string currentChoiceText(int r) const;
    // The user chose `choice`: the fault's bits change in the pending masks.
    void choose(int r, int choice);

    // Parameter rows: the value columns (13 characters) and the units " %-10s".
    std::string pendingText(int r) const;
    std::string currentText(int r) const;
    std::string unitsText(int r) const;
    // Drawn red: a parameter row's pending text (the current row's: the text
    // being typed) differs from the current one in its first 10 characters;
    // a fault row's current choice differs from the pending one.
    bool pendingRed(int r) const;
    bool currentRed(int r) const;

    // The current row (a fault or parameter row) and the text its pending edit holds.
    int currentRow() const { return current_; }
    const std::string& editText() const { return editText_; }
    void setEditText(const std::string& text);
    // Commits the current parameter row's text.
    void commit() override;
    void moveTo(int r);
    // Tab, Enter and Down (next) and Up (previous) through the fault and
    // parameter rows, headings skipped, wrapping at both ends.
    void next();
    void previous();

    // Lines the window shows above the rows: the setup has no mask
    // parameter; it lists its faults out of ascending order.
    std::vector<std::string> notes() const override;

    // "Fault Mask for ..."
    std::string caption() const override;

private:
    // The fault and group rows; the first of them current.
    void buildRows() override;
    bool hasRows() const override { return !faults_.empty(); }
    // The current row's edit shows its pending value again.
    void valuesChanged() override;
    CheckFields checkFields() const override { return {.faultMasks = true}; }
    int stepRow(int from, int direction) const;
    void markChanged();

    std::vector<FaultRow> faults_;
    std::vector<Row> rows_;
    int current_ = -1;
    std::string editText_;
    std::string focusText_;
};

}  // namespace kvx
