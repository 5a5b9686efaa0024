/*
 * Lays the faults and their group parameters out as one list of rows and edits the session's
 * pending values through it. The rows keep only indices, so each value or choice text is read from
 * the session when asked for. A mask choice is written at once by choose, while typed text waits
 * in editText_ until commit, which moveTo runs before it leaves a row. focusText_ holds the text
 * the edit began with and tells commit whether anything was typed.
 */
#include "editors/fault_mask_editor.h"

#include <cstdio>

#include "editors/param_values.h"
#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

namespace {

constexpr std::size_t editCapacity = 15;
constexpr std::size_t redCompareLength = 10;

}  // namespace

FaultMaskEditor::FaultMaskEditor(ShellServices& shell) : WordEditor(shell, faultMaskScreenEntry, true)
{
    // Called from this body because virtual calls made inside the base constructor would not reach
    // this class's overrides.
    follow();
}

bool FaultMaskEditor::available(const ControllerSession& session)
{
    // An F line whose fault index is out of range gives no row, so a setup with only such lines
    // counts as having none.
    return !faultRows(session).empty();
}

void FaultMaskEditor::buildRows()
{
    const ControllerSession& s = session();
    faults_ = faultRows(s);
    rows_.clear();
    for (std::size_t f = 0; f < faults_.size(); ++f) {
        rows_.push_back({RowKind::Fault, static_cast<int>(f), -1});
        // A group {4, 5} where parameter 4 has kind 'G' gives a fault row, a heading for 4 and a
        // parameter row for 5. A parameter in two groups gets two rows over the same pending
        // value.
        for (int index : faults_[f].group)
            rows_.push_back({s.params[static_cast<std::size_t>(index)].kind == 'G' ? RowKind::Heading
                                                                                    : RowKind::Parameter,
                             static_cast<int>(f), index});
    }
    // Starting at -1 makes row 0 the first one tried; with no rows the result stays -1.
    current_ = stepRow(-1, +1);
    ++revision_;
}

std::string FaultMaskEditor::label(int r) const
{
    const Row& entry = row(r);
    if (entry.kind != RowKind::Fault)
        return session().params[static_cast<std::size_t>(entry.param)].name.str();
    const FaultRow& f = fault(r);
    if (!f.name.empty())
        return std::string(f.name);
    char text[32];
    std::snprintf(text, sizeof text, "Fault %d", f.bit);
    return text;
}

std::vector<std::string> FaultMaskEditor::choices(int r) const
{
    std::vector<std::string> texts;
    if (row(r).kind == RowKind::Fault)
        for (std::string_view text : maskChoiceTexts(maskCoding(session(), fault(r).bit)))
            texts.emplace_back(text);
    return texts;
}

int FaultMaskEditor::pendingChoice(int r) const
{
    if (row(r).kind != RowKind::Fault)
        return -1;
    return maskChoice(session(), session().pendingValues, fault(r).bit);
}

std::string FaultMaskEditor::currentChoiceText(int r) const
{
    if (row(r).kind != RowKind::Fault)
        return {};
    return std::string(maskChoiceText(session(), session().currentValues, fault(r).bit));
}

void FaultMaskEditor::choose(int r, int choice)
{
    // The range test must come first, because row() throws for an index outside the list.
    if (r < 0 || r >= rowCount() || row(r).kind != RowKind::Fault || choice == pendingChoice(r))
        return;
    if (!setMaskChoice(session(), session().pendingValues, fault(r).bit, choice).empty())
        markChanged();
    ++revision_;
}

std::string FaultMaskEditor::pendingText(int r) const
{
    if (row(r).kind != RowKind::Parameter)
        return {};
    return paramValueText(session(), row(r).param, session().pendingValues[static_cast<std::size_t>(row(r).param)]);
}

std::string FaultMaskEditor::currentText(int r) const
{
    if (row(r).kind != RowKind::Parameter)
        return {};
    return paramValueText(session(), row(r).param, session().currentValues[static_cast<std::size_t>(row(r).param)]);
}

