// What kvxtool's commands share: the options, the session they run in (settings,
// port, link), reading their arguments, connecting as the program does, and
// reporting a failed request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "editors/field_check.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "link/wire_trace.h"
#include "services/configuration.h"
#include "setup/session.h"
#include "setup/values.h"
#include "tools/console_host.h"
#include "tools/kvxtool_cli.h"

namespace kvx {

namespace sim {
class SimBus;
}

namespace kvxtool {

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

// One past the last address a request can name: a range beyond it would
// wrap to address 0.
inline constexpr std::uint64_t addressSpaceEnd = std::uint64_t(1) << 32;

// The port could not be opened; the reason has been printed.
class PortUnavailable {};

// A bad argument: the text is printed above the usage, and kvxtool exits with 2.
class UsageError {
public:
    explicit UsageError(std::string text) : text(std::move(text)) {}
    std::string text;
};

// A number in `base` (16: with or without "0x") of at most `limit`.
std::optional<std::uint32_t> parseNumber(std::string_view text, int base, std::uint32_t limit);
// A station id 0-9 or A-Z (a lower-case letter is taken upper-cased).
std::optional<char> parseStation(std::string_view text);

// Everything a command needs: the settings, the port, the link.
class Session {
public:
    Session(const Options& options, std::ostream& err, sim::SimBus* injectedBus,
            const std::filesystem::path& sysfsRoot);
    ~Session();

    bool open(std::ostream& err);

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
    DeviceFactory makeFactory(const Options& options, sim::SimBus* injectedBus, const std::filesystem::path& sysfsRoot);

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

// Opens the port once the command's arguments are known to be good; throws
// PortUnavailable when it cannot be opened.
void requirePort(Session& session);

// The program's error box for a failed request, as a line; the exit status.
int linkFailure(Session& session, char station, LinkError error);

// The command's words, its name first; each throws UsageError when the word is wrong.
char requireStation(const std::vector<std::string>& command, std::size_t index);
std::uint32_t requireHex(const std::vector<std::string>& command, std::size_t index, std::uint32_t limit,
                         const char* what);
void requireCount(const std::vector<std::string>& command, std::size_t count);

// Checks the connection exactly as the connect window does and reads every
// value. False, said on `err`, when the controller is not online or a
// parameter could not be read; a table that could not be read leaves the
// result not complete.
ValuesRead connectAndRead(Session& session, char station, std::ostream& err);

// Takes `flag` out of the command's words; true when it was there.
bool takeFlag(std::vector<std::string>& command, std::string_view flag);

// Stores the controller's values after a change; the messages the editors
// show. With `verify` what was loaded is read back once more after the store
// delay, as the Load check does: a failed read is a failed save, other values
// are reported (reportLoadCheck, `fields` listed by field) and give 1.
int storeInController(Session& session, std::ostream& out, bool verify = false, CheckFields fields = {});

// A Load check that found other values: "The controller holds other values
// than were loaded:" and every line on the error stream, and 1; 0 (and
// nothing said) without lines.
int reportLoadCheck(Session& session, const std::vector<std::string>& lines);

// A parameter's current value as the parameter editor shows it.
std::string valueText(const ControllerSession& s, int index);

}  // namespace kvxtool
}  // namespace kvx
