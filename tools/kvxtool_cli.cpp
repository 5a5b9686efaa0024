#include "tools/kvxtool_cli.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "editors/controller_file.h"
#include "editors/valve_library.h"
#include "link/commands.h"
#include "link/controller_types.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/posix_serial_device.h"
#include "link/serial_port.h"
#include "link/wire_trace.h"
#include "memtools/program_upload.h"
#include "plots/plot_files.h"
#include "services/companion.h"
#include "services/configuration.h"
#include "services/program_files.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/text_file.h"
#include "setup/values.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "tables/table_transfer.h"
#include "tools/console_host.h"
#include "tools/field_commands.h"
#include "tools/set_secret.h"
#include "tools/setup_lint.h"

namespace kvx {

namespace {

constexpr const char* usageText =
    "Usage: kvxtool [OPTIONS] COMMAND\n"
    "\n"
    "Talks to KVX controllers on a serial line.\n"
    "\n"
    "Options:\n"
    "  --port DEV       serial device (default: COM1 of PELORIN.INI, else /dev/ttyS0)\n"
    "  --sim            use the simulated demo line instead of a device\n"
    "  --sim-timing     let the simulated line take real wire time\n"
    "  --baud N         baud rate (default 19200)\n"
    "  --mode soh|9bit  framing (default soh)\n"
    "  --timeout MS     reply timeout in milliseconds (at least 60; default 250)\n"
    "  --direction rts|rs485|none\n"
    "                   how the two-wire transceiver is switched (default rts)\n"
    "  --type NAME      controller type to address (SZZ uses wide addresses)\n"
    "  --trace          write every frame sent and every byte received, in hex with a\n"
    "                   timestamp and the station, to standard error\n"
    "  --dir DIR        working directory: its PELORIN.INI gives the defaults, its setup\n"
    "                   files describe the controllers (default: the current directory;\n"
    "                   with --sim, the sample projects)\n"
    "  --help, --version\n"
    "\n"
    "Commands (ID is a station 0-9 or A-Z; ADDR and BYTE are hexadecimal, with or without 0x):\n"
    "  identify ID              show who the controller is\n"
    "  scan                     list every station that answers\n"
    "  read ID ADDR COUNT       hex dump of COUNT (decimal) bytes\n"
    "  write ID ADDR BYTE...    write bytes (1 to 8)\n"
    "  code ID CHAR             send a one-character command code\n"
    "  store ID SELECTOR        store to non-volatile memory (SELECTOR hexadecimal, FF = all)\n"
    "  params ID                connect as the program does and list every parameter's value\n"
    "  save ID FILE             write the controller's values to a controller file\n"
    "  load ID FILE [--store]   load a controller file into the controller (--store: and save\n"
    "                           it in the controller's memory)\n"
    "  table ID [--load FILE]   connect as params does and list the drawn table: index, time in\n"
    "                           seconds, value; --load: load FILE's values (one a line, # comments)\n"
    "                           as the table builder's Load does\n"
    "  fields ID [--set NAME=CHOICE]... [--store]\n"
    "                           list the control-word fields, the fault masks and (SEK) the\n"
    "                           application settings by name; --set changes them as the editors\n"
    "                           do and writes the changed words (--store: and saves them in the\n"
    "                           controller's memory)\n"
    "  valves ID                list the valve code library and the current valve code\n"
    "  upload FILE              send a program file (.ram, .jmt) to a controller waiting in\n"
    "                           its boot loader, paced by its XON/XOFF answers; prints the\n"
    "                           progress in percent, ending with 100%\n"
    "  check-setup FILE [--type NAME]\n"
    "                           report what the program makes of a setup file\n"
    "  set-secret level2|level3 [--clear]\n"
    "                           set (typed twice, not shown) or clear the service level 2 code\n"
    "                           or the level 3 password in PELORIN.INI of --dir\n"
    "  plot-csv FILE            a plot recording (.MPV, .XYV, .SPV) as CSV on standard output\n";

struct Options {
    std::optional<std::string> device;
    bool sim = false;
    bool simTiming = false;
    bool trace = false;
    std::optional<std::uint32_t> baud;
    std::optional<ProtocolMode> mode;
    std::optional<std::uint32_t> timeoutMs;
    std::optional<DirectionControl> direction;
    std::optional<std::uint8_t> typeCode;
    std::optional<std::filesystem::path> directory;
    std::vector<std::string> command;
};

// The port could not be opened; the reason has been printed.
class PortUnavailable {};

class UsageError {
public:
    explicit UsageError(std::string text) : text(std::move(text)) {}
    std::string text;
};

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
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        return c;
    return std::nullopt;
}

// Parses the options; false (with the reason in `error`) on a bad one.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        auto need = [&](const char* what) {
            error = "kvxtool: " + arg + " needs " + what;
            return false;
        };
        if (!arg.starts_with("--")) {
            options.command.assign(args.begin() + static_cast<long>(i), args.end());
            return true;
        }
        if (arg == "--sim") {
            options.sim = true;
        } else if (arg == "--sim-timing") {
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
            const auto baud = v ? parseNumber(*v, 10, 4'000'000) : std::nullopt;
            if (!baud || *baud == 0)
                return need("a baud rate");
            options.baud = *baud;
        } else if (arg == "--mode") {
            const auto v = value();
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
    return true;
}

