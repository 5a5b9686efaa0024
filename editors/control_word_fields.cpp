/*
 * Translates between the bits of a controller's 16-bit control words and the choice numbers an
 * editor works with. controlWordCells finds the parameter cells that hold the words,
 * controlWordsOf copies the words out, and fieldChoice and withFieldChoice decode or rewrite one
 * field in one word. Nothing is stored here and no argument is changed. The caller must pass the
 * word that belongs to the field's index, because decoding and encoding use just index % 16.
 */
#include "editors/control_word_fields.h"

#include <algorithm>

namespace kvx {

namespace {

constexpr int bitsPerWord = 16;

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool isReservedChoice(std::string_view choiceText)
{
    // Both sides are trimmed, so the padding of the right-aligned texts does not affect the match.
    return trimmed(choiceText) == trimmed(reservedChoiceText);
}

int fieldBitCount(int choiceCount)
{
    return choiceCount <= 2 ? 1 : choiceCount <= 4 ? 2 : 3;
}

int fieldChoice(const ControlWordField& field, int index, std::uint16_t word)
{
    const int width = fieldBitCount(field.choiceCount);
    const int first = index % bitsPerWord;
    int value = 0;
    // Index 21 with three choices starts at bit 5 and is two bits wide, so the word 0x0040 (bit 6)
    // gives choice 2.
    for (int k = 0; k < width && first + k < bitsPerWord; ++k)
        if ((word >> (first + k)) & 1u)
            value |= 1 << k;
    if (width == 1)
        return value != 0 ? 0 : 1;
    return value;
}

std::uint16_t withFieldChoice(const ControlWordField& field, int index, std::uint16_t word, int choice)
{
    const int width = fieldBitCount(field.choiceCount);
    const int first = index % bitsPerWord;
    // A one-bit field sets its bit for choice 0.
    const int value = width == 1 ? (choice == 0 ? 1 : 0) : choice;
    std::uint32_t result = word;
    for (int k = 0; k < width && first + k < bitsPerWord; ++k) {
        const std::uint32_t bit = 1u << (first + k);
        // Bits of the choice beyond the field's width are lost: 5 in a two-bit field is stored as
        // 1.
        result = (value >> k) & 1 ? (result | bit) : (result & ~bit);
    }
    return static_cast<std::uint16_t>(result);
}

std::vector<int> controlWordCells(const ControllerSession& session)
{
    const int count = std::clamp<int>(session.paramCount, 0, static_cast<int>(maxParams));
    std::vector<int> cells;
    switch (session.identity.typeCode) {
    case typeCodeSek:
    case typeCodeSzz:
    case typeCodeBir: cells = {0, 1, 2}; break;
    case typeCodeQor: cells = {0, 1}; break;
    default:
        if (session.controlWordParam >= 0)
            cells = {session.controlWordParam};
        break;
    }
    // A setup shorter than its words has none to edit.
    if (std::any_of(cells.begin(), cells.end(), [&](int cell) { return cell >= count; }))
        cells.clear();
    return cells;
}

std::array<std::uint16_t, 3> controlWordsOf(const std::vector<int>& cells, std::span<const ValueCell> values)
{
    std::array<std::uint16_t, 3> words{};
    for (std::size_t w = 0; w < words.size() && w < cells.size(); ++w) {
        const auto cell = static_cast<std::size_t>(cells[w]);
        if (cell < values.size())
            words[w] = static_cast<std::uint16_t>(values[cell].bits & 0xFFFFu);
    }
    return words;
}

std::vector<int> definedFieldIndices(const ControllerSession& session)
{
    std::vector<int> indices;
    // Clamped before it bounds the loop, so a negative count gives an empty list and a large one
    // stays within maxControlWordFields.
    const int count = std::clamp<int>(session.definedFieldCount, 0, static_cast<int>(maxControlWordFields));
    for (int k = 0; k < count; ++k) {
        const int index = session.definedFields[static_cast<std::size_t>(k)];
        if (index >= 0 && index < static_cast<int>(maxControlWordFields))
            indices.push_back(index);
    }
    return indices;
}

}  // namespace kvx
