// kvxtool fields ID [--set NAME=CHOICE]... [--store]: the bit fields by name.
#include "tools/kvxtool/command_support.h"

#include "setup/values.h"
#include "tools/kvxtool/field_commands.h"

namespace kvx::kvxtool {

int fieldsCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    if (command.size() < 2)
        throw UsageError("kvxtool: fields needs a station id");
    const char station = requireStation(command, 1);
    std::vector<FieldChange> changes;
    bool store = false;
    for (std::size_t i = 2; i < command.size(); ++i) {
        if (command[i] == "--store") {
            store = true;
        } else if (command[i] == "--set" && i + 1 < command.size()) {
            FieldChange change;
            if (!parseFieldChange(command[++i], change))
                throw UsageError("kvxtool: --set needs NAME=CHOICE, not " + command[i]);
            changes.push_back(change);
        } else {
            throw UsageError("kvxtool: fields takes --set NAME=CHOICE and --store, not " + command[i]);
        }
    }
    if (store && changes.empty())
        throw UsageError("kvxtool: --store goes with --set");
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    ControllerSession& s = session.session();
    if (changes.empty()) {
        for (const std::string& line : fieldLines(s, s.currentValues))
            out << line << '\n';
        return 0;
    }
    std::vector<ValueCell> values = s.currentValues;
    if (const std::string error = applyFieldChanges(s, values, changes); !error.empty()) {
        session.errors() << error << '\n';
        return static_cast<int>(ExitStatus::Usage);
    }
    int written = 0;
    for (int i = 0; i < s.paramCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (values[at] == s.currentValues[at])
            continue;
        if (const LinkError error = writeParam(session.link(), s, session.host(), i, values[at]);
            error != LinkError::None) {
            session.errors() << "Load to controller failed.\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
        s.currentValues[at] = values[at];
        ++written;
    }
    for (const std::string& line : fieldLines(s, s.currentValues))
        out << line << '\n';
    out << "Wrote " << written << (written == 1 ? " word.\n" : " words.\n");
    return store ? storeInController(session, out) : 0;
}

}  // namespace kvx::kvxtool
