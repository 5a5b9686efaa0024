// The serial settings of the program: which port, how fast, how patient, which
// framing, and which device path and direction control each port uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/protocol_mode.h"

namespace kvx {

// How the transceiver of a two-wire line is switched to transmit.
enum class DirectionControl {
    Rts,          // raise RTS for a send, drop it once the transmitter is empty
    KernelRs485,  // the serial driver's RS-485 mode switches it
    None,         // the adapter switches by itself
};

std::string_view directionName(DirectionControl control);  // "rts", "rs485", "none"
std::optional<DirectionControl> directionFromName(std::string_view name);

// What a network port adds to the reply timeout by default: the way to the
// device server and back.
inline constexpr std::uint32_t defaultNetworkAllowanceMs = 50;
inline constexpr std::uint32_t maxNetworkAllowanceMs = 10000;

struct PortMapping {
    std::string devicePath;
    DirectionControl direction = DirectionControl::Rts;
    // Added to the reply timeout while the device is a network port.
    std::uint32_t networkAllowanceMs = defaultNetworkAllowanceMs;
};

constexpr std::size_t portCount = 8;

// The default device of port character '1'..'8': /dev/ttyS0../dev/ttyS7.
std::string defaultDevicePath(char port);

struct SerialSettings {
    char port = '1';                      // '0' none, '1'..'8'
    std::uint32_t baud = 19200;
    std::uint32_t replyTimeoutMs = 250;
    ProtocolMode protocolMode = ProtocolMode::Soh;
    std::array<PortMapping, portCount> ports = defaultPorts();

    static std::array<PortMapping, portCount> defaultPorts();
    // The mapping of port character '1'..'8'; nothing for any other character.
    const PortMapping* mapping(char port) const;
    PortMapping* mapping(char port);
};

}  // namespace kvx
