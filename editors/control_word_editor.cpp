/*
 * Shows and edits control-word fields directly in the session's pending values, with no copy of
 * its own. buildRows fills the two maps the other methods rely on: fields_ leads from a row to an
 * index in controlWordFields, and cells_ tells which value cells hold the words. Sixteen field
 * indexes belong to each word, so index / 16 picks the word. Pending and current choices are
 * decoded from the value cells at every call, and choose writes its result back there.
 */
#include "editors/control_word_editor.h"

#include "editors/control_word_fields.h"
#include "services/shell_services.h"
#include "setup/session.h"

namespace kvx {

namespace {

constexpr std::size_t redCompareLength = 20;

}  // namespace

ControlWordEditor::ControlWordEditor(ShellServices& shell)
    : WordEditor(shell, controlWordScreenEntry, false)
{
    // Runs here because the overrides, buildRows among them, cannot be reached while the base
    // class is still being constructed.
    follow();
}

bool ControlWordEditor::available(const ControllerSession& session)
{
    return !definedFieldIndices(session).empty();
}

void ControlWordEditor::buildRows()
{
    const ControllerSession& s = session();
    // Row and field index may differ: with fields_ at {0, 2, 17}, row 2 stands for field 17, which
    // lies in word 1.
    fields_ = definedFieldIndices(s);
    cells_ = controlWordCells(s);
}

std::vector<std::string> ControlWordEditor::notes() const
{
    if (hasWords())
        return {};
    return {noWordText};
}

std::uint16_t ControlWordEditor::word(const std::vector<ValueCell>& values, int field) const
{
    // Takes a field index, not a row. Callers check hasWords() first, as there is no word to pick
    // from when cells_ is empty.
    return controlWordsOf(cells_, values)[static_cast<std::size_t>(field / 16)];
}

std::string ControlWordEditor::name(int row) const
{
    return session().controlWordFields[static_cast<std::size_t>(fieldIndex(row))].name.str();
}

std::vector<std::string> ControlWordEditor::choices(int row) const
{
    const ControlWordField& field = session().controlWordFields[static_cast<std::size_t>(fieldIndex(row))];
    std::vector<std::string> texts;
    for (int k = 0; k < field.choiceCount && k < static_cast<int>(maxChoices); ++k)
        texts.push_back(field.choices[static_cast<std::size_t>(k)].str());
    return texts;
}

int ControlWordEditor::pendingChoice(int row) const
{
    if (!hasWords())
        return -1;
    const int index = fieldIndex(row);
    const ControlWordField& field = session().controlWordFields[static_cast<std::size_t>(index)];
    const int choice = fieldChoice(field, index, word(session().pendingValues, index));
    // -1 leaves the list without a selection when the stored bits are beyond the named choices.
    return choice < field.choiceCount ? choice : -1;
}

std::string ControlWordEditor::currentText(int row) const
{
    if (!hasWords())
        return {};
    const int index = fieldIndex(row);
    const ControlWordField& field = session().controlWordFields[static_cast<std::size_t>(index)];
    const int choice = fieldChoice(field, index, word(session().currentValues, index));
    return choice < field.choiceCount ? field.choices[static_cast<std::size_t>(choice)].str() : std::string();
}

bool ControlWordEditor::currentRed(int row) const
{
    const int choice = pendingChoice(row);
    const auto texts = choices(row);
    // A pending value without a name counts as an empty text, so the row is red if the current
    // choice has a text and not if both are empty. Choices with equal texts do not count as
    // different.
    const std::string selected = choice >= 0 ? texts[static_cast<std::size_t>(choice)] : std::string();
    return currentText(row).substr(0, redCompareLength) != selected.substr(0, redCompareLength);
}

bool ControlWordEditor::choose(int row, int choice)
{
    if (row < 0 || row >= rowCount() || !hasWords())
        return false;
    const auto texts = choices(row);
    if (choice < 0 || choice >= static_cast<int>(texts.size()))
        return false;
    if (isReservedChoice(texts[static_cast<std::size_t>(choice)])) {
        askWithoutPolling(shell_, "Reserved is an invalid selection.", "Invalid Selection", Buttons::Ok,
                          Icon::Warning);
        // The pending words are untouched, but the list already shows the refused choice, so the
        // revision goes up to have it set back.
        ++revision_;
        return false;
    }
    ControllerSession& s = session();
    const int index = fieldIndex(row);
    const ControlWordField& field = s.controlWordFields[static_cast<std::size_t>(index)];
    auto words = controlWordsOf(cells_, s.pendingValues);
    std::uint16_t& target = words[static_cast<std::size_t>(index / 16)];
    target = withFieldChoice(field, index, target, choice);
    // Every word this type keeps goes back into its cell; the bits above 16 stay.
    for (std::size_t w = 0; w < cells_.size(); ++w) {
        ValueCell& cell = s.pendingValues[static_cast<std::size_t>(cells_[w])];
        cell.bits = (cell.bits & 0xFFFF0000u) | words[w];
    }
    flags_.editedNotLoaded = true;
    s.fileModified = true;
    ++revision_;
    return true;
}

std::string ControlWordEditor::caption() const
{
    const std::uint8_t type = session().identity.typeCode;
    const char* prefix = type == typeCodeSej || type == typeCodeSzz || type == typeCodeBir ? "Application for"
                                                                                          : "Control Word for";
    return captionWith(prefix, prefix);
}

}  // namespace kvx