// Everything a command needs: the settings, the port, the link.
class Session {
public:
    Session(const Options& options, std::ostream& err, sim::SimBus* injectedBus,
            const std::filesystem::path& sysfsRoot)
        : errors_(err), host_(err), port_(settings_.serial, makeFactory(options, injectedBus, sysfsRoot)),
          link_(port_, settings_.serial, session_.identity, host_),
          trace_([&err](std::string_view line) { err << line << '\n'; })
    {
        if (options.trace)
            link_.setWireTrace(&trace_);
        settings_.workingDirectory = options.directory.value_or(options.sim ? sampleProjectsDirectory() : ".");
        SessionIdentity lastController;
        configuration_ = readConfiguration(settings_, lastController);
        SerialSettings& serial = settings_.serial;
        serial.port = '1';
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
        if (options.sim && injectedBus)
            injectedBus->timingModel = injectedBus->timingModel || options.simTiming;
    }

    bool open(std::ostream& err)
    {
        if (port_.openPort(settings_.serial.baud, '1')) {
            if (!port_.latencyAdvice().empty())
                err << port_.latencyAdvice() << '\n';
            return true;
        }
        err << "CANNOT INITIALIZE SERIAL PORT\n" << port_.lastError() << '\n';
        return false;
    }

    // How PELORIN.INI was read: a file that is there but cannot be read
    // stops every command (its defaults would name another device).
    const ConfigurationRead& configuration() const { return configuration_; }
    Link& link() { return link_; }
    SerialPort& port() { return port_; }
    std::ostream& errors() { return errors_; }
    Host& host() { return host_; }
    SessionIdentity& identity() { return session_.identity; }
    ControllerSession& session() { return session_; }
    HostSettings& settings() { return settings_; }
    ProtocolMode mode() const { return settings_.serial.protocolMode; }

private:
    DeviceFactory makeFactory(const Options& options, sim::SimBus* injectedBus, const std::filesystem::path& sysfsRoot)
    {
        if (!options.sim)
            return posixDeviceFactory(sysfsRoot);
        if (!injectedBus) {
            bus_ = std::make_unique<sim::SimBus>();
            sim::populateDemoBus(*bus_);
            injectedBus = bus_.get();
        }
        return sim::simOrPosixFactory(*injectedBus);
    }

    std::ostream& errors_;
    std::unique_ptr<sim::SimBus> bus_;
    HostSettings settings_;
    ConfigurationRead configuration_;
    ControllerSession session_;
    ConsoleHost host_;
    SerialPort port_;
    Link link_;
    WireTraceWriter trace_;
};

// Opens the port once the command's arguments are known to be good.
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

std::string hexByte(std::uint8_t b)
{
    std::array<char, 4> text{};
    std::snprintf(text.data(), text.size(), "%02X", b);
    return text.data();
}

void hexDump(std::ostream& out, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t perLine = 16;
    for (std::size_t line = 0; line < bytes.size(); line += perLine) {
        std::array<char, 16> where{};
        std::snprintf(where.data(), where.size(), "%06X:", static_cast<unsigned>(address + line));
        std::string hex, ascii;
        for (std::size_t i = line; i < line + perLine; ++i) {
            if (i < bytes.size()) {
                hex += " " + hexByte(bytes[i]);
                ascii += (bytes[i] >= 0x20 && bytes[i] <= 0x7E) ? static_cast<char>(bytes[i]) : '.';
            } else {
                hex += "   ";
            }
        }
        out << where.data() << hex << "  " << ascii << '\n';
    }
}