bool FaultMaskEditor::pendingRed(int r) const
{
    if (row(r).kind != RowKind::Parameter)
        return false;
    const std::string pending = r == current_ ? editText_ : pendingText(r);
    // With "123.4567890" against "123.4567891" the first ten characters agree, so the row is not
    // red. Shorter texts are compared whole.
    return pending.substr(0, redCompareLength) != currentText(r).substr(0, redCompareLength);
}

bool FaultMaskEditor::currentRed(int r) const
{
    if (row(r).kind != RowKind::Fault)
        return false;
    const int choice = pendingChoice(r);
    const auto texts = choices(r);
    // An undecoded fault has choice -1 and so an empty pending text; its current text is empty
    // too, and it is not drawn red.
    const std::string pending = choice >= 0 && choice < static_cast<int>(texts.size())
                                    ? texts[static_cast<std::size_t>(choice)]
                                    : std::string();
    return pending != currentChoiceText(r);
}

std::string FaultMaskEditor::unitsText(int r) const
{
    if (row(r).kind != RowKind::Parameter)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, " %-10s", session().params[static_cast<std::size_t>(row(r).param)].units.str().c_str());
    return text;
}

void FaultMaskEditor::setEditText(const std::string& text)
{
    editText_ = text.substr(0, std::min(text.size(), editCapacity));
    ++revision_;
}

void FaultMaskEditor::markChanged()
{
    flags_.editedNotLoaded = true;
    session().fileModified = true;
}

void FaultMaskEditor::valuesChanged()
{
    editText_ = current_ >= 0 && current_ < rowCount() ? pendingText(current_) : std::string();
    // Both texts must be set together: a stale focusText_ would make commit take an untouched cell
    // for an edit.
    focusText_ = editText_;
    ++revision_;
}

void FaultMaskEditor::commit()
{
    if (current_ < 0 || current_ >= rowCount() || row(current_).kind != RowKind::Parameter)
        return;
    if (editText_ == focusText_)
        return;  // untouched: the cell keeps what the text may show only in part
    const int index = row(current_).param;
    session().pendingValues[static_cast<std::size_t>(index)] = typedParamValue(session(), index, editText_);
    // A changed value is an edit like a changed choice: it marks the values
    // as not loaded, so that closing asks to load it.
    markChanged();
    // Reads the text back from the stored value, so the edit shows what was kept, and a second
    // commit finds nothing to do.
    valuesChanged();
}

void FaultMaskEditor::moveTo(int r)
{
    if (r < 0 || r >= rowCount() || row(r).kind == RowKind::Heading)
        return;
    // Must run before current_ changes, since commit writes to the row current_ names.
    commit();
    current_ = r;
    valuesChanged();
}

int FaultMaskEditor::stepRow(int from, int direction) const
{
    const int n = rowCount();
    int r = from;
    for (int k = 0; k < n; ++k) {
        // The second modulo brings a negative remainder back into range: from row 0 upwards with n
        // = 4, -1 becomes 3. The n tries end on the starting row, so a lone selectable row returns
        // itself.
        r = ((r + direction) % n + n) % n;
        if (row(r).kind != RowKind::Heading)
            return r;
    }
    return -1;
}

void FaultMaskEditor::next()
{
    moveTo(stepRow(current_, +1));
}

void FaultMaskEditor::previous()
{
    moveTo(stepRow(current_, -1));
}

std::vector<std::string> FaultMaskEditor::notes() const
{
    std::vector<std::string> lines;
    const ControllerSession& s = session();
    if (s.maskParams[0] < 0 || s.maskParams[0] >= s.paramCount)
        lines.emplace_back("The setup file defines no fault mask parameter (kind M): the faults are listed but "
                           "cannot be shown or changed.");
    if (faultsOutOfOrder(faults_))
        lines.emplace_back("The setup file lists its faults out of ascending order: each fault is shown with the "
                           "parameters of its own F line.");
    return lines;
}

std::string FaultMaskEditor::caption() const
{
    return captionWith("Fault Mask for", "Fault Mask for");
}

}  // namespace kvx
