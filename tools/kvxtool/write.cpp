// kvxtool write ID ADDR BYTE...: writes 1 to 8 bytes to the controller's memory.
#include "tools/kvxtool/command_support.h"

#include "link/commands.h"
#include "link/controller_types.h"

namespace kvx::kvxtool {

int writeCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    // Name, station and address are three words, so 1 to 8 bytes make 4 to 11.
    if (command.size() < 4 || command.size() > 11)
        throw UsageError("kvxtool: write needs a station, an address and 1 to 8 bytes");
    const char station = requireStation(command, 1);
    const auto address = requireHex(command, 2, 0xFFFFFFFF, "a hexadecimal address");
    // Two separate limits follow: 0x12345 passes in nine-bit mode or for an SZZ, while 0x1000000
    // is refused in nine-bit mode even for an SZZ.
    const bool wide = session.mode() == ProtocolMode::NineBit || session.identity().typeCode == typeCodeSzz;
    if (address > 0xFFFF && !wide)
        throw UsageError("kvxtool: addresses above FFFF need nine-bit mode or --type SZZ");
    if (session.mode() == ProtocolMode::NineBit && address > 0xFFFFFF)
        throw UsageError("kvxtool: nine-bit mode reaches addresses below 0x1000000 only");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 3; i < command.size(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(requireHex(command, i, 0xFF, "hexadecimal bytes (00 to FF)")));
    // The sum is made in 64 bits: 0xFFFFFFFC plus 8 bytes is 0x100000004, where 32 bits would wrap
    // round to 4 and pass.
    if (std::uint64_t(address) + bytes.size() > addressSpaceEnd)
        throw UsageError("kvxtool: write would run past address FFFFFFFF");
    // The port is asked for once all words have passed, so a usage error writes nothing.
    requirePort(session);
    const auto error = writeBlock(session.link(), station, address, bytes);
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << "Written.\n";
    return 0;
}

}  // namespace kvx::kvxtool
