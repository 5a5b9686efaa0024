// kvxtool valves ID [--json]: the valve code library and the current valve code.
#include "tools/kvxtool/command_support.h"

#include "editors/valve_library.h"
#include "link/controller_types.h"
#include "setup/setup_fields.h"
#include "tools/kvxtool/field_commands.h"
#include "tools/kvxtool/json_output.h"

namespace kvx::kvxtool {

using setupread::trimmed;

namespace {

// Builds one object from the listed entries and the current code. "complete" is false when the
// library read ended in an error, which tells a reader of the JSON that the list may be short.
Json valvesJson(const ValveLibrary& library, const ControllerSession& s, unsigned current)
{
    const std::uint8_t type = s.identity.typeCode;
    Json entries = Json::array();
    // listedValveEntries yields positions in library.entries, not the entries themselves.
    for (int index : listedValveEntries(library, type)) {
        const ValveEntry& entry = library.entries[static_cast<std::size_t>(index)];
        entries.push_back({{"name", std::string(trimmed(entry.name))},
                           {"code", entry.code},
                           {"text", std::string(trimmed(valveListLine(entry, type)))}});
    }
    return {{"library", entries},
            {"current", {{"code", current}, {"text", std::string(trimmed(currentValveCodeText(library, type, current)))}}},
            {"complete", library.error == LinkError::None}};
}

}  // namespace

int valvesCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    // The flag is taken out first, so the count of two covers just the command name and the
    // station.
    const bool json = takeJsonFlag(words);
    requireCount(words, 2);
    const char station = requireStation(words, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    const ControllerSession& s = session.session();
    // The type comes from the session's identity, so it is looked at after connectAndRead has
    // succeeded.
    const std::uint8_t type = s.identity.typeCode;
    if (type != typeCodeSek && type != typeCodeSej && type != typeCodeSzz && type != typeCodeBir) {
        session.errors() << "kvxtool: KVX " << station << " is a " << s.typeName()
                         << "; only SEK, SEJ, SZZ and BIR controllers hold a valve code library\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    const ValveLibrary library = readValveLibrary(session.link(), station, type);
    // The current code is the low 16 bits of the fourth parameter's value: 0x00012345 gives
    // 0x2345. With fewer than four parameters it is 0, and the array isn't touched.
    const unsigned current = s.paramCount > 3 ? s.currentValues[3].bits & 0xFFFFu : 0;
    if (json) {
        printJson(out, valvesJson(library, s, current));
    } else {
        for (const std::string& line : valveLines(library, s, current))
            out << line << '\n';
    }
    // Entries read before a failure have been printed by now. The message goes to the error
    // stream, so JSON on the normal output still parses, and the exit status comes from
    // linkFailure.
    if (library.error != LinkError::None) {
        session.errors() << "Error reading " << static_cast<int>(library.error) << " after " << library.entries.size()
                         << " of " << valveEntryCount << " entries\n";
        return linkFailure(session, station, library.error);
    }
    return 0;
}

}  // namespace kvx::kvxtool
