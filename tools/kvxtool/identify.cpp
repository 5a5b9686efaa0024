// kvxtool identify ID [--json]: who the controller at a station is.
#include "tools/kvxtool/command_support.h"

#include "link/identify.h"
#include "tools/kvxtool/json_output.h"

namespace kvx::kvxtool {

// Asks the station for its identity alone, without the connectAndRead that the commands working on
// parameters use. The arguments are checked first, so a wrong station id is reported before the
// port is needed.
int identifyCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    const bool json = takeJsonFlag(words);
    requireCount(words, 2);
    const char station = requireStation(words, 1);
    requirePort(session);
    DeviceIdentity record;
    // `record` is used only when this gives LinkError::None.
    const auto error = identifyController(session.link(), station, record);
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    if (json)
        printJson(out, identityJson(record));
    else
        out << identityText(record) << '\n';
    return 0;
}

}  // namespace kvx::kvxtool
