// kvxtool fields ID [--set NAME=CHOICE]... [--store] [--no-verify] [--json]: the
// bit fields by name; the words --set writes are read back.
#include "tools/kvxtool/command_support.h"

#include "setup/read_back.h"
#include "setup/values.h"
#include "tools/kvxtool/field_commands.h"
#include "tools/kvxtool/json_output.h"

namespace kvx::kvxtool {

namespace {

// The names appear as "kind" in the JSON output. The return after the switch serves a value
// outside the enumeration.
std::string_view kindName(FieldRow::Kind kind)
{
    switch (kind) {
    case FieldRow::Kind::ControlWord: return "control word";
    case FieldRow::Kind::FaultMask: return "fault mask";
    case FieldRow::Kind::Application: return "application";
    }
    return "";
}

// Shows the session's current values, so after a change it reflects what fieldsCommand has put
// there.
Json fieldsJson(const ControllerSession& s)
{
    Json fields = Json::array();
    for (const FieldRow& row : fieldRows(s, s.currentValues))
        fields.push_back({{"kind", kindName(row.kind)}, {"name", row.name}, {"choice", row.choice}});
    return {{"fields", fields}};
}

}  // namespace

// Without --set it only reads and prints. With --set it changes a copy of the values, writes the
// cells that differ, checks them, prints the fields and then stores if asked. A failure at one
// step keeps the later ones from running.
int fieldsCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    const bool json = takeJsonFlag(words);
    if (words.size() < 2)
        throw UsageError("kvxtool: fields needs a station id");
    const char station = requireStation(words, 1);
    std::vector<FieldChange> changes;
    bool store = false;
    bool verify = true;
    // Each --set adds to `changes`, and they are applied in the order given, so the last one wins
    // when a field is named twice. A --set with no word after it ends in the usage error below.
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "--no-verify") {
            verify = false;
        } else if (words[i] == "--store") {
            store = true;
        } else if (words[i] == "--set" && i + 1 < words.size()) {
            FieldChange change;
            if (!parseFieldChange(words[++i], change))
                throw UsageError("kvxtool: --set needs NAME=CHOICE, not " + words[i]);
            changes.push_back(change);
        } else {
            throw UsageError("kvxtool: fields takes --set NAME=CHOICE, --store, --no-verify and --json, not " +
                             words[i]);
        }
    }
    // Tested before the connection is made, since it depends on the arguments alone.
    if (store && changes.empty())
        throw UsageError("kvxtool: --store goes with --set");
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    ControllerSession& s = session.session();
    // A negative count means that nothing was to be written and leaves the count out. Zero is a
    // real result and prints as "Wrote 0 words."
    const auto print = [&](int written) {
        if (json) {
            Json document = fieldsJson(s);
            if (written >= 0)
                document["written"] = written;
            printJson(out, document);
            return;
        }
        for (const std::string& line : fieldLines(s, s.currentValues))
            out << line << '\n';
        if (written >= 0)
            out << "Wrote " << written << (written == 1 ? " word.\n" : " words.\n");
    };
    if (changes.empty()) {
        print(-1);
        return 0;
    }
    // currentValues must stay as read until a write succeeds, because the loop below finds what to
    // write by comparing the two.
    std::vector<ValueCell> values = s.currentValues;
    if (const std::string error = applyFieldChanges(s, values, changes); !error.empty()) {
        session.errors() << error << '\n';
        return static_cast<int>(ExitStatus::Usage);
    }
    int written = 0;
    std::vector<WrittenSpan> spans;
    for (int i = 0; i < s.paramCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Two fields changed in one word cost one write, and a field set to the choice it already
        // has costs none.
        if (values[at] == s.currentValues[at])
            continue;
        // The first failed write ends the command. Parameters written before it stay written in
        // the controller.
        if (const LinkError error = writeParam(session.link(), s, session.host(), i, values[at]);
            error != LinkError::None) {
            session.errors() << "Load to controller failed.\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
        // Updated only after the write succeeded, so the session does not claim a value that was
        // not sent.
        s.currentValues[at] = values[at];
        // Only written parameters are noted, which limits the read-back to them.
        spans.push_back(parameterSpan(s, i, values[at]));
        ++written;
    }
    ReadBackResult check;
    // With --no-verify the left side is false, so checkLoad is not called and `check` keeps its
    // initial state.
    if (verify && (check = checkLoad(session.link(), s, session.host(), spans)).failed()) {
        session.errors() << "Load to controller failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    // The fields as the controller holds them.
    print(written);
    // The same settings go to the load check and to the store, so both report in the same form.
    constexpr CheckFields byField{true, true, true};
    // A nonzero status returns before the store, so values that failed the check are not saved.
    if (const int status = reportLoadCheck(session, loadCheckLines(s, check, byField)); status != 0) {
        if (store)
            session.errors() << "Nothing was saved in the controller's memory.\n";
        return status;
    }
    // The store's own lines go to the error stream when the output is JSON.
    return store ? storeInController(session, json ? session.errors() : out, verify, byField) : 0;
}

}  // namespace kvx::kvxtool
