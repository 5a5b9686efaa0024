/*
 * Turns the kvxsim command line into settings and then applies them to a simulated bus. The work
 * has two stages: parseKvxsimOptions checks only the form of the arguments and fills a
 * KvxsimOptions without needing a bus, and applyKvxsimOptions later sets up a bus that already has
 * its controllers. Station faults are driven by the faultOptions table, whose rows give the kind
 * that parseFault, parseFaultValue, faultArgumentText and applyFault switch on. Both stages return
 * false with a message in error, and neither undoes what it had set before the failure.
 */
#include "tools/kvxsim_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "sim/demo_bus.h"
#include "sim/sim_bus.h"

namespace kvx {

const char* const kvxsimUsage =
    "Usage: kvxsim [OPTIONS]\n"
    "\n"
    "Serves the simulated demo controllers on a pseudo-terminal and prints its device path:\n"
    "A TOV, B SEK, C SZZ (SOH mode, 19200 baud), D BIR (nine-bit mode), E and G SEJ (the\n"
    "same setup, a few values differing) and H HOY (SOH mode, 9600 baud). A pseudo-terminal\n"
    "carries no parity, so nine-bit stations stay silent.\n"
    "\n"
    "The line:\n"
    "  --timing              every byte takes its bit time at the baud rate the host set\n"
    "  --turnaround US       controller reply delay in microseconds (with --timing)\n"
    "  --echo                the line returns every byte the host sends (a two-wire line)\n"
    "  --unplug-after N      pull the adapter once N answers have been sent: the\n"
    "                        pseudo-terminal hangs up and kvxsim ends\n"
    "  --link PATH           also make PATH a symbolic link to the device\n"
    "  --listen tcp://HOST:PORT\n"
    "                        serve the line over raw TCP as well, one host at a time,\n"
    "                        and print the address after the device path (HOST numeric,\n"
    "                        such as 127.0.0.1; port 0 picks a free one)\n"
    "  --flash MODE          how the controller that takes a program upload (19200 baud)\n"
    "                        answers each line: xon (XON at once), xoff:N (XOFF after\n"
    "                        every Nth line, XON 200 ms later; the default is xoff:25),\n"
    "                        stuck:N (XOFF after line N, then never XON), silent:N (no\n"
    "                        answer from line N on), off (no such controller)\n"
    "\n"
    "Faults of the stations IDS (station letters such as B or AC; * for every station):\n"
    "  --silent IDS          never answer\n"
    "  --bad-check IDS       answer with a wrong check byte\n"
    "  --truncate IDS        leave out the last byte of every answer\n"
    "  --nak IDS             answer acknowledged commands (write, code, store) with NAK\n"
    "  --single-soh IDS      send a data byte 0x01 once instead of doubled\n"
    "  --stray IDS=HEX       send these bytes after every answer (HEX: FF or FF,00,...)\n"
    "  --listen-baud IDS=N   listen at N baud instead of the station's own rate\n"
    "  --listen-mode IDS=soh|9bit\n"
    "                        listen in this framing instead of the station's own\n"
    "\n"
    "Writes that do not take (what the host's Load check catches):\n"
    "  --keep-old IDS        acknowledge every write but keep the old value\n"
    "  --clamp IDS=LIMIT     hold every written value (1, 2 or 4 bytes, signed, in the\n"
    "                        station's byte order) within -LIMIT..LIMIT\n"
    "  --forget-unstored IDS\n"
    "                        at a power cycle, lose everything written since the\n"
    "                        station last stored its values; a station powers off\n"
    "                        and on at the reset code 0 (kvxtool code ID 0), and\n"
    "                        every station does at the signal USR1 (kill -USR1 PID)\n"
    "  --help, --version\n";

namespace {

// Counts bytes, not hexadecimal digits, so --stray takes up to 64 digits.
constexpr std::size_t strayLimit = 32;
// Ten seconds. The message for --turnaround repeats the number and has to change with it.
constexpr std::uint32_t turnaroundLimitUs = 10'000'000;

// Accepts the text only if all of it is one number that fits the type. from_chars skips no blanks
// and takes no plus sign, and it stops at the first foreign character, which the end check
// catches: "12x" is refused. So are an empty text, a minus sign for an unsigned type, and an
// overflow such as 300 for a byte.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text, int base = 10)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "B", "ac" or "*": upper-cased, each station 0-9 or A-Z.
std::optional<std::string> parseStations(std::string_view text)
{
    // The star counts only when it stands alone; mixed with letters, as in "B*", it fails the
    // check below. It is passed on as it is, and applyKvxsimOptions expands it.
    if (text == "*")
        return std::string(text);
    std::string stations;
    for (char c : text) {
        // toupper is undefined for negative values other than EOF, and a char above 0x7F may be
        // negative; hence the cast through unsigned char.
        const char id = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!std::isdigit(static_cast<unsigned char>(id)) && (id < 'A' || id > 'Z'))
            return std::nullopt;
        stations += id;
    }
    // Catches an empty argument and also a value with no station before it, such as "=FF".
    if (stations.empty())
        return std::nullopt;
    return stations;
}

// "FF", "FF,00" or "FF00".
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text)
{
    // Commas are dropped before the digits are paired, so "FF,00" and "FF00" both give the bytes
    // FF and 00. A lone digit, as in "FF,0", leaves an odd count and is refused.
    std::string digits;
    for (char c : text)
        if (c != ',')
            digits += c;
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() / 2 > strayLimit)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // Both characters must be hexadecimal digits. A "0x" prefix does not pass: its pair parses
        // as 0 and stops at the x.
        const auto byte = parseNumber<std::uint8_t>(std::string_view(digits).substr(i, 2), 16);
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
    }
    return bytes;
}

