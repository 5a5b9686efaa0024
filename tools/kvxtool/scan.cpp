// kvxtool scan [--plan FILE] [--json]: every station that answers at the
// current settings, and a commissioning plan of them.
#include "tools/kvxtool/command_support.h"

#include "commission/commission_plan.h"
#include "link/controller_types.h"
#include "link/identify.h"
#include "setup/text_file.h"
#include "tools/kvxtool/json_output.h"

namespace kvx::kvxtool {

namespace {

std::string scanLine(const DeviceIdentity& r)
{
    std::string type = typeName(r.typeCode) + "-";
    // Without a type letter the type ends in its dash.
    if (r.typeLetter != '\0')
        type += r.typeLetter;
    return std::string(1, r.stationId) + "  " + type + "  ES " + std::to_string(r.esNumber) + "  " + r.version +
           "  " + r.date + "  " + r.description;
}

}  // namespace

int scanCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    const bool json = takeJsonFlag(words);
    std::optional<std::string> plan;
    // The plan is accepted only as exactly these two words after the command; otherwise
    // requireCount refuses whatever is left, such as "--plan" without a file.
    if (words.size() == 3 && words[1] == "--plan")
        plan = words[2];
    else
        requireCount(words, 1);
    requirePort(session);
    std::vector<DeviceIdentity> found;
    // A station that gives any link error is passed over and the scan goes on, so the list is in
    // the order of these ids.
    for (char station : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        // A fresh record for each station, so that nothing of the previous one can remain in it.
        DeviceIdentity record;
        if (identifyController(session.link(), station, record) == LinkError::None)
            found.push_back(record);
    }
    if (json) {
        Json stations = Json::array();
        for (const DeviceIdentity& record : found)
            stations.push_back(identityJson(record));
        printJson(out, {{"stations", stations}});
    } else {
        for (const DeviceIdentity& record : found)
            out << scanLine(record) << '\n';
        if (found.empty())
            out << "No controller answered.\n";
    }
    // Done after the listing, so the stations are still shown when the file cannot be written. The
    // plan is tested first, so nothing is written without --plan; with it, the file is written
    // even if no station answered.
    if (std::string error; plan && !replaceFile(*plan, planFromIdentities(found), &error)) {
        session.errors() << "kvxtool: the plan cannot be written: " << error << '\n';
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    return 0;
}

}  // namespace kvx::kvxtool
