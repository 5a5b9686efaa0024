// kvxtool load ID FILE [--store] [--no-verify]: loads a controller file into
// the controller and reads it back.
#include "tools/kvxtool/command_support.h"

#include "editors/controller_file.h"
#include "setup/read_back.h"
#include "setup/values.h"

namespace kvx::kvxtool {

// The controller is read before the file is opened, because the file is opened into that session.
// The load, the check and the store then follow in that order, each only if the one before
// succeeded.
int loadCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    std::vector<std::string> words = command;
    // Both flags are taken out before the count, so they may stand anywhere after the name, and
    // three words must remain: name, station and file.
    const bool verify = !takeFlag(words, "--no-verify");
    const bool store = takeFlag(words, "--store");
    if (words.size() != 3)
        throw UsageError("kvxtool: load needs a station, a file and optionally --store and --no-verify");
    const char station = requireStation(words, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    ControllerSession& s = session.session();
    // A file that cannot be opened ends the command here, before loadAll is called.
    if (!openControllerFile(s, words[2], session.host()))
        return static_cast<int>(ExitStatus::LinkFailed);
    if (!loadAll(session.link(), s, session.host())) {
        session.errors() << "Load to controller failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    if (verify) {
        // The spans to read back are built from pendingValues, the values the check compares the
        // controller with.
        const ReadBackResult check = checkLoad(session.link(), s, session.host(), loadAllSpans(s, s.pendingValues));
        if (check.failed()) {
            session.errors() << "Load to controller failed.\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
        // What did not take is not stored.
        if (const int status = reportLoadCheck(session, valueCheckLines(s, check)); status != 0) {
            if (store)
                session.errors() << "Nothing was saved in the controller's memory.\n";
            return status;
        }
    }
    // Printed once the check has passed, or straight after the load with --no-verify. In that case
    // a store follows without a comparison of the loaded values.
    out << "Load successful.\n";
    return store ? storeInController(session, out, verify) : 0;
}

}  // namespace kvx::kvxtool
