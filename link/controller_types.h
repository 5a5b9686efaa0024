// The controller types: codes 0..11, their three-letter names and the few
// traits of the wire format that depend on the type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/protocol_mode.h"

namespace kvx {

constexpr std::uint8_t typeCodeNone = 0;  // named "   ": no controller identified
constexpr std::uint8_t typeCodeTov = 1;
constexpr std::uint8_t typeCodeSek = 2;
constexpr std::uint8_t typeCodeLuf = 3;
constexpr std::uint8_t typeCodeHoy = 4;
constexpr std::uint8_t typeCodeSej = 5;
constexpr std::uint8_t typeCodeWem = 6;
constexpr std::uint8_t typeCodeYat = 7;
constexpr std::uint8_t typeCodeSef = 8;
constexpr std::uint8_t typeCodeSzz = 9;   // wide addressing even in SOH mode; big-endian values
constexpr std::uint8_t typeCodeBir = 10;  // the newer generation's own layout; big-endian values
constexpr std::uint8_t typeCodeQor = 11;
constexpr std::uint8_t typeCodeCount = 12;

// SZZ and BIR store multi-byte values most significant byte first.
constexpr bool bigEndianType(std::uint8_t typeCode)
{
    return typeCode == typeCodeSzz || typeCode == typeCodeBir;
}

// "   ", "TOV", "SEK", ... "QOR"; codes of 12 and more are named "TOV".
std::string typeName(std::uint8_t code);
// The code of a three-letter name; a name that is not in the table gives the
// default type of the framing: 10 in nine-bit mode, 1 in SOH mode.
std::uint8_t typeCode(std::string_view name, ProtocolMode mode);
// The code of a name, or -1 when the table does not hold it.
int findTypeCode(std::string_view name);

}  // namespace kvx