struct FaultOption {
    const char* name;
    StationFaultKind kind;
    bool takesValue;  // IDS=VALUE
};

// The one place that ties an option name to its fault. A new fault needs a row here and a case in
// applyFault; one that takes a value also needs cases in parseFaultValue and faultArgumentText, or
// its value is refused.
constexpr FaultOption faultOptions[] = {
    {"--silent", StationFaultKind::Silent, false},        {"--bad-check", StationFaultKind::BadCheck, false},
    {"--truncate", StationFaultKind::Truncate, false},    {"--nak", StationFaultKind::Nak, false},
    {"--single-soh", StationFaultKind::SingleSoh, false}, {"--stray", StationFaultKind::Stray, true},
    {"--listen-baud", StationFaultKind::ListenBaud, true}, {"--listen-mode", StationFaultKind::ListenMode, true},
    {"--keep-old", StationFaultKind::KeepOld, false},     {"--clamp", StationFaultKind::Clamp, true},
    {"--forget-unstored", StationFaultKind::ForgetUnstored, false},
};

// "xon", "xoff:N", "stuck:N", "silent:N" (N at least 1).
std::optional<sim::FlashSchedule> parseFlashSchedule(std::string_view text)
{
    sim::FlashSchedule schedule;
    // "xon" is the schedule with none of its three fields set; each of the other modes sets
    // exactly one of them.
    if (text == "xon")
        return schedule;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    // The count is checked before the mode name, so a bare "xoff" or "xoff:" is refused rather
    // than given a default. Lines are counted from 1, which makes 0 meaningless.
    const auto count = parseNumber<std::size_t>(text.substr(colon + 1));
    if (!count || *count == 0)
        return std::nullopt;
    const std::string_view mode = text.substr(0, colon);
    if (mode == "xoff")
        schedule.xoffEvery = *count;
    else if (mode == "stuck")
        schedule.stuckAt = *count;
    else if (mode == "silent")
        schedule.silentFrom = *count;
    else
        return std::nullopt;
    return schedule;
}

