// Block Write's value as its contents edit shows and takes it: one, two or
// four bytes in hexadecimal, decimal or binary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/session.h"

namespace kvx {

// "%2.2X", "%4.4X", "%8.8X" of the low `size` bytes (Hex); the low byte or
// word unsigned, the double word signed (Dec); exactly size x 8 binary
// digits, most significant first (Bin).
std::string formatBlockValue(std::uint32_t value, int size, BlockValueFormat format);

// At most 32 characters of the text, upper-cased and trimmed, taken one by
// one from 0: Hex adds each of 0-9 A-F as a digit and skips the rest; Dec adds
// each of 0-9 and skips the rest, and a leading "-" makes the value negative
// (so that a negative double word it shows is taken back as it was); Bin
// shifts in one bit per character, 1 for "1" and 0 for any other. The value
// keeps its low 32 bits.
std::uint32_t parseBlockValue(std::string_view text, BlockValueFormat format);

}  // namespace kvx
