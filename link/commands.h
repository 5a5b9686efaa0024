// The command set: reading and writing controller memory, command codes and
// store selections, in the layout of the current framing and controller type.
// Every operation refuses with PortNotOpen when no port is open (Disconnected
// while the device that was open has gone away); none shows a message
// (callers use showLinkError).
#pragma once

#include <cstdint>
#include <span>

#include "link/link_error.h"

namespace kvx {

class Link;

enum class Attempts { Three, Single };

// Reads count bytes (1..255) from a 16-bit address. Controllers of type 9
// (and every controller in nine-bit mode) are read with the wide command.
// On success the bytes are in `destination`, which is untouched otherwise.
LinkError readBlock16(Link& link, char station, std::uint16_t address, std::span<std::uint8_t> destination,
                      Attempts attempts = Attempts::Three);
// Reads count bytes from a 16-bit address in the form an older-generation
// controller understands, whichever controller the session addresses: '4' in
// SOH mode, the wide command in nine-bit mode. Identification and scans use it,
// so that a station is asked in its own generation's form.
LinkError readBlock16Older(Link& link, char station, std::uint16_t address, std::span<std::uint8_t> destination,
                           Attempts attempts = Attempts::Three);
// Reads from a wide address (32-bit in SOH mode, 24-bit in nine-bit mode).
LinkError readBlock(Link& link, char station, std::uint32_t address, std::span<std::uint8_t> destination,
                    Attempts attempts = Attempts::Three);
// Writes bytes (1..8 in practice) and expects the acknowledgement 0x06.
LinkError writeBlock(Link& link, char station, std::uint32_t address, std::span<const std::uint8_t> source);
// Writes with the wide 'W' request whatever the controller type: in SOH mode
// with the 32-bit address first, in nine-bit mode as writeBlock does.
LinkError writeBlockWide(Link& link, char station, std::uint32_t address, std::span<const std::uint8_t> source);
// Sends a one-character command code ('0' reset, calibration steps ...).
LinkError sendCode(Link& link, char station, char code);
// Asks the controller to store to non-volatile memory (255 stores everything).
LinkError storeSelection(Link& link, char station, std::uint8_t selector);

}  // namespace kvx