// Reads the part after "=" as fault.kind requires, so the kind must be set before the call. It
// stores the value only when it is valid and otherwise leaves the fault as it was.
bool parseFaultValue(StationFault& fault, std::string_view value)
{
    switch (fault.kind) {
    case StationFaultKind::Stray: {
        const auto bytes = parseHexBytes(value);
        if (bytes)
            fault.stray = *bytes;
        return bytes.has_value();
    }
    case StationFaultKind::ListenBaud: {
        const auto baud = parseNumber<std::uint32_t>(value);
        if (baud && *baud > 0)
            fault.baud = *baud;
        return baud && *baud > 0;
    }
    case StationFaultKind::ListenMode:
        if (value != "soh" && value != "9bit")
            return false;
        fault.mode = value == "soh" ? ProtocolMode::Soh : ProtocolMode::NineBit;
        return true;
    case StationFaultKind::Clamp: {
        // The range is 0 to 2147483647. A limit of 0 is allowed and holds every written value at
        // 0; a negative one would leave no range between -LIMIT and LIMIT.
        const auto limit = parseNumber<std::int32_t>(value);
        if (limit && *limit >= 0)
            fault.limit = *limit;
        return limit && *limit >= 0;
    }
    // Reached only if a row with takesValue set has no case above; the option is then refused
    // instead of being accepted with its value ignored.
    default: return false;
    }
}

std::optional<StationFault> parseFault(const FaultOption& option, std::string_view argument)
{
    // Fields that the kind does not use keep these neutral values; applyFault reads only the one
    // that belongs to the kind.
    StationFault fault{option.kind, {}, {}, 0, ProtocolMode::Soh, 0};
    std::string_view ids = argument;
    if (option.takesValue) {
        // Splits at the first "=": "AC=FF,00" gives the stations AC and the bytes FF and 00. For
        // an option without a value the whole argument goes to parseStations, where a "=" is
        // refused as no station letter.
        const auto equals = argument.find('=');
        if (equals == std::string_view::npos || !parseFaultValue(fault, argument.substr(equals + 1)))
            return std::nullopt;
        ids = argument.substr(0, equals);
    }
    const auto stations = parseStations(ids);
    if (!stations)
        return std::nullopt;
    fault.stations = *stations;
    return fault;
}

const char* faultArgumentText(StationFaultKind kind)
{
    switch (kind) {
    case StationFaultKind::Stray: return "stations and hexadecimal bytes, such as B=FF,00";
    case StationFaultKind::ListenBaud: return "stations and a baud rate, such as B=9600";
    case StationFaultKind::ListenMode: return "stations and a framing, such as B=9bit";
    case StationFaultKind::Clamp: return "stations and a limit of 0 or more, such as B=1000";
    default: return "station letters, such as B or AC, or *";
    }
}

// Each kind sets its own field, so different faults on one station add up, while the same kind
// given again replaces the earlier value. The two listen options change the controller's own baud
// rate or framing instead of its fault record.
void applyFault(const StationFault& fault, sim::SimController& controller)
{
    sim::Faults& faults = controller.faults;
    switch (fault.kind) {
    case StationFaultKind::Silent: faults.silent = true; break;
    case StationFaultKind::BadCheck: faults.corruptCheck = true; break;
    case StationFaultKind::Truncate: faults.truncate = true; break;
    case StationFaultKind::Nak: faults.nak = true; break;
    case StationFaultKind::SingleSoh: faults.undoubledSoh = true; break;
    case StationFaultKind::Stray: faults.strayBytes = fault.stray; break;
    case StationFaultKind::ListenBaud: controller.setBaud(fault.baud); break;
    case StationFaultKind::ListenMode: controller.setMode(fault.mode); break;
    case StationFaultKind::KeepOld: faults.keepOld = true; break;
    case StationFaultKind::Clamp: faults.clampLimit = fault.limit; break;
    case StationFaultKind::ForgetUnstored: faults.forgetUnstored = true; break;
    }
}

}  // namespace

