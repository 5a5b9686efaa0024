// The application settings of a valve controller: fourteen bit fields of the
// first three parameter words, each a list of named choices, and which of
// their labels the chosen application uses. The Application dialog and
// kvxtool change the words through this.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kvx {

struct ApplicationChoice {
    std::string_view text;
    unsigned value;  // the field's bits
};

struct ApplicationField {
    int control;             // the dialog's control number
    std::string_view label;  // as the dialog writes it, with its colon
    int word;                // 0, 1 or 2
    int firstBit;
    int bitCount;
    std::vector<ApplicationChoice> choices;
};

inline constexpr std::size_t applicationFieldCount = 14;
using ApplicationWords = std::array<std::uint16_t, 3>;

// The fields in the dialog's order, "Main Application:" first.
std::span<const ApplicationField> applicationFields();

// The choice (an index into the field's choices) the words hold; a value that
// no choice names shows the first choice.
int applicationChoice(const ApplicationField& field, const ApplicationWords& words);

// Puts a choice into the words: only the field's bits change.
void setApplicationChoice(const ApplicationField& field, ApplicationWords& words, int choice);

// Which labels are shown enabled (in field order) for the choices the words
// hold: the labels of the settings the chosen application does not use are grey.
std::array<bool, applicationFieldCount> applicationLabelsEnabled(const ApplicationWords& words);

}  // namespace kvx
