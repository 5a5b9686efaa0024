/*
 * Turns the packed bits of a session's values into named choices and back. fieldRows reads, and
 * targets() sets, the same three groups under matching conditions: control-word fields, decoded
 * faults and, on SEK, application settings. For a change, parseFieldChange splits the text, then
 * applyFieldChanges looks the name up among the targets and calls that target's setter with the
 * position of the choice. The setters work on a vector of cells that the caller owns, so sending
 * the result to a controller is the caller's task. valveLines stands apart and only formats the
 * valve library.
 */
#include "tools/kvxtool/field_commands.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "editors/application_fields.h"
#include "editors/control_word_fields.h"
#include "editors/fault_masks.h"
#include "editors/valve_library.h"

namespace kvx {

namespace {

// Drops blanks and tabs at both ends and keeps those inside. For "  Oil temp " the first kept
// character is at 2 and the last at 9, so 9 - 2 + 1 = 8 characters remain.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    // Text with nothing but blanks has no first character to keep, and substr would throw on npos.
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string lowered(std::string_view text)
{
    std::string out = trimmed(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool sameName(std::string_view a, std::string_view b)
{
    return lowered(a) == lowered(b);
}

// What a name can stand for, and how to set it.
struct Target {
    std::string name;
    std::vector<std::string> choices;
    // The int is a position in `choices`, so that list must keep the order of the choice numbers,
    // with no entry left out.
    std::function<void(std::vector<ValueCell>&, int)> set;
};

// The conditions for each group must stay in step with fieldRows, or a field would be shown that
// cannot be set, or the reverse. The setters refer to `s`, so the targets must not outlive the
// session.
std::vector<Target> targets(const ControllerSession& s)
{
    std::vector<Target> all;
    const std::vector<int> cells = controlWordCells(s);
    if (!cells.empty())
        for (int index : definedFieldIndices(s)) {
            const ControlWordField& field = s.controlWordFields[static_cast<std::size_t>(index)];
            Target target{trimmed(field.name.view()), {}, {}};
            for (int k = 0; k < field.choiceCount && k < static_cast<int>(maxChoices); ++k)
                target.choices.push_back(field.choices[static_cast<std::size_t>(k)].str());
            // `cells` is copied into the setter because it is local to this function.
            target.set = [&s, cells, index](std::vector<ValueCell>& values, int choice) {
                const ControlWordField& f = s.controlWordFields[static_cast<std::size_t>(index)];
                // The words are read from `values` on each call, so a second change in the same
                // word builds on the first instead of undoing it.
                auto words = controlWordsOf(cells, values);
                // Sixteen fields' indices share a word: index 35 lies in word 35 / 16 = 2.
                words[static_cast<std::size_t>(index / 16)] =
                    withFieldChoice(f, index, words[static_cast<std::size_t>(index / 16)], choice);
                for (std::size_t w = 0; w < cells.size(); ++w) {
                    ValueCell& cell = values[static_cast<std::size_t>(cells[w])];
                    // A word fills only the low half of its cell, and the high half is kept. A
                    // cell of 0x00120034 with the new word 0x0035 becomes 0x00120035. Words that
                    // did not change get their own bits back.
                    cell.bits = (cell.bits & 0xFFFF0000u) | words[w];
                }
            };
            all.push_back(std::move(target));
        }
    for (const FaultRow& row : faultRows(s)) {
        const MaskCoding coding = maskCoding(s, row.bit);
        if (row.name.empty() || coding == MaskCoding::NotDecoded)
            continue;
        Target target{trimmed(row.name), {}, {}};
        for (std::string_view text : maskChoiceTexts(coding))
            target.choices.emplace_back(text);
        // Copied so that the setter does not depend on the loop's row, which is gone when it is
        // called.
        const int bit = row.bit;
        target.set = [&s, bit](std::vector<ValueCell>& values, int choice) { setMaskChoice(s, values, bit, choice); };
        all.push_back(std::move(target));
    }
    // The application settings are packed in the first three parameters, so a session with fewer
    // has none to offer.
    if (s.identity.typeCode == typeCodeSek && s.paramCount >= 3)
        for (const ApplicationField& field : applicationFields()) {
            Target target{std::string(field.label), {}, {}};
            for (const ApplicationChoice& choice : field.choices)
                target.choices.emplace_back(choice.text);
            // The setter keeps a reference into the list from applicationFields(), which must live
            // as long as the target.
            target.set = [&field](std::vector<ValueCell>& values, int choice) {
                ApplicationWords words{};
                for (std::size_t k = 0; k < words.size(); ++k)
                    words[k] = static_cast<std::uint16_t>(values[k].bits);
                setApplicationChoice(field, words, choice);
                for (std::size_t k = 0; k < words.size(); ++k)
                    values[k].bits = (values[k].bits & 0xFFFF0000u) | words[k];
            };
            all.push_back(std::move(target));
        }
    return all;
}

// The full name is tried first, then the name less one final colon: "Mode:" is matched by both
// "mode:" and "MODE". The test for an empty name must come before back(), which needs at least one
// character.
bool namesTarget(const Target& target, const std::string& name)
{
    if (sameName(target.name, name))
        return true;
    // An application label matches without its colon too.
    return !target.name.empty() && target.name.back() == ':' &&
           sameName(std::string_view(target.name).substr(0, target.name.size() - 1), name);
}

// Used in the message for an unknown choice. Reserved choices are listed as well, since `choices`
// keeps them to hold the positions right.
std::string choiceList(const Target& target)
{
    std::string list;
    for (const std::string& choice : target.choices)
        list += (list.empty() ? "" : ", ") + trimmed(choice);
    return list;
}

}  // namespace

// Reads from `values`, not from the session's current values, so it can also show cells that have
// not been sent. The session supplies only the definitions.
std::vector<FieldRow> fieldRows(const ControllerSession& s, std::span<const ValueCell> values)
{
    std::vector<FieldRow> rows;
    const std::vector<int> cells = controlWordCells(s);
    if (!cells.empty()) {
        const auto words = controlWordsOf(cells, values);
        for (int index : definedFieldIndices(s)) {
            const ControlWordField& field = s.controlWordFields[static_cast<std::size_t>(index)];
            const int choice = fieldChoice(field, index, words[static_cast<std::size_t>(index / 16)]);
            // The bits can hold a number past the field's last choice. With three choices, 0 to 2
            // have a text and 3 gives an empty one instead of an index outside the choices.
            const std::string text =
                choice < field.choiceCount ? trimmed(field.choices[static_cast<std::size_t>(choice)].view()) : "";
            rows.push_back({FieldRow::Kind::ControlWord, trimmed(field.name.view()), text});
        }
    }
    for (const FaultRow& row : faultRows(s))
        if (!row.name.empty() && maskCoding(s, row.bit) != MaskCoding::NotDecoded)
            rows.push_back(
                {FieldRow::Kind::FaultMask, trimmed(row.name), std::string(maskChoiceText(s, values, row.bit))});
    // `values` comes from the caller and may be shorter than the session's parameters, so its own
    // size is tested before the first three cells are read.
    if (s.identity.typeCode == typeCodeSek && s.paramCount >= 3 && values.size() >= 3) {
        const ApplicationWords words{static_cast<std::uint16_t>(values[0].bits),
                                     static_cast<std::uint16_t>(values[1].bits),
                                     static_cast<std::uint16_t>(values[2].bits)};
        for (const ApplicationField& field : applicationFields())
            rows.push_back({FieldRow::Kind::Application, std::string(field.label),
                            trimmed(field.choices[static_cast<std::size_t>(applicationChoice(field, words))].text)});
    }
    return rows;
}

// An application label brings its own colon, so only a blank is put after it.
std::vector<std::string> fieldLines(const ControllerSession& s, std::span<const ValueCell> values)
{
    std::vector<std::string> lines;
    for (const FieldRow& row : fieldRows(s, values))
        lines.push_back(row.kind == FieldRow::Kind::Application ? row.name + " " + row.choice
                                                                : row.name + ": " + row.choice);
    return lines;
}

// The first '=' splits the text, so a choice may contain one: "A=B=C" gives the name "A" and the
// choice "B=C". An empty choice passes here and is left for applyFieldChanges to look up.
bool parseFieldChange(const std::string& text, FieldChange& change)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    change.name = trimmed(std::string_view(text).substr(0, equals));
    change.choice = trimmed(std::string_view(text).substr(equals + 1));
    return !change.name.empty();
}

std::string applyFieldChanges(const ControllerSession& session, std::vector<ValueCell>& values,
                              const std::vector<FieldChange>& changes)
{
    const std::vector<Target> all = targets(session);
    // All changes go into a copy, so an error in the third leaves no trace of the first two in the
    // caller's values.
    std::vector<ValueCell> changed = values;
    for (const FieldChange& change : changes) {
        const Target* found = nullptr;
        // The search goes on after a match, because only a full pass shows that a name fits a
        // second target.
        for (const Target& target : all)
            if (namesTarget(target, change.name)) {
                if (found)
                    return "kvxtool: " + change.name + " names more than one field";
                found = &target;
            }
        if (!found)
            return "kvxtool: no control-word field, fault or application setting is named " + change.name;
        // When two choices have the same text, the first one is taken.
        const auto choice = std::find_if(found->choices.begin(), found->choices.end(),
                                         [&](const std::string& text) { return sameName(text, change.choice); });
        if (choice == found->choices.end())
            return "kvxtool: " + found->name + " has no choice " + change.choice + " (choices: " +
                   choiceList(*found) + ")";
        if (isReservedChoice(*choice))
            return "kvxtool: Reserved is an invalid selection (" + found->name + ")";
        // The distance from the start of `choices` is the choice number that the setter expects.
        found->set(changed, static_cast<int>(choice - found->choices.begin()));
    }
    values = std::move(changed);
    return {};
}

std::vector<std::string> valveLines(const ValveLibrary& library, const ControllerSession& session, unsigned currentCode)
{
    const std::uint8_t type = session.identity.typeCode;
    std::vector<std::string> lines;
    for (int entry : listedValveEntries(library, type)) {
        std::string line = valveListLine(library.entries[static_cast<std::size_t>(entry)], type);
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    std::string current = currentValveCodeText(library, type, currentCode);
    current.erase(current.find_last_not_of(' ') + 1);
    lines.push_back("Current code: " + trimmed(current));
    return lines;
}

}  // namespace kvx
