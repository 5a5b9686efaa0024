/*
 * Turns the argument list into one command run and an exit status. parseOptions fills an Options
 * up to the first word without "--"; that word picks the command and the rest belongs to it.
 * Commands on files run straight away through runOnFiles, while the others get a Session, whose
 * configuration must be readable before they start. Usage errors thrown by a command are caught
 * here and printed with the usage text, so commands need not do it themselves.
 */
#include "tools/kvxtool_cli.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "link/controller_types.h"
#include "services/configuration.h"
#include "services/program_files.h"
#include "tools/kvxtool/commands.h"

namespace kvx {

using namespace kvxtool;

namespace {

// Parses the options; false (with the reason in `error`) on a bad one.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word as the option's value, whatever it looks like, and moves the loop
        // past it. `arg` still refers to the option itself, so need() names the right word
        // afterwards.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // Returns false so that a caller can set the message and leave in one statement.
        auto need = [&](const char* what) {
            error = "kvxtool: " + arg + " needs " + what;
            return false;
        };
        // Parsing ends at the command, so later flags reach it untouched: "--sim table A --load f"
        // sets sim and leaves the command as table, A, --load, f.
        if (!arg.starts_with("--")) {
            options.command.assign(args.begin() + static_cast<long>(i), args.end());
            return true;
        }
        if (arg == "--sim") {
            options.sim = true;
        } else if (arg == "--sim-timing") {
            // Asking for the timing turns the simulation on as well, so --sim need not be given
            // too.
            options.sim = options.simTiming = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--port") {
            const auto v = value();
            if (!v || v->empty())
                return need("a device path");
            options.device = *v;
        } else if (arg == "--baud") {
            const auto v = value();
            // A missing value and one that parseNumber refuses both end up as an empty optional;
            // zero is refused separately.
            const auto baud = v ? parseNumber(*v, 10, 4'000'000) : std::nullopt;
            if (!baud || *baud == 0)
                return need("a baud rate");
            options.baud = *baud;
        } else if (arg == "--mode") {
            const auto v = value();
            // An empty optional equals neither name, so a missing value falls through to the same
            // message as a wrong one.
            if (v == "soh")
                options.mode = ProtocolMode::Soh;
            else if (v == "9bit")
                options.mode = ProtocolMode::NineBit;
            else
                return need("soh or 9bit");
        } else if (arg == "--timeout") {
            const auto v = value();
            const auto ms = v ? parseNumber(*v, 10, 60'000) : std::nullopt;
            if (!ms)
                return need("a time in milliseconds (up to 60000)");
            options.timeoutMs = *ms;
        } else if (arg == "--direction") {
            const auto v = value();
            const auto direction = v ? directionFromName(*v) : std::nullopt;
            if (!direction)
                return need("rts, rs485 or none");
            options.direction = *direction;
        } else if (arg == "--type") {
            auto v = value();
            if (!v)
                return need("a type name");
            // Upper-casing lets "sek" match SEK. The lambda takes an unsigned char because toupper
            // is undefined for negative values other than EOF.
            std::transform(v->begin(), v->end(), v->begin(), [](unsigned char c) { return std::toupper(c); });
            const int code = findTypeCode(*v);
            if (code < 0)
                return need("a known type name (TOV, SEK, LUF, HOY, SEJ, WEM, YAT, SEF, SZZ, BIR, QOR)");
            options.typeCode = static_cast<std::uint8_t>(code);
        } else if (arg == "--dir") {
            const auto v = value();
            if (!v)
                return need("a directory");
            options.directory = std::filesystem::path(*v);
        } else {
            error = "kvxtool: unknown option " + arg;
            return false;
        }
    }
    // Options without a command also succeed; runKvxtool reports the absent command.
    return true;
}

// A command on files: no port, no PELORIN.INI read first.
int runOnFiles(const Command& command, const Options& options, std::ostream& out, std::ostream& err)
{
    try {
        // File commands get their words without the command name, whereas onLine below gets them
        // with it, which is why station words there start at index 1.
        return command.onFiles(options, std::vector<std::string>(options.command.begin() + 1, options.command.end()),
                               out, err);
    } catch (const UsageError& usage) {
        err << usage.text << "\n\n" << usageText();
        return static_cast<int>(ExitStatus::Usage);
    }
}

}  // namespace

int runKvxtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, sim::SimBus* simBus,
               const std::filesystem::path& sysfsRoot)
{
    // --help is looked for among all arguments, the command's own included, and wins over errors
    // in the others.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        out << usageText();
        return 0;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        out << "kvxtool " << KVX_VERSION << '\n';
        return 0;
    }
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << error << "\n\n" << usageText();
        return static_cast<int>(ExitStatus::Usage);
    }
    // A working directory that is not there would leave every default in
    // force, the serial device included.
    if (std::error_code code; options.directory && !std::filesystem::is_directory(*options.directory, code)) {
        err << "kvxtool: --dir " << options.directory->string() << ": there is no such folder\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    const Command* command = options.command.empty() ? nullptr : findCommand(options.command[0]);
    if (!command) {
        err << (options.command.empty() ? "kvxtool: no command given" : "kvxtool: unknown command " + options.command[0])
            << "\n\n" << usageText();
        return static_cast<int>(ExitStatus::Usage);
    }
    // File commands leave here, before the sample project check and the session, so neither can
    // stop them.
    if (command->onFiles)
        return runOnFiles(*command, options, out, err);
    // The sample projects matter only when --sim has no --dir to work in.
    if (options.sim && !options.directory && sampleProjectsDirectory().empty()) {
        err << "kvxtool: the sample projects that --sim uses are not installed beside this program\n";
        return static_cast<int>(ExitStatus::PortFailed);
    }
    try {
        // Built inside the try, so a PortUnavailable or UsageError thrown during construction gets
        // the same exit status as one from the command.
        Session session(options, err, simBus, sysfsRoot);
        // A configuration that can't be read ends the run before the command starts, with status 1
        // rather than the port's 3.
        if (session.configuration().status == ConfigurationRead::Status::Unreadable) {
            err << "kvxtool: " << (session.settings().workingDirectory / configurationFileName).string()
                << " cannot be read (" << session.configuration().reason << ")\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
        return command->onLine(session, options.command, out);
    } catch (const PortUnavailable&) {
        return static_cast<int>(ExitStatus::PortFailed);
    } catch (const UsageError& usage) {
        err << usage.text << "\n\n" << usageText();
        return static_cast<int>(ExitStatus::Usage);
    }
}

}  // namespace kvx
