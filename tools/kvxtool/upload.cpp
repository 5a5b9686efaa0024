// kvxtool upload FILE: sends a program file to a controller in its boot loader.
#include "tools/kvxtool/command_support.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "memtools/program_upload.h"

namespace kvx::kvxtool {

namespace {

std::atomic<bool> interrupted{false};

void noteInterrupt(int)
{
    interrupted = true;
}

// While it lives, Ctrl+C asks the upload to stop instead of ending the
// program, so that the lines sent so far are named.
class InterruptAsCancel {
public:
    InterruptAsCancel()
    {
        interrupted = false;
        struct sigaction action {};
        action.sa_handler = noteInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptAsCancel() { ::sigaction(SIGINT, &previous_, nullptr); }
    InterruptAsCancel(const InterruptAsCancel&) = delete;
    InterruptAsCancel& operator=(const InterruptAsCancel&) = delete;

private:
    struct sigaction previous_ {};
};

// The pause between steps, cut short by Ctrl+C.
void pauseFor(std::chrono::milliseconds pause)
{
    constexpr std::chrono::milliseconds slice{20};
    const auto until = std::chrono::steady_clock::now() + pause;
    for (auto now = std::chrono::steady_clock::now(); now < until && !interrupted;
         now = std::chrono::steady_clock::now())
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(slice, until - now));
}

}  // namespace

// Sends a program as the upload dialog does, printing the gauge as it changes
// and a line when the controller holds the upload with XOFF past the pause.
int uploadCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 2);
    ProgramUpload program(session.port(), session.host());
    if (!program.load(command[1]))
        return static_cast<int>(ExitStatus::LinkFailed);
    requirePort(session);
    const InterruptAsCancel interruptAsCancel;
    int shown = 0;
    bool waitShown = false;
    while (const auto pause = program.step()) {
        if (program.percent() != shown)
            out << (shown = program.percent()) << "%" << std::endl;
        if (program.xonOverdue() && !waitShown)
            out << xoffWaitText << std::endl;
        waitShown = program.xonOverdue();
        pauseFor(*pause);
        if (interrupted)
            program.cancel();
    }
    if (program.outcome() != ProgramUpload::Outcome::Done)
        return static_cast<int>(ExitStatus::LinkFailed);
    if (program.percent() != shown)
        out << program.percent() << "%" << std::endl;
    return 0;
}

}  // namespace kvx::kvxtool
