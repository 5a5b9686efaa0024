// How the memory tools address controller memory: which addresses the
// controller's commands can carry, the read and write requests for its type,
// and the address as the tools' edits show and take it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/link_error.h"
#include "link/protocol_mode.h"

namespace kvx {

class Link;

// The highest address the requests for this type and framing can carry: the
// 16-bit '4' and '7' requests of SOH mode, the 24-bit requests of nine-bit
// mode, the 32-bit 'R' and 'W' requests of SOH mode for SZZ and BIR.
std::uint32_t addressReach(std::uint8_t typeCode, ProtocolMode mode);

// Whether `count` bytes from `address` lie within the reach; a block that
// would run past it is refused rather than wrapped to low addresses.
bool blockWithinReach(std::uint32_t address, std::size_t count, std::uint32_t reach);

// What the user is told about a block beyond the reach.
std::string unreachableText(std::uint32_t address, std::size_t count, std::uint32_t reach);

// Reads bytes in memory order: SZZ and BIR with the wide read, every other
// type with the 16-bit read (the wide one for addresses above FFFF in
// nine-bit mode, where the 16-bit read is the wide one anyway). The block must
// lie within the reach.
LinkError readMemory(Link& link, char station, std::uint32_t address, std::span<std::uint8_t> destination);

// An address edit's text, at most 8 characters, read as hexadecimal after
// leading blanks and an optional "0x": its digits up to the first other
// character. Nothing when the text does not start with a hexadecimal digit.
std::optional<std::uint32_t> parseAddressText(std::string_view text);
// "%6.6X".
std::string addressText(std::uint32_t address);

}  // namespace kvx
