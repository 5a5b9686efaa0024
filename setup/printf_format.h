// Printf formats taken from setup files (the monitor items' value formats) are
// untrusted: one checker decides which are safe to print with, for the setup
// reader and for every screen that prints through them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvx {

// What the format prints: F items a double, H and I items an int.
enum class FormatKind { Float, Integer };

inline constexpr int maxFormatWidth = 40;
inline constexpr int maxFormatPrecision = 20;

// The format in the form the program prints with, or nothing when it is not
// safe: exactly one conversion of the kind (f, e, g, a for Float; d, i, u, o,
// x for Integer) with printable text around it and "%%" for a percent sign;
// flags, a width of at most 40 and a precision of at most 20; no '*', no 'n';
// at most `capacity` characters. A length modifier 'l' is accepted: kept
// before a floating conversion (where it changes nothing), dropped before an
// integer one (an int is passed); 'h' and 'hh' are kept before an integer one.
std::optional<std::string> checkedPrintfFormat(std::string_view format, FormatKind kind, std::size_t capacity);

}  // namespace kvx
