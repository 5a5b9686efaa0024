// The two framings of the controller link.
#pragma once

#include <cstdint>

namespace kvx {

// SOH mode: frames start with 0x01 and 0x01 inside a frame is doubled.
// Nine-bit mode: the station byte is sent with the ninth (parity) bit set.
enum class ProtocolMode : std::int32_t { Soh = 0, NineBit = 1 };

}  // namespace kvx
