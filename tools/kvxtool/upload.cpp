// kvxtool upload FILE: sends a program file to a controller in its boot loader.
#include "tools/kvxtool/command_support.h"

#include <thread>

#include "memtools/program_upload.h"

namespace kvx::kvxtool {

// Sends a program as the upload dialog does, printing the gauge as it changes.
int uploadCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 2);
    ProgramUpload program(session.port(), session.host());
    if (!program.load(command[1]))
        return static_cast<int>(ExitStatus::LinkFailed);
    requirePort(session);
    int shown = 0;
    while (const auto pause = program.step()) {
        if (program.percent() != shown)
            out << (shown = program.percent()) << "%" << std::endl;
        std::this_thread::sleep_for(*pause);
    }
    if (program.outcome() != ProgramUpload::Outcome::Done)
        return static_cast<int>(ExitStatus::LinkFailed);
    if (program.percent() != shown)
        out << program.percent() << "%" << std::endl;
    return 0;
}

}  // namespace kvx::kvxtool
