#include "tools/kvxtool/json_output.h"

#include <algorithm>

#include "link/controller_types.h"
#include "link/identify.h"
#include "setup/setup_fields.h"
#include "setup/values.h"

namespace kvx::kvxtool {

using setupread::trimmed;

bool takeJsonFlag(std::vector<std::string>& command)
{
    const auto found = std::find(command.begin() + (command.empty() ? 0 : 1), command.end(), "--json");
    if (found == command.end())
        return false;
    command.erase(found);
    return true;
}

void printJson(std::ostream& out, const Json& document)
{
    // Texts from controllers and files may hold bytes that are no UTF-8.
    out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json identityJson(const DeviceIdentity& identity)
{
    return {
        {"station", std::string(1, identity.stationId)},
        {"type", typeName(identity.typeCode)},
        {"typeLetter", identity.typeLetter == '\0' ? std::string() : std::string(1, identity.typeLetter)},
        {"typeCode", identity.typeCode},
        {"es", identity.esNumber},
        {"version", std::string(trimmed(identity.version))},
        {"versionNumber", versionNumber(identity.version)},
        {"date", std::string(trimmed(identity.date))},
        {"description", std::string(trimmed(identity.description))},
    };
}

Json cellNumber(const ControllerSession& session, int index, ValueCell cell)
{
    if (holdsFloat(session, index))
        return cell.asFloat();
    switch (session.params[static_cast<std::size_t>(index)].kind) {
    case 'C': return static_cast<std::int8_t>(cell.byte(0));
    case 'D': return cell.bits;
    case 'W': return cell.bits & 0xFFFFu;
    default: return cell.byte(0);
    }
}

}  // namespace kvx::kvxtool
