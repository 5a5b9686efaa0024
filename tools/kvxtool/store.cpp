// kvxtool store ID SELECTOR: stores to the controller's non-volatile memory.
#include "tools/kvxtool/command_support.h"

#include "link/commands.h"

namespace kvx::kvxtool {

// Every word is checked before requirePort, so a mistyped selector ends the command with nothing
// sent.
int storeCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    // The command's own name counts as a word, so three means name, station and selector.
    requireCount(command, 3);
    const char station = requireStation(command, 1);
    const auto selector = requireHex(command, 2, 0xFF, "a hexadecimal selector (00 to FF)");
    requirePort(session);
    const auto error = storeSelection(session.link(), station, static_cast<std::uint8_t>(selector));
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << "Acknowledged.\n";
    return 0;
}

}  // namespace kvx::kvxtool
