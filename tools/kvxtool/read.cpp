// kvxtool read ID ADDR COUNT: a hex dump of the controller's memory.
#include "tools/kvxtool/command_support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "link/commands.h"

namespace kvx::kvxtool {

namespace {

std::string hexByte(std::uint8_t b)
{
    std::array<char, 4> text{};
    std::snprintf(text.data(), text.size(), "%02X", b);
    return text.data();
}

void hexDump(std::ostream& out, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t perLine = 16;
    for (std::size_t line = 0; line < bytes.size(); line += perLine) {
        std::array<char, 16> where{};
        // Six digits are a minimum width; an address above FFFFFF takes as many as it needs.
        std::snprintf(where.data(), where.size(), "%06X:", static_cast<unsigned>(address + line));
        std::string hex, ascii;
        // Runs over all sixteen places even on a short last line, where three blanks stand for
        // each missing byte and keep the text column aligned.
        for (std::size_t i = line; i < line + perLine; ++i) {
            if (i < bytes.size()) {
                hex += " " + hexByte(bytes[i]);
                ascii += (bytes[i] >= 0x20 && bytes[i] <= 0x7E) ? static_cast<char>(bytes[i]) : '.';
            } else {
                hex += "   ";
            }
        }
        out << where.data() << hex << "  " << ascii << '\n';
    }
}

}  // namespace

int readCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 4);
    const char station = requireStation(command, 1);
    const auto address = requireHex(command, 2, 0xFFFFFFFF, "a hexadecimal address");
    const auto count = parseNumber(command[3], 10, 0x10000);
    if (!count || *count == 0)
        throw UsageError("kvxtool: read needs a byte count from 1 to 65536");
    // Added in 64 bits, because FFFFFFFF + 2 would wrap round to 1 in 32 bits and pass.
    if (std::uint64_t(address) + *count > addressSpaceEnd)
        throw UsageError("kvxtool: read would run past address FFFFFFFF");
    // The sum is the address after the last byte, so a read ending exactly at FFFFFF is still
    // allowed.
    if (session.mode() == ProtocolMode::NineBit && std::uint64_t(address) + *count > 0x1000000)
        throw UsageError("kvxtool: nine-bit mode reaches addresses below 0x1000000 only");
    requirePort(session);
    // Blocks of 64 bytes, the largest the program's screens ask for at once.
    constexpr std::uint32_t chunk = 64;
    std::vector<std::uint8_t> bytes(*count);
    for (std::uint32_t done = 0; done < *count; done += chunk) {
        // The last block takes what remains: 100 bytes are read as 64 and 36.
        const auto size = std::min(chunk, *count - done);
        std::span<std::uint8_t> part(bytes.data() + done, size);
        const std::uint32_t at = address + done;
        // The block's last address picks the command: 64 bytes at FFC0 end at FFFF and go by
        // readBlock16, while at FFD0 they end at 1000F and need readBlock. The range checks above
        // keep this sum from wrapping.
        const auto error = at + size - 1 <= 0xFFFF ? readBlock16(session.link(), station, static_cast<std::uint16_t>(at), part)
                                                   : readBlock(session.link(), station, at, part);
        // Nothing has been printed yet, so a failed block ends the command without a partial dump.
        if (error != LinkError::None)
            return linkFailure(session, station, error);
    }
    hexDump(out, address, bytes);
    return 0;
}

}  // namespace kvx::kvxtool
