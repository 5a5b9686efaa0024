// Result codes of every link operation, and their texts.
#pragma once

#include <cstdint>
#include <string>

namespace kvx {

// The result of a link operation; None is success. The numbers are the ones the
// controllers' documentation and every screen's message use.
enum class LinkError : std::uint8_t {
    None = 0,
    Transmit = 1,          // the driver did not send the whole frame
    SingleSoh = 2,         // defined for completeness, never produced
    Checksum = 3,          // the answer's bytes do not XOR to zero
    Timeout = 4,           // no byte within the reply timeout
    PortNotOpen = 5,
    EmptyRequest = 6,
    AckNotReceived = 7,    // an acknowledged command answered something other than 0x06
    Disconnected = 8,      // the serial device went away (a USB adapter pulled out)
    UnknownType = 10,      // the controller names a type this program does not know
};

// "NO ERROR" ... "ACK NOT RECEIVED" for codes 0 to 7, "SERIAL PORT
// DISCONNECTED" for 8, empty for any other code.
std::string linkErrorText(LinkError code);

// The text of the link error box: "KVX B: TIMEOUT" for codes 0 to 8,
// "UNKNOWN ERROR 10" (no station) for any other code.
std::string linkErrorMessage(char stationId, LinkError code);

}  // namespace kvx
