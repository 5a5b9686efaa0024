// Starting the program: the command line, the one-copy-per-directory rule and
// the demo working directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kvx {

struct StartOptions {
    std::filesystem::path workingDirectory;  // every file opened by bare name lives here
    bool demo = false;
    bool help = false;
    bool version = false;
    std::string error;  // a command line that makes no sense; empty when fine
};

// kvxh [DIRECTORY] [--demo [DIR]] [--help] [--version]. The working directory
// is the first argument, else the current directory; with --demo it is the demo
// directory (DIR, else `defaultDemo`).
StartOptions parseCommandLine(const std::vector<std::string>& args, const std::filesystem::path& currentDirectory,
                              const std::filesystem::path& defaultDemo);

// $XDG_DATA_HOME/kvxh/demo, else ~/.local/share/kvxh/demo.
std::filesystem::path defaultDemoDirectory();

extern const char* const usageText;

// One copy of the program per working directory: an exclusive lock on a lock
// file there, held while the object lives.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldByAnother, Unavailable };
    // Unavailable when no lock file can be made there (a read-only folder):
    // the program then runs, as it cannot tell.
    Result acquire(const std::filesystem::path& directory);

private:
    int fd_ = -1;
};

// Makes the demo working directory: creates it when missing, copies the sample
// setup files that are not there yet (never replacing a file), and writes a
// PELORIN.INI whose COM1 is the simulated line, naming each station of the line
// and its type, when there is none. False, with the reason in `error`, when the
// directory cannot be made.
bool prepareDemoDirectory(const std::filesystem::path& directory, const std::filesystem::path& samples,
                          std::string& error);

}  // namespace kvx
