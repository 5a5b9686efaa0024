/*
 * Keeps the texts of a two-column table's boxes and the session's pending cells in agreement.
 * Typing changes only a text; committing the box parses it, holds the number to its limits, writes
 * the cell and formats the text again. rewriteTexts() goes the other way, from cells to texts,
 * after a read, a load, an opened file or a refresh. In the velocity table's column 1 the limits
 * come from the neighbouring boxes' texts, and a 0 there also clears the later steps.
 */
#include "editors/step_table_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editors/param_values.h"
#include "services/shell_services.h"
#include "setup/session.h"
#include "setup/values.h"

namespace kvx {

namespace {

constexpr std::size_t editCapacity = 15;
constexpr std::size_t shownLength = 10;  // what red marking and the limits read of a box text
constexpr int maxDecimals = 10;

// Text without a number gives 0, and so do infinities and NaN, which therefore never reach a cell
// from a box.
double numberIn(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

const std::string& noText()
{
    // Static because pendingText() returns a reference, which must outlive the call.
    static const std::string empty;
    return empty;
}

// Above `upper` becomes `upper`, else below `lower` becomes `lower`.
double heldWithin(double value, double lower, double upper)
{
    // The bounds may arrive crossed, since they can come from neighbouring texts; std::clamp would
    // not allow that. With lower 80 and upper 60, a value of 70 becomes 60.
    if (value > upper)
        return upper;
    return value < lower ? lower : value;
}

}  // namespace

StepTableEditor::StepTableEditor(ShellServices& shell, StepTable table) : ControllerEditor(shell), table_(table)
{
    const ControllerSession& s = session();
    online_ = s.identity.online;
    boxesEnabled_ = levelAllowsEdit(table == StepTable::Velocity ? velocityTableScreenEntry : pressureTableScreenEntry);
    mayWrite_ = online_ && boxesEnabled_;
    steps_ = stepCount(s, table);
    first_ = firstCell(s, table);
    rewriteTexts();
    commitsLive_ = true;
}

namespace {

char letterOf(StepTable table)
{
    return table == StepTable::Velocity ? 'V' : 'P';
}

}  // namespace

int StepTableEditor::firstCell(const ControllerSession& s, StepTable table)
{
    // The cap is applied while the value is still 64 bits wide, so narrowing to int cannot
    // overflow. A table starting past the cells then gets room for 0 steps in stepCount().
    return static_cast<int>(std::min<std::int64_t>(tableFirstCell(s, letterOf(table)), maxParams));
}

int StepTableEditor::stepCount(const ControllerSession& s, StepTable table)
{
    if (s.paramCount <= 0)
        return 0;
    // A step takes two cells: with 700 cells and a first cell of 695, five are left, which is room
    // for 2 steps.
    const int room = (static_cast<int>(maxParams) - firstCell(s, table)) / 2;
    return std::clamp(tableEntryCount(s, letterOf(table)), 0, std::max(room, 0));
}

bool StepTableEditor::available(const ControllerSession& session, StepTable table)
{
    return stepCount(session, table) > 0;
}

std::string StepTableEditor::stepLabel(int step)
{
    char text[24];
    std::snprintf(text, sizeof text, "Step %d", step + 1);
    return text;
}

std::string StepTableEditor::heading() const
{
    const TableColumnDef& a = session().tableColumns[static_cast<std::size_t>(column(0))];
    const TableColumnDef& b = session().tableColumns[static_cast<std::size_t>(column(1))];
    // Four fields of 13 + 5 characters make at least 72; longer names are cut by snprintf at the
    // buffer's end.
    char text[160];
    std::snprintf(text, sizeof text, "%13s%-5s%13s%-5s%13s%-5s%13s%-5s", a.name.str().c_str(), a.units.str().c_str(),
                  b.name.str().c_str(), b.units.str().c_str(), a.name.str().c_str(), a.units.str().c_str(),
                  b.name.str().c_str(), b.units.str().c_str());
    return text;
}

std::string StepTableEditor::valueText(int which, double value) const
{
    const TableColumnDef& c = session().tableColumns[static_cast<std::size_t>(column(which))];
    // Passing through float, as the cell does, gives the same text that rewriteTexts() would later
    // make from that cell.
    return formatValue(ValueCell::fromFloat(static_cast<float>(value)), c.precision, 'I');
}

const std::string& StepTableEditor::pendingText(int step, int which) const
{
    if (step < 0 || step >= steps_ || which < 0 || which > 1)
        return noText();
    return texts_[static_cast<std::size_t>(step)][static_cast<std::size_t>(which)];
}

std::string StepTableEditor::currentText(int step, int which) const
{
    if (step < 0 || step >= steps_ || which < 0 || which > 1)
        return {};
    const TableColumnDef& c = session().tableColumns[static_cast<std::size_t>(column(which))];
    return formatValue(session().currentValues[static_cast<std::size_t>(cellOf(step, which))], c.precision, 'I');
}

bool StepTableEditor::pendingRed(int step, int which) const
{
    // Texts are compared, not numbers, so a typed 5 beside a current 5.00 is red until the commit
    // formats it.
    return pendingText(step, which).substr(0, shownLength) != currentText(step, which).substr(0, shownLength);
}

void StepTableEditor::rewriteTexts()
{
    texts_.assign(static_cast<std::size_t>(steps_), {});
    for (int r = 0; r < steps_; ++r)
        for (int c = 0; c < 2; ++c) {
            const TableColumnDef& def = session().tableColumns[static_cast<std::size_t>(column(c))];
            texts_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                formatValue(session().pendingValues[static_cast<std::size_t>(cellOf(r, c))], def.precision, 'I');
        }
    // stepOf() and columnOf() divide by steps_, so an empty table must not get this far. The clamp
    // is for a table that has shrunk: position 19 of 10 steps becomes 7 when 4 are left.
    if (steps_ > 0) {
        position_ = std::clamp(position_, 0, 2 * steps_ - 1);
        // The text that commitAndMove() compares with to tell whether the user changed the box.
        focusText_ = editText();
    }
    ++revision_;
}

void StepTableEditor::setEditText(const std::string& text)
{
    if (steps_ == 0)
        return;
    texts_[static_cast<std::size_t>(stepOf(position_))][static_cast<std::size_t>(columnOf(position_))] =
        text.substr(0, std::min(text.size(), editCapacity));
    ++revision_;
}

int StepTableEditor::sourceParam() const
{
    const int source = session().tableColumns[static_cast<std::size_t>(column(1))].sourceParam;
    return source >= 0 && source < session().paramCount ? source : -1;
}

double StepTableEditor::shownValue(int step, int which) const
{
    return numberIn(pendingText(step, which).substr(0, shownLength));
}

std::pair<double, double> StepTableEditor::limits(int step, int which) const
{
    const TableColumnDef& c = session().tableColumns[static_cast<std::size_t>(column(which))];
    if (!falling(which))
        return {c.minimum, c.maximum};
    double upper = c.maximum;  // step 0 without a source parameter
    // With column 1 showing 90, 60 and 30, step 1 may hold 30 to 90. Step 0 is bounded above by
    // the source parameter's pending value when there is one, and the last step is bounded below
    // by 0.
    if (step > 0) {
        upper = shownValue(step - 1, which);
    } else if (const int source = sourceParam(); source >= 0) {
        upper = paramCellNumber(session(), source, session().pendingValues[static_cast<std::size_t>(source)]);
    }
    const double lower = step + 1 < steps_ ? shownValue(step + 1, which) : 0.0;
    return {lower, upper};
}

void StepTableEditor::commitAndMove(int target)
{
    if (steps_ == 0 || target < 0 || target >= 2 * steps_)
        return;
    ControllerSession& s = session();
    const int step = stepOf(position_);
    const int which = columnOf(position_);
    // This has to be a copy: rewriteTexts() below replaces the box's text with the old value from
    // its cell.
    const std::string text = editText();
    // Passing through a box without changing its text does not mark the setup as modified. Once
    // both flags are set, later edits skip this block.
    if (commitsLive_ && (!flags_.editedNotLoaded || !s.fileModified) && text != focusText_) {
        s.fileModified = true;
        flags_.editedNotLoaded = true;
        // The caption refresh a change brings rewrites every box from its cell.
        rewriteTexts();
    }
    double value = numberIn(text);
    // This must come before limits(): with 90, 60 and 30 shown, a 0 typed in step 1 would
    // otherwise be raised to step 2's 30. Once the later steps show 0, the lower limit is 0 and
    // the typed 0 stands.
    if (falling(which) && value == 0)
        zeroLaterSteps(step);
    const auto [lower, upper] = limits(step, which);
    value = heldWithin(value, lower, upper);
    s.pendingValues[static_cast<std::size_t>(cellOf(step, which))] = ValueCell::fromFloat(static_cast<float>(value));
    texts_[static_cast<std::size_t>(step)][static_cast<std::size_t>(which)] = valueText(which, value);
    position_ = target;
    // Taken after position_ has moved, so it is the new box's text, or the newly formatted one
    // when the target is the same box.
    focusText_ = editText();
    ++revision_;
}

// A velocity of 0 ends the table: every later step shows 0 in both boxes (a
// column that cannot hold 0, its nearest limit), and its cells take what
// they show, so that Load All writes what the window shows.
void StepTableEditor::zeroLaterSteps(int step)
{
    ControllerSession& s = session();
    bool changed = false;
    for (int later = step + 1; later < steps_; ++later)
        for (int c = 0; c < 2; ++c) {
            const auto [lower, upper] = limits(later, c);
            // Column 1 takes 0 whatever its limits; column 0 with a minimum of 5 takes 5.
            const double value = falling(c) ? 0.0 : heldWithin(0.0, lower, upper);
            const ValueCell cell = ValueCell::fromFloat(static_cast<float>(value));
            ValueCell& pending = s.pendingValues[static_cast<std::size_t>(cellOf(later, c))];
            // Compared before the cell is overwritten, so clearing steps that already hold these
            // values does not mark the setup as modified.
            changed = changed || pending != cell;
            pending = cell;
            texts_[static_cast<std::size_t>(later)][static_cast<std::size_t>(c)] = valueText(c, value);
        }
    if (changed && commitsLive_) {
        s.fileModified = true;
        flags_.editedNotLoaded = true;
    }
}

int StepTableEditor::target(StepKey key) const
{
    const int n = steps_;
    const int p = position_;
    switch (key) {
    case StepKey::Next:
        if (p < n)
            return n + p;  // column 1 of the same step
        // From column 1 on to column 0 of the next step, and from the last step back to the first.
        // With 4 steps, Next goes 1, 5, 2, while 7 leads to 0.
        return p - n + 1 < n ? p - n + 1 : 0;
    case StepKey::Down: return (p + 1) % (2 * n);
    // Adding 2 * n first keeps the remainder from going negative: with 4 steps, Up from 0 gives 7.
    case StepKey::Up: return (p + 2 * n - 1) % (2 * n);
    }
    return p;
}

void StepTableEditor::key(StepKey key)
{
    if (steps_ > 0)
        commitAndMove(target(key));
}

std::string StepTableEditor::legend() const
{
    if (steps_ == 0)
        return {};
    const int step = stepOf(position_);
    const int which = columnOf(position_);
    const TableColumnDef& c = session().tableColumns[static_cast<std::size_t>(column(which))];
    // printf treats a negative precision as missing and would print six decimals, so it is raised
    // to 0.
    const int decimals = std::clamp(c.precision, 0, maxDecimals);
    const auto [lower, upper] = limits(step, which);
    char text[200];
    std::snprintf(text, sizeof text, "%s    min=%-7.*f    max=%-7.*f", c.name.str().c_str(), decimals, lower, decimals,
                  upper);
    std::string line = text;
    if (falling(which) && step == 0 && sourceParam() < 0)
        line += "    (no source parameter: the column's maximum)";
    return line;
}

void StepTableEditor::read()
{
    if (readControllerValues(shell_, flags_) == ReadOutcome::NotOnline)
        return;
    rewriteTexts();
    shell_.host().beep();
}

void StepTableEditor::loadAll()
{
    // Commits the box being typed in, without moving, so that its value is in the cell before the
    // load starts.
    commitAndMove(position_);
    const LoadResult result = loadAllValues(shell_, flags_, [this] { saveToMemory(); });
    if (result.outcome == LoadOutcome::NotOnline || result.outcome == LoadOutcome::Declined)
        return;
    rewriteTexts();
    // Other outcomes that get this far still refresh the boxes, but without the beep.
    if (result.outcome == LoadOutcome::Loaded)
        shell_.host().beep();
}

std::string StepTableEditor::caption() const
{
    const char* prefix = table_ == StepTable::Velocity ? "Velocity Table For" : "Pressure Table For";
    return captionWith(prefix, prefix);
}

bool StepTableEditor::refreshFromSession()
{
    const ControllerSession& s = session();
    // Both must be set before rewriteTexts(), which sizes the texts, finds the cells and clamps
    // the position by them.
    steps_ = stepCount(s, table_);
    first_ = firstCell(s, table_);
    rewriteTexts();
    return steps_ > 0;
}

void StepTableEditor::fileOpened()
{
    flags_.editedNotLoaded = true;
    rewriteTexts();
}

}  // namespace kvx
