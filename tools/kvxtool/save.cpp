// kvxtool save ID FILE: writes the controller's values to a controller file.
#include "tools/kvxtool/command_support.h"

#include "editors/controller_file.h"

namespace kvx::kvxtool {

int saveCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 3);
    const char station = requireStation(command, 1);
    const ValuesRead read = connectAndRead(session, station, session.errors());
    if (!read)
        return static_cast<int>(ExitStatus::LinkFailed);
    // A file of a cut read would load cells the controller never gave into the next one.
    if (!read.complete) {
        session.errors() << "Not every value could be read from KVX " << station << "; " << command[2]
                         << " was not written.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    const ControllerSession& s = session.session();
    if (std::string error; !writeControllerFile(s, command[2], s.currentValues, &error)) {
        session.errors() << "Cannot write file " << error << '\n';
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    out << "Saved " << s.paramCount << " parameters of KVX " << station << " to " << command[2] << ".\n";
    return 0;
}

}  // namespace kvx::kvxtool
