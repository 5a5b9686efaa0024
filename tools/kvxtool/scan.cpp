// kvxtool scan: every station that answers at the current settings.
#include "tools/kvxtool/command_support.h"

#include "link/controller_types.h"
#include "link/identify.h"

namespace kvx::kvxtool {

namespace {

std::string scanLine(const DeviceIdentity& r)
{
    std::string type = typeName(r.typeCode) + "-";
    if (r.typeLetter != '\0')
        type += r.typeLetter;
    return std::string(1, r.stationId) + "  " + type + "  ES " + std::to_string(r.esNumber) + "  " + r.version +
           "  " + r.date + "  " + r.description;
}

}  // namespace

int scanCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 1);
    requirePort(session);
    int found = 0;
    for (char station : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        DeviceIdentity record;
        if (identifyController(session.link(), station, record) == LinkError::None) {
            out << scanLine(record) << '\n';
            ++found;
        }
    }
    if (found == 0)
        out << "No controller answered.\n";
    return 0;
}

}  // namespace kvx::kvxtool