std::string scanLine(const DeviceIdentity& r)
{
    std::string type = typeName(r.typeCode) + "-";
    if (r.typeLetter != '\0')
        type += r.typeLetter;
    return std::string(1, r.stationId) + "  " + type + "  ES " + std::to_string(r.esNumber) + "  " + r.version +
           "  " + r.date + "  " + r.description;
}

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

void requireCount(const std::vector<std::string>& command, std::size_t count)
{
    if (command.size() != count)
        throw UsageError("kvxtool: wrong number of arguments for " + command[0]);
}

int identify(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 2);
    const char station = requireStation(command, 1);
    requirePort(session);
    DeviceIdentity record;
    const auto error = identifyController(session.link(), station, record);
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << identityText(record) << '\n';
    return 0;
}

int scan(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 1);
    requirePort(session);
    int found = 0;
    for (char station : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        DeviceIdentity record;
        if (identifyController(session.link(), station, record) == LinkError::None) {
            out << scanLine(record) << '\n';
            ++found;
        }
    }
    if (found == 0)
        out << "No controller answered.\n";
    return 0;
}

// One past the last address a request can name: a range beyond it would
// wrap to address 0.
constexpr std::uint64_t addressSpaceEnd = std::uint64_t(1) << 32;

int read(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 4);
    const char station = requireStation(command, 1);
    const auto address = requireHex(command, 2, 0xFFFFFFFF, "a hexadecimal address");
    const auto count = parseNumber(command[3], 10, 0x10000);
    if (!count || *count == 0)
        throw UsageError("kvxtool: read needs a byte count from 1 to 65536");
    if (std::uint64_t(address) + *count > addressSpaceEnd)
        throw UsageError("kvxtool: read would run past address FFFFFFFF");
    if (session.mode() == ProtocolMode::NineBit && std::uint64_t(address) + *count > 0x1000000)
        throw UsageError("kvxtool: nine-bit mode reaches addresses below 0x1000000 only");
    requirePort(session);
    // Blocks of 64 bytes, the largest the program's screens ask for at once.
    constexpr std::uint32_t chunk = 64;
    std::vector<std::uint8_t> bytes(*count);
    for (std::uint32_t done = 0; done < *count; done += chunk) {
        const auto size = std::min(chunk, *count - done);
        std::span<std::uint8_t> part(bytes.data() + done, size);
        const std::uint32_t at = address + done;
        const auto error = at + size - 1 <= 0xFFFF ? readBlock16(session.link(), station, static_cast<std::uint16_t>(at), part)
                                                   : readBlock(session.link(), station, at, part);
        if (error != LinkError::None)
            return linkFailure(session, station, error);
    }
    hexDump(out, address, bytes);
    return 0;
}

int write(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    if (command.size() < 4 || command.size() > 11)
        throw UsageError("kvxtool: write needs a station, an address and 1 to 8 bytes");
    const char station = requireStation(command, 1);
    const auto address = requireHex(command, 2, 0xFFFFFFFF, "a hexadecimal address");
    const bool wide = session.mode() == ProtocolMode::NineBit || session.identity().typeCode == typeCodeSzz;
    if (address > 0xFFFF && !wide)
        throw UsageError("kvxtool: addresses above FFFF need nine-bit mode or --type SZZ");
    if (session.mode() == ProtocolMode::NineBit && address > 0xFFFFFF)
        throw UsageError("kvxtool: nine-bit mode reaches addresses below 0x1000000 only");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 3; i < command.size(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(requireHex(command, i, 0xFF, "hexadecimal bytes (00 to FF)")));
    if (std::uint64_t(address) + bytes.size() > addressSpaceEnd)
        throw UsageError("kvxtool: write would run past address FFFFFFFF");
    requirePort(session);
    const auto error = writeBlock(session.link(), station, address, bytes);
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << "Written.\n";
    return 0;
}