// Goes through the arguments once, left to right. A repeated setting takes its last value, while
// faults are collected in order. --help and --version only set a flag, so a bad argument after
// them still makes the parse fail.
bool parseKvxsimOptions(const std::vector<std::string>& args, KvxsimOptions& options, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Returns false so that a branch can report and leave in one statement. arg stays bound to
        // the option itself, so the message names the option even after ++i has moved on to its
        // value.
        auto need = [&](const char* what) {
            error = "kvxsim: " + arg + " needs " + what;
            return false;
        };
        if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--timing") {
            options.timing = true;
        } else if (arg == "--echo") {
            options.echo = true;
        } else if (arg == "--turnaround") {
            // ++i runs only when a value exists, so the index never passes the end; a missing
            // value and a malformed one end in the same message.
            const auto us = hasValue ? parseNumber<std::uint32_t>(args[++i]) : std::nullopt;
            if (!us || *us > turnaroundLimitUs)
                return need("a time in microseconds (up to 10000000)");
            options.turnaround = std::chrono::microseconds(*us);
        } else if (arg == "--unplug-after") {
            // Unlike the flash counts, 0 is accepted. The option is kept as an optional, so 0
            // still differs from not given.
            const auto answers = hasValue ? parseNumber<std::size_t>(args[++i]) : std::nullopt;
            if (!answers)
                return need("a number of answers");
            options.unplugAfterAnswers = *answers;
        } else if (arg == "--flash") {
            const std::string mode = hasValue ? args[++i] : std::string();
            // "off" and a schedule cancel each other, so the last --flash on the line wins. With
            // no value, mode is empty and falls through to the refusal.
            if (mode == "off") {
                options.flashOff = true;
                options.flash.reset();
            } else if (const auto schedule = parseFlashSchedule(mode)) {
                options.flashOff = false;
                options.flash = *schedule;
            } else {
                return need("xon, xoff:N, stuck:N, silent:N or off");
            }
        } else if (arg == "--listen") {
            // Looks at the value before consuming it. Only the prefix is checked here; host and
            // port are judged when main starts listening.
            if (!hasValue || !args[i + 1].starts_with("tcp://"))
                return need("an address such as tcp://127.0.0.1:4001");
            options.listen = args[++i];
        } else if (arg == "--link") {
            // An empty path is refused because an empty link means that none was asked for.
            if (!hasValue || args[i + 1].empty())
                return need("a path");
            options.link = args[++i];
        } else if (const auto* option = std::find_if(std::begin(faultOptions), std::end(faultOptions),
                                                     [&](const FaultOption& o) { return arg == o.name; });
                   option != std::end(faultOptions)) {
            const auto fault = hasValue ? parseFault(*option, args[++i]) : std::nullopt;
            if (!fault)
                return need(faultArgumentText(option->kind));
            options.faults.push_back(*fault);
        } else {
            error = "kvxsim: unknown argument " + arg;
            return false;
        }
    }
    return true;
}

bool applyKvxsimOptions(const KvxsimOptions& options, sim::SimBus& bus, std::string& error)
{
    bus.timingModel = options.timing;
    bus.echo = options.echo;
    bus.turnaround = options.turnaround;
    // Three outcomes: "off" takes the flash receiver away, a schedule replaces that of the
    // receiver already on the bus, and if there is none, one is added at the demo baud rate.
    // Without --flash the bus keeps what it has.
    if (options.flashOff)
        bus.removeFlashReceiver();
    else if (options.flash && bus.flashReceiver())
        bus.flashReceiver()->schedule = *options.flash;
    else if (options.flash)
        bus.addFlashReceiver(sim::demoFlashBaud, *options.flash);
    // Faults are applied in command-line order, so "--clamp *=1000 --clamp B=50" leaves B at 50
    // and the other stations at 1000.
    for (const StationFault& fault : options.faults) {
        if (fault.stations == "*") {
            for (auto& controller : bus.controllers())
                applyFault(fault, controller);
            continue;
        }
        for (char station : fault.stations) {
            // Whether a station exists is known only here, since the parser checks no more than
            // its character. With "BX" and no X on the line, B already has its fault when the call
            // fails, so the bus should not be used after false.
            sim::SimController* controller = bus.find(station);
            if (!controller) {
                error = std::string("kvxsim: there is no station ") + station + " on the simulated line";
                return false;
            }
            applyFault(fault, *controller);
        }
    }
    return true;
}

}  // namespace kvx
