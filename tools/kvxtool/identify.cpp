// kvxtool identify ID: who the controller at a station is.
#include "tools/kvxtool/command_support.h"

#include "link/identify.h"

namespace kvx::kvxtool {

int identifyCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 2);
    const char station = requireStation(command, 1);
    requirePort(session);
    DeviceIdentity record;
    const auto error = identifyController(session.link(), station, record);
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << identityText(record) << '\n';
    return 0;
}

}  // namespace kvx::kvxtool
