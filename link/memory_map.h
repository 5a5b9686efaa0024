// Where in a controller's memory the screens find what they show: the host's
// map of the controller addresses it reads and writes outside the parameters
// named by a setup file. 16-bit addresses are read with readBlock16, wide
// ones (SZZ, BIR) with readBlock.
#pragma once

#include <cstdint>

namespace kvx::memory {

// Status words: fault and warning bits.
inline constexpr std::uint16_t statusBlock = 0x0054;      // 4 bytes, little-endian words
inline constexpr std::uint32_t statusBlockSzz = 0x10F000;  // 8 bytes, big-endian words
inline constexpr std::uint32_t statusBlockBir = 0x108000;

// Live signals: the analog inputs, the digital inputs and outputs.
inline constexpr std::uint16_t signalBlock = 0x0024;        // analog words (voltmeter, calibration, tests)
inline constexpr std::uint16_t digitalBlock = 0x0051;       // digital inputs
inline constexpr std::uint16_t digitalBlockYat = 0x0046;
inline constexpr std::uint16_t digitalOutputs = 0x003A;
inline constexpr std::uint16_t parallelPorts = 0xA000;      // TOV's three parallel ports
inline constexpr std::uint16_t valveCommand = 0x0052;       // one word

// Scaling inputs of monitor values.
inline constexpr std::uint16_t pressureRange = 0x000F;     // bit 1: the lower pressure range
inline constexpr std::uint16_t percentBase = 0x009E;       // word 100 % refers to

// Tables: after a load, this byte tells the controller a new table is there.
inline constexpr std::uint16_t tableLoaded = 0x0049;
inline constexpr std::uint8_t tableLoadedMark = 0x5F;
inline constexpr std::uint16_t tableEndMark = 0x8000;      // the entry after a table's last point

// Calibration.
inline constexpr std::uint16_t calibrationStatus = 0xC02B;    // 1 byte
inline constexpr std::uint16_t calibrationNullSpan = 0xC064;  // six words

// The valve code library: 100 entries of 28 bytes.
inline constexpr std::uint16_t valveLibrary = 0x6000;
inline constexpr std::uint16_t valveLibrarySej = 0x5800;
inline constexpr std::uint32_t valveLibraryWide = 0x110106;  // SZZ and BIR

}  // namespace kvx::memory
