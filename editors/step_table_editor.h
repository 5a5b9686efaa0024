// The velocity and pressure tables' logic, without a window: one row per step
// with the pending values (box texts the user edits) beside the current ones,
// the limits each box holds a value to (column 1 of the velocity table falls
// from step to step), the keys that move between boxes, and the commands that
// read, load and store.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editors/controller_editor.h"

namespace kvx {

class ShellServices;

enum class StepTable { Velocity, Pressure };

// The tables' entries in the screen security table.
inline constexpr int velocityTableScreenEntry = 13;
inline constexpr int pressureTableScreenEntry = 14;

// The keys that move between the pending boxes.
enum class StepKey { Next, Down, Up };  // Next: Tab and Enter

class StepTableEditor final : public ControllerEditor {
public:
    StepTableEditor(ShellServices& shell, StepTable table);

    // Whether the setup holds the table with at least one step in the value cells.
    static bool available(const ControllerSession& session, StepTable table);
    // The table's steps (its entry count, as far as the 700 value cells hold
    // them) and its first cell (after the parameters, the pressure table
    // after the velocity table's cells), as Read and Load All take them.
    static int stepCount(const ControllerSession& session, StepTable table);
    static int firstCell(const ControllerSession& session, StepTable table);

    StepTable table() const { return table_; }
    int steps() const { return steps_; }
    // "Step %d", counted from 1.
    static std::string stepLabel(int step);
    // "%13s%-5s%13s%-5s%13s%-5s%13s%-5s": both columns' names and units, for
    // the pending and the current half.
    std::string heading() const;

    // Positions number the pending boxes: step r of column 0 is r, of column 1 n + r.
    int position() const { return position_; }
    int positionOf(int step, int column) const { return column * steps_ + step; }
    int stepOf(int position) const { return position % steps_; }
    int columnOf(int position) const { return position / steps_; }

    // A pending box's text (the current box: the text being typed) and the
    // current value's text beside it (13 characters).
    const std::string& pendingText(int step, int column) const;
    std::string currentText(int step, int column) const;
    // Drawn red: the pending text differs from the current text in its first 10 characters.
    bool pendingRed(int step, int column) const;

    // The current box's text as the user types it (15 characters kept).
    void setEditText(const std::string& text);
    const std::string& editText() const { return pendingText(stepOf(position_), columnOf(position_)); }
    // Commits the current box (its value held to its limits, stored in its
    // cell and shown again) and makes box `position` current.
    void commitAndMove(int position);
    void key(StepKey key);

    // The status bar: "%s    min=%-7.*f    max=%-7.*f" for the current box.
    std::string legend() const;
    // The limits of a box now (for column 1 of the velocity table they come
    // from the steps beside it).
    std::pair<double, double> limits(int step, int column) const;

    // Pending boxes take input (level at opening); the commands stay as they
    // were at opening.
    bool boxesEnabled() const { return boxesEnabled_; }

    void read() override;
    void loadAll() override;
    // The current box, committed where it is.
    void commit() override { commitAndMove(position_); }
    void fileOpened() override;
    // A caption refresh: every box text from the cells again. False when the
    // setup no longer holds the table (the window closes).
    bool refreshFromSession() override;
    // "Velocity Table For ..." or "Pressure Table For ...".
    std::string caption() const override;

private:
    bool mayRead() const override { return online_; }
    bool mayWrite() const override { return mayWrite_; }
    int column(int which) const { return (table_ == StepTable::Velocity ? 0 : 2) + which; }
    int cellOf(int step, int column) const { return first_ + 2 * step + column; }
    bool falling(int column) const { return table_ == StepTable::Velocity && column == 1; }
    int sourceParam() const;
    double shownValue(int step, int column) const;
    std::string valueText(int column, double value) const;
    void rewriteTexts();
    void zeroLaterSteps(int step);
    int target(StepKey key) const;

    StepTable table_;
    int steps_ = 0;
    int first_ = 0;
    std::vector<std::array<std::string, 2>> texts_;
    int position_ = 0;
    std::string focusText_;
    bool boxesEnabled_ = false;
    bool online_ = false;
    bool mayWrite_ = false;
    bool commitsLive_ = false;
};

}  // namespace kvx
