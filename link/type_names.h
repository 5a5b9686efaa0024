// The controller types: code 0..11 and their three-letter names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/protocol_mode.h"

namespace kvx {

constexpr std::uint8_t typeCodeCount = 12;
constexpr std::uint8_t typeCodeTov = 1;
constexpr std::uint8_t typeCodeSzz = 9;  // wide addressing even in SOH mode; big-endian values
constexpr std::uint8_t typeCodeBir = 10;

// "   ", "TOV", "SEK", ... "QOR"; codes of 12 and more are named "TOV".
std::string typeName(std::uint8_t code);
// The code of a three-letter name; a name that is not in the table gives the
// default type of the framing: 10 in nine-bit mode, 1 in SOH mode.
std::uint8_t typeCode(std::string_view name, ProtocolMode mode);
// The code of a name, or -1 when the table does not hold it.
int findTypeCode(std::string_view name);

}  // namespace kvx
