#include "tools/kvxtool/set_secret.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "services/configuration.h"
#include "setup/password_hash.h"
#include "shell/start_up.h"
#include "tools/kvxtool/command_support.h"

namespace kvx {

namespace {

constexpr const char* setSecretUsage = "usage: kvxtool set-secret level2|level3 [--clear]\n";

// The terminal's settings before echo went off, for the signal handler.
termios savedTerminal{};
volatile std::sig_atomic_t echoIsOff = 0;

extern "C" void restoreTerminalAndExit(int signalNumber)
{
    if (echoIsOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Turns echo off on the terminal behind standard input while it lives; an
// interrupt or a termination signal restores it too.
class EchoOff {
public:
    explicit EchoOff(bool active)
    {
        if (!active || ::tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        termios quiet = savedTerminal;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        previousInt_ = std::signal(SIGINT, restoreTerminalAndExit);
        previousTerm_ = std::signal(SIGTERM, restoreTerminalAndExit);
        previousHup_ = std::signal(SIGHUP, restoreTerminalAndExit);
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0) {
            echoIsOff = 1;
            on_ = true;
        }
    }
    ~EchoOff()
    {
        if (!on_)
            return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        echoIsOff = 0;
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
        std::signal(SIGHUP, previousHup_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool on_ = false;
    void (*previousInt_)(int) = SIG_DFL;
    void (*previousTerm_)(int) = SIG_DFL;
    void (*previousHup_)(int) = SIG_DFL;
};

// A line of secret text, wiped when it goes.
struct Secret {
    std::string text;
    ~Secret()
    {
        if (!text.empty())
            sodium_memzero(text.data(), text.size());
    }
};

bool readSecretLine(std::istream& in, Secret& secret)
{
    if (!std::getline(in, secret.text))
        return false;
    if (!secret.text.empty() && secret.text.back() == '\r')
        secret.text.pop_back();
    return true;
}

}  // namespace

int runSetSecret(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                 const std::filesystem::path& workingDirectory)
{
    if (args.empty() || args.size() > 2 || (args[0] != "level2" && args[0] != "level3")
        || (args.size() == 2 && args[1] != "--clear")) {
        err << setSecretUsage;
        return 2;
    }
    const bool level2 = args[0] == "level2";
    const bool clear = args.size() == 2;
    const char* what = level2 ? "service level 2 code" : "level 3 password";

    const std::string file = (workingDirectory / configurationFileName).string();
    // A running kvxh writes its own copy of the settings when it ends, and
    // would undo this change: the program's lock on the folder is taken for
    // the whole change, or the change is refused.
    InstanceLock lock;
    if (lock.acquire(workingDirectory) == InstanceLock::Result::HeldByAnother) {
        err << "set-secret: kvxh is running in " << workingDirectory.string()
            << " and rewrites " << configurationFileName << " when it ends: close it first; nothing changed\n";
        return 1;
    }
    HostSettings settings;
    settings.workingDirectory = workingDirectory;
    SessionIdentity lastController;
    if (const ConfigurationRead read = readConfiguration(settings, lastController);
        read.status == ConfigurationRead::Status::Unreadable) {
        err << "set-secret: " << file << " cannot be read (" << read.reason << "); nothing changed\n";
        return 1;
    }
    std::string& target = level2 ? settings.level2CodeHash : settings.level3PasswordHash;

    if (clear) {
        target.clear();
    } else {
        Secret first;
        Secret second;
        {
            const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO);
            const EchoOff echoOff(terminal);
            out << "New " << what << " (1 to 10 characters): " << std::flush;
            const bool gotFirst = readSecretLine(in, first);
            if (gotFirst)
                out << "Again: " << std::flush;
            if (!gotFirst || !readSecretLine(in, second)) {
                err << "set-secret: no value read; nothing changed\n";
                return 1;
            }
        }
        if (first.text != second.text) {
            err << "set-secret: the two entries differ; nothing changed\n";
            return 1;
        }
        if (first.text.empty() || first.text.size() > maxPasswordLength) {
            err << "set-secret: the value must be 1 to " << maxPasswordLength
                << " characters; nothing changed\n";
            return 1;
        }
        auto hashed = hashPassword(first.text);
        if (!hashed) {
            err << "set-secret: the value could not be hashed; nothing changed\n";
            return 1;
        }
        target = std::move(*hashed);
    }
    // An administrator's change is written even before any controller was
    // known (ES number 0); the placement read from the file is kept.
    std::string error;
    if (!writeConfiguration(settings, lastController, settings.placement, ConfigurationWrite::Always, &error)) {
        err << "set-secret: " << file << " could not be written (" << error << "); nothing changed\n";
        return 1;
    }
    out << "The " << what << (clear ? " was cleared" : " was stored") << " in " << file << ".\n";
    return 0;
}

namespace kvxtool {

// The value is typed on the terminal; the PELORIN.INI is that of --dir.
int setSecretCommand(const Options& options, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err)
{
    return runSetSecret(args, std::cin, out, err, options.directory.value_or("."));
}

}  // namespace kvxtool

}  // namespace kvx
