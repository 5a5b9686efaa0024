// The valve code library a valve controller holds in its memory: 100 entries
// of 28 bytes (name, code number, the valve's overlap, gamma correction,
// output scale and symmetry, a mode word and the first parameter word), read
// in blocks, and the texts the Valve Code dialog and kvxtool list them with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/link_error.h"

namespace kvx {

class Link;

inline constexpr std::size_t valveEntryCount = 100;
inline constexpr std::size_t valveEntrySize = 28;
// The bytes one read asks for: the largest block the screens read at once.
inline constexpr std::size_t valveReadBlock = 64;
// Bit 15 of a valve code marks a custom valve.
inline constexpr std::uint16_t customValveBit = 0x8000;

struct ValveEntry {
    std::string name;   // up to 11 characters
    std::uint16_t code = 0;
    std::array<std::uint8_t, valveEntrySize> raw{};  // the entry as the controller holds it

    // Raw forms of the parameters the entry sets, as they lie in the entry.
    static constexpr std::size_t overlapAt = 14;    // parameter 4
    static constexpr std::size_t gammaAt = 16;      // parameter 5
    static constexpr std::size_t scaleAt = 18;      // parameter 6
    static constexpr std::size_t symmetryAt = 20;   // parameter 7
    static constexpr std::size_t modeAt = 22;       // parameter 1
    static constexpr std::size_t firstWordAt = 24;  // parameter 0, four bytes
};

struct ValveLibrary {
    std::vector<ValveEntry> entries;  // as many as were read, in memory order
    LinkError error = LinkError::None;  // the read that ended it early
};

// Whether a type keeps its library at the wide address with its code numbers
// most significant byte first (SZZ and BIR).
bool wideValveLibrary(std::uint8_t typeCode);

// Reads the library of the controller at `station`: at 0x6000 (0x5800 on SEJ)
// with readBlock16, at 0x110106 with readBlock on SZZ and BIR, in blocks of
// 64 bytes. A failed block ends the read; the entries wholly read before it
// are kept and `error` tells why it ended.
ValveLibrary readValveLibrary(Link& link, char station, std::uint8_t typeCode);

// An entry from its 28 bytes (the name cut at byte 11, a code number stored
// most significant byte first on SZZ and BIR).
ValveEntry valveEntryFrom(const std::array<std::uint8_t, valveEntrySize>& bytes, std::uint8_t typeCode);

// The entries the code list offers, by their position in the library: every
// entry whose code is not 0, and on SZZ and BIR the first entry also with code 0.
std::vector<int> listedValveEntries(const ValveLibrary& library, std::uint8_t typeCode);

// A line of the code list: "%u - %s " (code, name), "  %03u - %s " on SZZ and BIR.
std::string valveListLine(const ValveEntry& entry, std::uint8_t typeCode);

// The listed entry with this code number (bit 15 left out), or none.
std::optional<int> findValveCode(const ValveLibrary& library, std::uint8_t typeCode, unsigned code);

// The controller's code as the dialog shows it: "   %03u - %s %c" with the
// library's name and 'C' for a custom valve, or " %5u  %c      " for a code the
// library does not hold.
std::string currentValveCodeText(const ValveLibrary& library, std::uint8_t typeCode, unsigned code);

}  // namespace kvx