int code(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 3);
    const char station = requireStation(command, 1);
    if (command[2].size() != 1)
        throw UsageError("kvxtool: code needs one character");
    requirePort(session);
    const auto error = sendCode(session.link(), station, command[2][0]);
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << "Acknowledged.\n";
    return 0;
}

int store(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 3);
    const char station = requireStation(command, 1);
    const auto selector = requireHex(command, 2, 0xFF, "a hexadecimal selector (00 to FF)");
    requirePort(session);
    const auto error = storeSelection(session.link(), station, static_cast<std::uint8_t>(selector));
    if (error != LinkError::None)
        return linkFailure(session, station, error);
    out << "Acknowledged.\n";
    return 0;
}

// Checks the connection exactly as the connect window does and reads every value.
bool connectAndRead(Session& session, char station, std::ostream& err)
{
    requirePort(session);
    DeviceIdentity record;
    if (!checkConnection(session.link(), session.session(), session.settings().names,
                         session.settings().workingDirectory, session.host(), station, record)) {
        err << "KVX " << station << " is not online.\n";
        return false;
    }
    if (!readAll(session.link(), session.session(), session.host())) {
        err << "Error reading controller.\n";
        return false;
    }
    ControllerSession& s = session.session();
    std::copy(s.currentValues.begin(), s.currentValues.end(), s.pendingValues.begin());
    return true;
}

std::string valueText(const ControllerSession& s, int index)
{
    const ParamDescriptor& p = s.params[static_cast<std::size_t>(index)];
    const ValueCell cell = s.currentValues[static_cast<std::size_t>(index)];
    if (index == s.stationIdParam)
        return std::string(7, ' ') + static_cast<char>(cell.byte(0)) + std::string(5, ' ');
    return formatValue(cell, p.precision, p.kind);
}

void printRows(std::ostream& out, const ControllerSession& s, int first, int count)
{
    for (int i = first; i < first + count && i < s.paramCount; ++i) {
        const ParamDescriptor& p = s.params[static_cast<std::size_t>(i)];
        if (p.kind == 'G') {
            out << '\n' << p.name.view() << '\n';
            continue;
        }
        std::string name = "  " + p.name.str();
        name.resize(42, ' ');
        out << name << valueText(s, i) << ' ' << p.units.view() << '\n';
    }
}

int params(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 2);
    const char station = requireStation(command, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    const ControllerSession& s = session.session();
    out << identityText(s.device) << '\n';
    printRows(out, s, 0, s.mainSetCount);
    if (s.secondSetCount > 0) {
        out << "\nParameter2\n";
        printRows(out, s, s.firstSecondSetIndex, s.secondSetCount);
    }
    for (int f = 0; f < s.faultCount; ++f) {
        const FaultDef& fault = s.faults[static_cast<std::size_t>(f)];
        if (fault.groupLength == 0)
            continue;
        const auto bit = static_cast<std::size_t>(fault.index) % maxFaults;
        out << "\nFault " << fault.index << ": " << s.faults[bit].name.view() << '\n';
        for (int m = 0; m < fault.groupLength; ++m)
            printRows(out, s, fault.group[static_cast<std::size_t>(m)], 1);
    }
    return 0;
}

