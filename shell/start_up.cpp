#include "shell/start_up.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "link/controller_types.h"
#include "link/session_identity.h"
#include "services/configuration.h"

namespace kvx {

namespace {

constexpr const char* lockFileName = ".kvxh.lock";

// The controller the demo connects to first: the SEK at station B.
SessionIdentity demoController()
{
    SessionIdentity controller;
    controller.stationId = 'B';
    controller.typeCode = typeCodeSek;
    controller.typeLetter = 'B';
    controller.esNumber = 2044;
    controller.firmwareVersion = 205;
    return controller;
}

// What the demo's PELORIN.INI calls the controllers of the simulated line:
// each type by the description its controller gives of itself (so that
// connecting keeps the name), each station by its place on the line, short
// enough for the captions of the small windows. The controller waiting in its
// boot loader has no station id to be named by; the program it takes is a BIR's.
UserNames demoNames()
{
    UserNames names;
    names.typeNames = {{'A', typeCodeTov, "Actuator position loop"},
                       {'B', typeCodeSek, "Pump pressure and flow"},
                       {'A', typeCodeSzz, "Press axis, two loops"},
                       {'C', typeCodeBir, "Injection unit"},
                       {'A', typeCodeSej, "Velocity and pressure tables"},
                       {'A', typeCodeHoy, "Servo valve, LVDT feedback"}};
    names.stations = {{'A', 'A', typeCodeTov, "Actuator rig"},
                      {'B', 'B', typeCodeSek, "Main pump"},
                      {'C', 'A', typeCodeSzz, "Press axis"},
                      {'D', 'C', typeCodeBir, "Injection axis"},
                      {'E', 'A', typeCodeSej, "Table valve 1"},
                      {'G', 'A', typeCodeSej, "Table valve 2"},
                      {'H', 'A', typeCodeHoy, "Calibration rig"}};
    return names;
}

bool copySamples(const std::filesystem::path& directory, const std::filesystem::path& samples, std::string& error)
{
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(samples, code)) {
        const auto name = entry.path().filename();
        const auto extension = entry.path().extension();
        // The setup files, and a program file for the upload to flash.
        if ((extension != ".ini" && extension != ".ram") || std::filesystem::exists(directory / name))
            continue;
        if (!std::filesystem::copy_file(entry.path(), directory / name, code)) {
            error = (directory / name).string() + ": " + code.message();
            return false;
        }
    }
    if (code) {
        error = samples.string() + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace

const char* const usageText =
    "Usage: kvxh [DIRECTORY] [--demo [DIR]] [--help] [--version]\n"
    "\n"
    "The host program for KVX controllers. DIRECTORY is the working directory\n"
    "(PELORIN.INI, setup files, layouts, logs); the default is the current one.\n"
    "  --demo [DIR]  run on simulated controllers in a demo directory (default\n"
    "                ~/.local/share/kvxh/demo), made with the sample projects\n";

StartOptions parseCommandLine(const std::vector<std::string>& args, const std::filesystem::path& currentDirectory,
                              const std::filesystem::path& defaultDemo)
{
    StartOptions options;
    options.workingDirectory = currentDirectory;
    bool directoryGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--demo") {
            options.demo = true;
            options.workingDirectory = defaultDemo;
            if (i + 1 < args.size() && !args[i + 1].starts_with("-"))
                options.workingDirectory = args[++i];
            directoryGiven = true;
        } else if (arg.starts_with("-")) {
            options.error = "kvxh: unknown option " + arg;
        } else if (!directoryGiven) {
            options.workingDirectory = arg;
            directoryGiven = true;
        } else {
            options.error = "kvxh: only one working directory, please: " + arg;
        }
    }
    return options;
}

std::filesystem::path defaultDemoDirectory()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "kvxh" / "demo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "kvxh" / "demo";
    return std::filesystem::temp_directory_path() / "kvxh-demo";
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

InstanceLock::Result InstanceLock::acquire(const std::filesystem::path& directory)
{
    const auto path = directory / lockFileName;
    // A link in the lock file's place is not followed: it could make the
    // program create a file wherever it points.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return Result::Unavailable;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
        return Result::Acquired;
    ::close(fd_);
    fd_ = -1;
    return errno == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
}

bool prepareDemoDirectory(const std::filesystem::path& directory, const std::filesystem::path& samples,
                          std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    if (code) {
        error = directory.string() + ": " + code.message();
        return false;
    }
    if (!copySamples(directory, samples, error))
        return false;
    if (std::filesystem::exists(directory / configurationFileName))
        return true;
    HostSettings settings;
    settings.workingDirectory = directory;
    settings.serial.ports[0] = {"sim", DirectionControl::None};
    settings.names = demoNames();
    if (std::string reason; !writeConfiguration(settings, demoController(), std::nullopt,
                                                ConfigurationWrite::KnownController, &reason)) {
        error = reason.empty() ? (directory / configurationFileName).string() + ": cannot be written" : reason;
        return false;
    }
    return true;
}

}  // namespace kvx
