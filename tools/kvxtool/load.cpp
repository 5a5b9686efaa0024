// kvxtool load ID FILE [--store]: loads a controller file into the controller.
#include "tools/kvxtool/command_support.h"

#include "editors/controller_file.h"
#include "setup/values.h"

namespace kvx::kvxtool {

int loadCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    const bool store = command.size() == 4 && command[3] == "--store";
    if (command.size() != 3 && !store)
        throw UsageError("kvxtool: load needs a station, a file and optionally --store");
    const char station = requireStation(command, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    ControllerSession& s = session.session();
    if (!openControllerFile(s, command[2], session.host()))
        return static_cast<int>(ExitStatus::LinkFailed);
    if (!loadAll(session.link(), s, session.host())) {
        session.errors() << "Load to controller failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    out << "Load successful.\n";
    return store ? storeInController(session, out) : 0;
}

}  // namespace kvx::kvxtool
