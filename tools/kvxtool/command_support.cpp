/*
 * Builds the session that a command runs in and supplies the steps commands share. The Session
 * constructor chooses a real or simulated device and layers the command line over the
 * configuration, but leaves the port closed. Commands check their words with the require
 * functions, which throw UsageError, and then open the port through requirePort or connectAndRead.
 * Link failures are reported on the session's error stream or through its host and come back as an
 * exit status, not as an exception.
 */
#include "tools/kvxtool/command_support.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "link/device_factory.h"
#include "services/companion.h"
#include "services/program_files.h"
#include "setup/connection.h"
#include "setup/read_back.h"
#include "setup/values.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"

namespace kvx::kvxtool {

// Accepts the text only as a whole: signs, blanks and trailing characters are refused, and so is a
// value too large for 32 bits. In base 16, "0x1F" gives 31, while "0x" alone is empty once its
// prefix is removed and gives nothing.
std::optional<std::uint32_t> parseNumber(std::string_view text, int base, std::uint32_t limit)
{
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

std::optional<char> parseStation(std::string_view text)
{
    if (text.size() != 1)
        return std::nullopt;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, which a plain char can hold.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        return c;
    return std::nullopt;
}

// The members are built in the order the header declares them: bus_ must stand before port_,
// because makeFactory fills it while port_ is being constructed. The same order keeps the
// simulated bus alive until the port is gone.
Session::Session(const Options& options, std::ostream& err, sim::SimBus* injectedBus,
                 const std::filesystem::path& sysfsRoot)
    : errors_(err), host_(err), port_(settings_.serial, makeFactory(options, injectedBus, sysfsRoot)),
      link_(port_, settings_.serial, session_.identity, host_),
      trace_([&err](std::string_view line) { err << line << '\n'; })
{
    if (options.trace)
        link_.setWireTrace(&trace_);
    // Set before readConfiguration, because the configuration file is looked for in this
    // directory. An explicit directory wins over the sample projects that a simulated run uses
    // otherwise.
    settings_.workingDirectory = options.directory.value_or(options.sim ? sampleProjectsDirectory() : ".");
    SessionIdentity lastController;
    configuration_ = readConfiguration(settings_, lastController);
    SerialSettings& serial = settings_.serial;
    // From here on the command line overrides what the configuration gave, so these assignments
    // must stay after the read. Port '1' corresponds to ports[0], the only entry adjusted.
    serial.port = '1';
    // With the simulation chosen, a device given as well is ignored. A direction option still
    // applies, since it is set afterwards.
    if (options.sim)
        serial.ports[0] = {"sim", DirectionControl::Rts};
    else if (options.device)
        serial.ports[0].devicePath = *options.device;
    if (options.direction)
        serial.ports[0].direction = *options.direction;
    if (options.baud)
        serial.baud = *options.baud;
    if (options.mode)
        serial.protocolMode = *options.mode;
    if (options.timeoutMs)
        serial.replyTimeoutMs = *options.timeoutMs;
    if (options.typeCode)
        session_.identity.typeCode = *options.typeCode;
    if (options.sim && bus_)
        bus_->timingModel = options.simTiming;
    // An injected bus belongs to the caller, so the option can switch its timing on but never off.
    if (options.sim && injectedBus)
        injectedBus->timingModel = injectedBus->timingModel || options.simTiming;
}

// Defined here, where SimBus is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
Session::~Session() = default;

bool Session::open(std::ostream& err)
{
    // Advice about latency doesn't make the opening fail: it is printed and the command goes on.
    if (port_.openPort(settings_.serial.baud, '1')) {
        if (!port_.latencyAdvice().empty())
            err << port_.latencyAdvice() << '\n';
        return true;
    }
    err << "CANNOT INITIALIZE SERIAL PORT\n" << port_.lastError() << '\n';
    return false;
}

// Creates and fills a demo bus only when simulating without an injected one. The factory is given
// a bus that bus_ or the caller owns and that must outlive the port.
DeviceFactory Session::makeFactory(const Options& options, sim::SimBus* injectedBus,
                                   const std::filesystem::path& sysfsRoot)
{
    if (!options.sim)
        return hostDeviceFactory(sysfsRoot);
    if (!injectedBus) {
        bus_ = std::make_unique<sim::SimBus>();
        sim::populateDemoBus(*bus_);
        injectedBus = bus_.get();
    }
    return sim::simOrHostFactory(*injectedBus);
}

void requirePort(Session& session)
{
    if (!session.open(session.errors()))
        throw PortUnavailable{};
}

int linkFailure(Session& session, char station, LinkError error)
{
    showLinkError(session.host(), station, error);
    return static_cast<int>(ExitStatus::LinkFailed);
}

// Here and in requireHex, index 0 is the command's name, which must be present because the
// messages quote it.
char requireStation(const std::vector<std::string>& command, std::size_t index)
{
    if (command.size() <= index)
        throw UsageError("kvxtool: " + command[0] + " needs a station id");
    const auto station = parseStation(command[index]);
    if (!station)
        throw UsageError("kvxtool: " + command[index] + " is not a station id (0-9, A-Z)");
    return *station;
}

std::uint32_t requireHex(const std::vector<std::string>& command, std::size_t index, std::uint32_t limit,
                         const char* what)
{
    const auto value = command.size() > index ? parseNumber(command[index], 16, limit) : std::nullopt;
    if (!value)
        throw UsageError(std::string("kvxtool: ") + command[0] + " needs " + what);
    return *value;
}

// The count includes the command's name, so "code ID CHAR" needs 3. Flags have to be removed with
// takeFlag first.
void requireCount(const std::vector<std::string>& command, std::size_t count)
{
    if (command.size() != count)
        throw UsageError("kvxtool: wrong number of arguments for " + command[0]);
}

ValuesRead connectAndRead(Session& session, char station, std::ostream& err)
{
    requirePort(session);
    DeviceIdentity record;
    if (!checkConnection(session.link(), session.session(), session.settings().names,
                         session.settings().workingDirectory, session.host(), station, record)) {
        err << "KVX " << station << " is not online.\n";
        return {};
    }
    // A result that tests true may still be incomplete when only a table failed; it is passed on
    // so that the caller can decide.
    const ValuesRead read = readAll(session.link(), session.session(), session.host());
    if (!read) {
        err << "Error reading controller.\n";
        return read;
    }
    // Done only after a successful read, so a failed one never replaces the current values.
    takeCurrentValues(session.session());
    return read;
}

bool takeFlag(std::vector<std::string>& command, std::string_view flag)
{
    // The search starts after the command's name and finds the first match only; a flag given
    // twice leaves one word behind for the argument checks.
    const auto found = std::find(command.begin() + (command.empty() ? 0 : 1), command.end(), flag);
    if (found == command.end())
        return false;
    command.erase(found);
    return true;
}

int storeInController(Session& session, std::ostream& out, bool verify, CheckFields fields)
{
    ControllerSession& s = session.session();
    if (saveInController(session.link(), s, session.host(), -1) != LinkError::None) {
        session.errors() << "Save to memory failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    // The wait must come between the save and the read-back, so that the check doesn't question
    // the controller before the store delay has passed.
    dllDelay(session.host(), session.settings().storeDelayMs);
    ReadBackResult check;
    // Without verify the check is skipped and stays default-constructed. Only a read-back that
    // failed ends here; values that differ go on to reportLoadCheck.
    if (verify && (check = checkStore(session.link(), s, session.host())).failed()) {
        session.errors() << "Save to memory failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    out << "Load to memory successful.\n";
    return reportLoadCheck(session, loadCheckLines(s, check, fields));
}

int reportLoadCheck(Session& session, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return 0;
    session.errors() << loadCheckHeading << '\n';
    for (const std::string& line : lines)
        session.errors() << line << '\n';
    return static_cast<int>(ExitStatus::LinkFailed);
}

// The index must be that of an existing parameter, as it goes straight into currentValues.
std::string valueText(const ControllerSession& s, int index)
{
    return paramValueText(s, index, s.currentValues[static_cast<std::size_t>(index)]);
}

}  // namespace kvx::kvxtool
