// kvxtool save ID FILE: writes the controller's values to a controller file.
#include "tools/kvxtool/command_support.h"

#include "editors/controller_file.h"

namespace kvx::kvxtool {

int saveCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 3);
    const char station = requireStation(command, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    const ControllerSession& s = session.session();
    if (std::string error; !writeControllerFile(s, command[2], s.currentValues, &error)) {
        session.errors() << "Cannot write file " << error << '\n';
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    out << "Saved " << s.paramCount << " parameters of KVX " << station << " to " << command[2] << ".\n";
    return 0;
}

}  // namespace kvx::kvxtool
