// kvxtool code ID CHAR: sends a one-character command code.
#include "tools/kvxtool/command_support.h"

#include "link/commands.h"

namespace kvx::kvxtool {

// All words are checked before requirePort, so a mistyped command never opens the port.
int codeCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 3);
    const char station = requireStation(command, 1);
    // The size is in bytes, so a single non-ASCII character in UTF-8 is refused. The character
    // keeps its case, unlike the station letter.
    if (command[2].size() != 1)
        throw UsageError("kvxtool: code needs one character");
    requirePort(session);
    const auto error = sendCode(session.link(), station, command[2][0]);
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << "Acknowledged.\n";
    return 0;
}

}  // namespace kvx::kvxtool
