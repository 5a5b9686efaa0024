// kvxtool diff ID FILE|OTHER_ID: the parameters in which the controller at ID
// differs from a controller file or from another station with the same setup.
#include "tools/kvxtool/command_support.h"

#include "editors/controller_file.h"
#include "editors/param_compare.h"
#include "setup/read_back.h"
#include "setup/setup_fields.h"
#include "tools/kvxtool/json_output.h"

namespace kvx::kvxtool {

namespace {

// The other side's values: a controller file of the session's type, or
// another station with the same setup. Nothing (said why) when there are none.
std::optional<std::vector<ValueCell>> otherValues(Session& session, const std::string& other, int& status)
{
    ControllerSession& s = session.session();
    std::vector<ValueCell> values = s.currentValues;
    if (const auto station = other.size() == 1 ? parseStation(other) : std::nullopt) {
        if (*station == s.identity.stationId)
            throw UsageError("kvxtool: diff needs another station than " + std::string(1, *station));
        const StationSetup setup = identifyStation(session.link(), s, *station);
        if (setup.error != LinkError::None) {
            status = linkFailure(session, *station, setup.error);
            return std::nullopt;
        }
        if (!setup.same) {
            session.errors() << "kvxtool: KVX " << *station << " has another setup than KVX " << s.identity.stationId
                             << " (" << setupName(setup.record) << ")\n";
            status = static_cast<int>(ExitStatus::Usage);
            return std::nullopt;
        }
        if (readParameters(session.link(), s, session.host(), *station, values) != LinkError::None) {
            status = static_cast<int>(ExitStatus::LinkFailed);
            return std::nullopt;
        }
        return values;
    }
    // The reader takes a file's table as the stored one; a diff must not.
    const std::vector<float> table = s.tableValues;
    const std::int32_t tableCount = s.tableValueCount;
    const bool read = readControllerFile(s, other, s.identity.typeLetter, values, session.host());
    s.tableValues = table;
    s.tableValueCount = tableCount;
    if (!read) {
        status = static_cast<int>(ExitStatus::Usage);
        return std::nullopt;
    }
    return values;
}

// One differing parameter: its number and text on each side.
Json differenceJson(const ControllerSession& s, const CompareRow& row, std::span<const ValueCell> other)
{
    const auto i = static_cast<std::size_t>(row.index);
    return {{"index", row.index},
            {"name", row.name},
            {"units", std::string(setupread::trimmed(s.params[i].units.view()))},
            {"controller", {{"value", cellNumber(s, row.index, s.currentValues[i])}, {"text", row.controller}}},
            {"other", {{"value", cellNumber(s, row.index, other[i])}, {"text", row.other}}}};
}

}  // namespace

int diffCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    const bool json = takeJsonFlag(words);
    requireCount(words, 3);
    const char station = requireStation(words, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    int status = 0;
    const auto other = otherValues(session, words[2], status);
    if (!other)
        return status;
    const ControllerSession& s = session.session();
    Json differences = Json::array();
    int differing = 0;
    // Headings hold no value and each station keeps its own station id.
    for (const CompareRow& row : compareRows(s, *other, s.currentValues, {}))
        if (row.differs) {
            ++differing;
            if (json)
                differences.push_back(differenceJson(s, row, *other));
            else
                out << row.name << ": " << row.controller << " | " << row.other << '\n';
        }
    const bool otherIsStation = words[2].size() == 1 && parseStation(words[2]);
    if (json)
        printJson(out, {{"identity", identityJson(s.device)},
                        {"other", otherIsStation ? Json{{"station", words[2]}} : Json{{"file", words[2]}}},
                        {"differences", differences}});
    return differing == 0 ? 0 : 1;
}

}  // namespace kvx::kvxtool
