/*
 * Reports what differs between the values sent to the controller and those it was found to hold,
 * as field choices where possible and as parameter values otherwise. loadCheckLines builds two
 * complete value sets that differ only in the words of the requested fields, and the helpers
 * decode both and compare the texts. It then decides for each differing word whether some field
 * line accounts for it, and hands that list to valueCheckLines. Because texts are compared, a
 * changed bit that alters no text gives no field line.
 */
#include "editors/field_check.h"

#include <algorithm>
#include <string_view>

#include "editors/application_fields.h"
#include "editors/control_word_fields.h"
#include "editors/fault_masks.h"
#include "setup/read_back.h"
#include "setup/session.h"

namespace kvx {

namespace {

// The words listed by field.
std::vector<int> fieldWords(const ControllerSession& s, CheckFields fields)
{
    std::vector<int> words;
    // This assigns the whole vector, so it has to come before the blocks that append to it.
    if (fields.controlWords)
        words = controlWordCells(s);
    if (fields.faultMasks)
        for (int cell : s.maskParams)
            if (cell >= 0 && cell < s.paramCount)
                words.push_back(cell);
    if (fields.application && s.identity.typeCode == typeCodeSek && s.paramCount >= 3)
        words.insert(words.end(), {0, 1, 2});
    return words;
}

void addIfDiffers(std::vector<std::string>& lines, std::string_view name, std::string_view loaded,
                  std::string_view held)
{
    // Two different choices with the same text give no line.
    if (loaded != held)
        lines.push_back(loadCheckLine(name, loaded, held));
}

void controlWordLines(const ControllerSession& s, std::span<const ValueCell> loaded, std::span<const ValueCell> held,
                      std::vector<std::string>& lines)
{
    const std::vector<int> cells = controlWordCells(s);
    const auto loadedWords = controlWordsOf(cells, loaded);
    const auto heldWords = controlWordsOf(cells, held);
    const auto text = [](const ControlWordField& field, int choice) {
        // A choice past the field's texts becomes an empty string; if both sides are past them,
        // the field gives no line.
        return choice < field.choiceCount ? std::string(field.choices[static_cast<std::size_t>(choice)].view())
                                          : std::string();
    };
    for (int index : definedFieldIndices(s)) {
        const ControlWordField& field = s.controlWordFields[static_cast<std::size_t>(index)];
        // Sixteen field indices belong to each word, so field 35 is looked up in word 2.
        const auto word = static_cast<std::size_t>(index / 16);
        addIfDiffers(lines, field.name.view(), text(field, fieldChoice(field, index, loadedWords[word])),
                     text(field, fieldChoice(field, index, heldWords[word])));
    }
}

void faultLines(const ControllerSession& s, std::span<const ValueCell> loaded, std::span<const ValueCell> held,
                std::vector<std::string>& lines)
{
    // Faults without a name or a decodable mask are left out; a difference in their bits alone is
    // then reported by the word's value.
    for (const FaultRow& row : faultRows(s))
        if (!row.name.empty() && maskCoding(s, row.bit) != MaskCoding::NotDecoded)
            addIfDiffers(lines, row.name, maskChoiceText(s, loaded, row.bit), maskChoiceText(s, held, row.bit));
}

void applicationLines(std::span<const ValueCell> loaded, std::span<const ValueCell> held,
                      std::vector<std::string>& lines)
{
    const auto words = [](std::span<const ValueCell> values) {
        // Reads cells 0 to 2 without a check, so callers must make sure there are three.
        return ApplicationWords{static_cast<std::uint16_t>(values[0].bits), static_cast<std::uint16_t>(values[1].bits),
                                static_cast<std::uint16_t>(values[2].bits)};
    };
    const ApplicationWords loadedWords = words(loaded);
    const ApplicationWords heldWords = words(held);
    for (const ApplicationField& field : applicationFields()) {
        std::string_view label = field.label;
        if (!label.empty() && label.back() == ':')
            label.remove_suffix(1);
        addIfDiffers(lines, label, field.choices[static_cast<std::size_t>(applicationChoice(field, loadedWords))].text,
                     field.choices[static_cast<std::size_t>(applicationChoice(field, heldWords))].text);
    }
}

// The lines of the fields whose choice differs between `loaded` and `held`.
std::vector<std::string> fieldLines(const ControllerSession& s, CheckFields fields, std::span<const ValueCell> loaded,
                                    std::span<const ValueCell> held)
{
    std::vector<std::string> lines;
    if (fields.controlWords)
        controlWordLines(s, loaded, held, lines);
    if (fields.faultMasks)
        faultLines(s, loaded, held, lines);
    // The same condition as in fieldWords: a word is collected for these fields only when lines
    // can be made for them.
    if (fields.application && s.identity.typeCode == typeCodeSek && s.paramCount >= 3)
        applicationLines(loaded, held, lines);
    return lines;
}

}  // namespace

std::vector<std::string> loadCheckLines(const ControllerSession& s, const ReadBackResult& result, CheckFields fields)
{
    const std::vector<int> words = fieldWords(s, fields);
    // The values as loaded and as read back; the cells that did not differ are the same in both.
    std::vector<ValueCell> loaded = s.currentValues;
    std::vector<ValueCell> held = s.currentValues;
    std::vector<int> differingWords;
    for (const HeldOther& difference : result.differences) {
        const WrittenSpan& span = difference.span;
        if (span.kind != SpanKind::Parameter || std::find(words.begin(), words.end(), span.index) == words.end())
            continue;
        const auto at = static_cast<std::size_t>(span.index);
        // Both sides are decoded from the span, so the loaded side is what was sent and not what
        // the session holds now.
        loaded[at] = spanValue(s, span, span.sent.view());
        held[at] = spanValue(s, span, difference.held.view());
        differingWords.push_back(span.index);
    }
    std::vector<std::string> lines;
    if (!differingWords.empty())
        lines = fieldLines(s, fields, loaded, held);
    // A word whose difference shows in no field line is listed by its value: one
    // whose difference alone changes no field's choice, and whose return to the
    // loaded value leaves the lines as they are (a fault's choice can take the bits
    // of several masks).
    std::vector<int> listedByField;
    for (int word : differingWords) {
        const auto at = static_cast<std::size_t>(word);
        std::vector<ValueCell> alone = loaded;
        alone[at] = held[at];
        std::vector<ValueCell> without = held;
        without[at] = loaded[at];
        // Both tests are needed. If fault 5 of the three-mask coding goes from OFF to SHUTDOWN,
        // the third word alone still reads OFF, but putting it back turns the line into OFF to
        // ALERT, so it is covered. If only the second word gains the bit while the third has it on
        // both sides, the choice stays SHUTDOWN, both tests fail and the word is left to its value
        // line.
        if (!fieldLines(s, fields, loaded, alone).empty() || fieldLines(s, fields, loaded, without) != lines)
            listedByField.push_back(word);
    }
    const std::vector<std::string> values = valueCheckLines(s, result, listedByField);
    lines.insert(lines.end(), values.begin(), values.end());
    return lines;
}

}  // namespace kvx
