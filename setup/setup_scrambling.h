// The scrambled form of a setup file (".set"), shared by the reader and the
// converter that writes it.
//
// Every character of a line is stored minus `setupScrambleOffset`; line ends
// stay real line ends. A reader unscrambles a line up to its first byte whose
// signed value is below the offset (the line end, the terminator or a byte of
// 128 or more), so only printable ASCII text can be scrambled. The file ends
// with the check line "X;c": c, once unscrambled, minus the offset equals the
// check character of the 8-bit sum of every unscrambled character of the
// other lines. The check character keeps the sum's low six bits and sets the
// marker bit 0x40, so it is always one of 0x40..0x7F.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvx {

inline constexpr std::uint8_t setupScrambleOffset = 0x10;
inline constexpr std::uint8_t setupCheckReduction = 0x3F;
inline constexpr std::uint8_t setupCheckMarker = 0x40;
// A setup file is read in lines (pieces) of at most this many characters.
inline constexpr std::size_t setupLineLength = 199;

// The check character of an 8-bit running sum.
constexpr std::uint8_t checkCharacter(std::uint8_t sum)
{
    return static_cast<std::uint8_t>((sum & setupCheckReduction) | setupCheckMarker);
}

// Unscrambles a line in place up to its first byte below the offset and,
// unless it then starts with 'X' (the check line), adds the unscrambled
// characters to `runningSum`.
void unscrambleLine(char* line, std::size_t length, std::uint8_t& runningSum);

// The check value a check line expects: its third character minus the offset
// (a line without a third character expects a value no sum can give).
std::uint8_t expectedCheckValue(std::string_view checkLine);

// The ".set" content for a plain setup text: every line scrambled with its
// line end kept, any check line of the plain text dropped, and the check line
// last. A line that the reader could not read back (a character outside
// printable ASCII, or more than 199 characters) refuses the whole text: the
// result is then empty and `error` says which line and why.
std::string scrambleSetupText(std::string_view plainText, std::string* error);

}  // namespace kvx
