// Control-word fields: which parameter cells hold a controller's control
// words, and how a field's choice sits in the bits of its word. The control
// word editor, the printout and kvxtool decode and change fields through this.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "setup/session.h"

namespace kvx {

// A field's choice texts are right-aligned in 19 characters; this one may
// never be chosen.
inline constexpr std::string_view reservedChoiceText = "           Reserved";
bool isReservedChoice(std::string_view choiceText);

// The bits a field takes by its number of choices: one for up to two, two for
// three or four, three beyond.
int fieldBitCount(int choiceCount);

// The choice the bits of `word` hold for the field at `index` (0..47, first
// bit index % 16). A one-bit field holds choice 0 ("ON") when its bit is set,
// choice 1 when clear. Bits that would lie past bit 15 read as clear.
int fieldChoice(const ControlWordField& field, int index, std::uint16_t word);

// `word` with the field's bits set to `choice`; every other bit keeps its
// value, and bits that would lie past bit 15 are dropped.
std::uint16_t withFieldChoice(const ControlWordField& field, int index, std::uint16_t word, int choice);

// The parameter cells of the control words, word 0 first: cells 0, 1 and 2 on
// types 2, 9 and 10; cells 0 and 1 on type 11; on every other type the cell of
// the control word parameter, or none when the setup defines none (or the
// cells lie outside the parameters).
std::vector<int> controlWordCells(const ControllerSession& session);

// The three words as the fields see them (low 16 bits of each cell; a word
// without a cell reads 0).
std::array<std::uint16_t, 3> controlWordsOf(const std::vector<int>& cells, std::span<const ValueCell> values);

// The field indices the setup defines, in the order of its C lines (valid
// indices only).
std::vector<int> definedFieldIndices(const ControllerSession& session);

}  // namespace kvx