int save(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 3);
    const char station = requireStation(command, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    const ControllerSession& s = session.session();
    if (std::string error; !writeControllerFile(s, command[2], s.currentValues, &error)) {
        session.errors() << "Cannot write file " << error << '\n';
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    out << "Saved " << s.paramCount << " parameters of KVX " << station << " to " << command[2] << ".\n";
    return 0;
}

// Stores the controller's values after a change; the messages the editors show.
int storeInController(Session& session, std::ostream& out)
{
    ControllerSession& s = session.session();
    if (saveInController(session.link(), s, session.host(), -1) != LinkError::None) {
        session.errors() << "Save to memory failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    dllDelay(session.host(), session.settings().storeDelayMs);
    out << "Load to memory successful.\n";
    return 0;
}

int load(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    const bool store = command.size() == 4 && command[3] == "--store";
    if (command.size() != 3 && !store)
        throw UsageError("kvxtool: load needs a station, a file and optionally --store");
    const char station = requireStation(command, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    ControllerSession& s = session.session();
    if (!openControllerFile(s, command[2], session.host()))
        return static_cast<int>(ExitStatus::LinkFailed);
    if (!loadAll(session.link(), s, session.host())) {
        session.errors() << "Load to controller failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    out << "Load successful.\n";
    return store ? storeInController(session, out) : 0;
}

int fields(Session& session, const std::vector<std::string>& command, std::ostream& out)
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

int valves(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    requireCount(command, 2);
    const char station = requireStation(command, 1);
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    const ControllerSession& s = session.session();
    const std::uint8_t type = s.identity.typeCode;
    if (type != typeCodeSek && type != typeCodeSej && type != typeCodeSzz && type != typeCodeBir) {
        session.errors() << "kvxtool: KVX " << station << " is a " << s.typeName()
                         << "; only SEK, SEJ, SZZ and BIR controllers hold a valve code library\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    const ValveLibrary library = readValveLibrary(session.link(), station, type);
    const unsigned current = s.paramCount > 3 ? s.currentValues[3].bits & 0xFFFFu : 0;
    for (const std::string& line : valveLines(library, s, current))
        out << line << '\n';
    if (library.error != LinkError::None) {
        session.errors() << "Error reading " << static_cast<int>(library.error) << " after " << library.entries.size()
                         << " of " << valveEntryCount << " entries\n";
        return linkFailure(session, station, library.error);
    }
    return 0;
}

// The values of a table file: one number a line; blank lines and text after
// a '#' are passed over. A file of at most 1 MiB.
constexpr std::size_t tableFileLimit = 1 << 20;

std::vector<double> readTableFile(const std::string& path)
{
    std::string content;
    if (const TextFileRead read = readTextFile(path, tableFileLimit, content); !read)
        throw UsageError("kvxtool: " + path + ": " + (read.reason.empty() ? "cannot be read" : read.reason));
    std::vector<double> values;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < content.size()) {
        const std::size_t end = std::min(content.find('\n', at), content.size());
        std::string line = content.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        const auto last = line.find_last_not_of(" \t\r");
        const std::string number = line.substr(first, last - first + 1);
        double value = 0;
        const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(value))
            throw UsageError("kvxtool: " + path + " line " + std::to_string(lineNumber) + ": \"" + number +
                             "\" is not a number");
        values.push_back(value);
    }
    return values;
}

std::string tableLine(int index, double seconds, double value, int decimals)
{
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "%5d %10.3f %12.*f", index, seconds, decimals, value);
    return text.data();
}

int tableCommand(Session& session, const std::vector<std::string>& command, std::ostream& out)
{
    const bool loading = command.size() == 4 && command[2] == "--load";
    if (command.size() != 2 && !loading)
        throw UsageError("kvxtool: table needs a station and optionally --load FILE");
    const char station = requireStation(command, 1);
    const std::vector<double> values = loading ? readTableFile(command[3]) : std::vector<double>{};
    if (!connectAndRead(session, station, session.errors()))
        return static_cast<int>(ExitStatus::LinkFailed);
    ControllerSession& s = session.session();
    const TableDef& t = s.table;
    const std::string name = "KVX " + std::string(1, station);
    if (!s.tablePresent || tablePointCount(t) == 0) {
        session.errors() << name << ": its setup defines no table.\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    if (!tableConvertible(t)) {
        session.errors() << name << ": the table's entries are of type " << (t.typeLetter ? t.typeLetter : '?')
                         << "; only type I tables can be converted to values.\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    const int n = tablePointCount(t);
    if (!loading) {
        // Read on its own, so that a failed block ends the command instead of a shorter list.
        std::vector<float> read(static_cast<std::size_t>(n));
        const TableValuesRead result = readTableValues(session.link(), s, session.host(), read);
        if (result.error != LinkError::None) {
            session.errors() << "Error reading controller.\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
        const double span = scansPerPointIndex(s) >= 0 ? double(t.timeSpan) * scansPerPoint(s) : double(t.timeSpan);
        const double step = span / n;
        const int decimals = std::clamp(t.decimals, 0, 10);
        for (std::size_t i = 0; i < result.count; ++i)
            out << tableLine(static_cast<int>(i), double(i) * step, read[i], decimals) << '\n';
        return 0;
    }
    if (values.size() > static_cast<std::size_t>(n)) {
        session.errors() << command[3] << " holds " << values.size() << " values; the table of " << name
                         << " holds " << n << ". Nothing was written.\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    const double low = std::min(t.valueMin, t.valueMax);
    const double high = std::max(t.valueMin, t.valueMax);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] < low || values[i] > high) {
            session.errors() << command[3] << ": value " << i << " (" << values[i] << ") lies outside the table's range "
                             << low << " to " << high << ". Nothing was written.\n";
            return static_cast<int>(ExitStatus::Usage);
        }
    const std::vector<float> drawn(values.begin(), values.end());
    if (!loadTable(session.link(), s, session.host(), drawn).ok()) {
        session.errors() << "Load to controller failed.\n";
        return static_cast<int>(ExitStatus::LinkFailed);
    }
    out << "Loaded " << drawn.size() << " values into the table of " << name << " (" << n - int(drawn.size())
        << " end marks).\n";
    return 0;
}

// Sends a program as the upload dialog does, printing the gauge as it changes.
int upload(Session& session, const std::vector<std::string>& command, std::ostream& out)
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

// A plot recording as CSV; a file the plots would refuse is refused with their message.
int plotCsv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        err << "kvxtool: plot-csv needs one file\n\n" << usageText;
        return static_cast<int>(ExitStatus::Usage);
    }
    constexpr int refused = 1;
    const PlotFileRead read = readPlotFile(args[0], args[0]);
    if (!read) {
        err << read.message << '\n';
        return refused;
    }
    out << recordingCsv(*read.recording);
    return 0;
}

using Command = std::function<int(Session&, const std::vector<std::string>&, std::ostream&)>;

const std::map<std::string, Command>& commands()
{
    static const std::map<std::string, Command> table = {
        {"identify", identify}, {"scan", scan}, {"read", read},
        {"write", write},       {"code", code}, {"store", store},
        {"params", params},     {"save", save}, {"load", load},
        {"table", tableCommand},
        {"fields", fields},     {"valves", valves},
        {"upload", upload},
    };
    return table;
}

}  // namespace

int runKvxtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, sim::SimBus* simBus,
               const std::filesystem::path& sysfsRoot)
{
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        out << usageText;
        return 0;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        out << "kvxtool " << KVX_VERSION << '\n';
        return 0;
    }
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << error << "\n\n" << usageText;
        return static_cast<int>(ExitStatus::Usage);
    }
    // A working directory that is not there would leave every default in
    // force, the serial device included.
    if (std::error_code code; options.directory && !std::filesystem::is_directory(*options.directory, code)) {
        err << "kvxtool: --dir " << options.directory->string() << ": there is no such folder\n";
        return static_cast<int>(ExitStatus::Usage);
    }
    if (!options.command.empty() && options.command[0] == "set-secret")
        return runSetSecret(std::vector<std::string>(options.command.begin() + 1, options.command.end()), std::cin,
                            out, err, options.directory.value_or("."));
    if (!options.command.empty() && options.command[0] == "plot-csv")
        return plotCsv(std::vector<std::string>(options.command.begin() + 1, options.command.end()), out, err);
    if (!options.command.empty() && options.command[0] == "check-setup")
        return runCheckSetup(std::vector<std::string>(options.command.begin() + 1, options.command.end()), out, err);
    if (options.command.empty() || !commands().contains(options.command[0])) {
        err << (options.command.empty() ? "kvxtool: no command given" : "kvxtool: unknown command " + options.command[0])
            << "\n\n" << usageText;
        return static_cast<int>(ExitStatus::Usage);
    }
    if (options.sim && !options.directory && sampleProjectsDirectory().empty()) {
        err << "kvxtool: the sample projects that --sim uses are not installed beside this program\n";
        return static_cast<int>(ExitStatus::PortFailed);
    }
    try {
        Session session(options, err, simBus, sysfsRoot);
        if (session.configuration().status == ConfigurationRead::Status::Unreadable) {
            err << "kvxtool: " << (session.settings().workingDirectory / configurationFileName).string()
                << " cannot be read (" << session.configuration().reason << ")\n";
            return static_cast<int>(ExitStatus::LinkFailed);
        }
        return commands().at(options.command[0])(session, options.command, out);
    } catch (const PortUnavailable&) {
        return static_cast<int>(ExitStatus::PortFailed);
    } catch (const UsageError& usage) {
        err << usage.text << "\n\n" << usageText;
        return static_cast<int>(ExitStatus::Usage);
    }
}

}  // namespace kvx
