/*
 * Keeps the single table that ties each command's name to its help text and its handler.
 * findCommand looks a name up in it for dispatch, and usageText joins the option help with the
 * rows' help, so a new row shows up in both without further work. The handlers are defined
 * elsewhere and only declared here. They come in two kinds: those that work in a Session, and
 * those that get the bare Options and an error stream.
 */
#include "tools/kvxtool/commands.h"

#include <algorithm>
#include <iterator>

namespace kvx::kvxtool {

// The handlers, each in its command's file.
int identifyCommand(Session&, const std::vector<std::string>&, std::ostream&);
// These declarations stand in no shared header, so the compiler can't compare them with the
// definitions. If a handler's parameters change in its own file only, this line still declares the
// old overload and the build fails at link time; a changed return type may not be noticed at all.
// Change both places together.
int scanCommand(Session&, const std::vector<std::string>&, std::ostream&);
int readCommand(Session&, const std::vector<std::string>&, std::ostream&);
int writeCommand(Session&, const std::vector<std::string>&, std::ostream&);
int codeCommand(Session&, const std::vector<std::string>&, std::ostream&);
int storeCommand(Session&, const std::vector<std::string>&, std::ostream&);
int paramsCommand(Session&, const std::vector<std::string>&, std::ostream&);
int saveCommand(Session&, const std::vector<std::string>&, std::ostream&);
int loadCommand(Session&, const std::vector<std::string>&, std::ostream&);
int diffCommand(Session&, const std::vector<std::string>&, std::ostream&);
int tableCommand(Session&, const std::vector<std::string>&, std::ostream&);
int fieldsCommand(Session&, const std::vector<std::string>&, std::ostream&);
int valvesCommand(Session&, const std::vector<std::string>&, std::ostream&);
int uploadCommand(Session&, const std::vector<std::string>&, std::ostream&);
int commissionCommand(Session&, const std::vector<std::string>&, std::ostream&);
int pingCommand(Session&, const std::vector<std::string>&, std::ostream&);
// The handlers from here on take Options instead of a Session, so they can run without one being
// constructed, and thus without a serial port or a configuration read on their behalf. Having no
// session.errors(), they are given the error stream as a parameter of their own.
int checkSetupCommand(const Options&, const std::vector<std::string>&, std::ostream&, std::ostream&);
int setSecretCommand(const Options&, const std::vector<std::string>&, std::ostream&, std::ostream&);
int plotCsvCommand(const Options&, const std::vector<std::string>&, std::ostream&, std::ostream&);
int plotMetricsCommand(const Options&, const std::vector<std::string>&, std::ostream&, std::ostream&);

namespace {

// The text ends with the heading of the command list, because usageText appends the table's rows
// directly after it. The defaults named here are plain words, not taken from the settings: whoever
// changes a default baud rate or timeout must change it here too. The lines on --dir and --sim
// describe choices that the Session constructor makes, such as the sample projects directory for a
// simulated run.
constexpr std::string_view optionsText =
    "Usage: kvxtool [OPTIONS] COMMAND\n"
    "\n"
    "Talks to KVX controllers on a serial line.\n"
    "\n"
    "Options:\n"
    "  --port DEV       serial device, or a device server: tcp://HOST:PORT (raw) or\n"
    "                   rfc2217://HOST:PORT (default: COM1 of PELORIN.INI, else /dev/ttyS0)\n"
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
    "Commands (ID is a station 0-9 or A-Z; ADDR and BYTE are hexadecimal, with or without 0x):\n";

// Each row holds the name, the help text and then the handler in one of two places: third for a
// handler that takes a Session, fourth for one that takes Options. The "code" row stops after
// codeCommand, while "check-setup" puts nullptr third and checkSetupCommand fourth, so a caller
// must test which of the two is set before calling. Names must be unique, since the lookup stops
// at the first match. Every help text ends with a newline, without which the next command would
// continue on the same line. The order of the rows is the order in the help.
const Command commandTable[] = {
    {"identify", "  identify ID [--json]     show who the controller is\n", identifyCommand},
    {"scan",
     "  scan [--plan FILE] [--json]\n"
     "                           list every station that answers; --plan: and write a\n"
     "                           commissioning plan of them, the file column left to fill in\n",
     scanCommand},
    {"ping",
     "  ping ID [-c N] [-i MS] [--json]\n"
     "                           N identification reads (default 4), MS apart (default 1000),\n"
     "                           one line each with its answer time, then sent, answered,\n"
     "                           lost % and min/avg/max/mdev; exit 1 when any was lost\n",
     pingCommand},
    {"read", "  read ID ADDR COUNT       hex dump of COUNT (decimal) bytes\n", readCommand},
    {"write", "  write ID ADDR BYTE...    write bytes (1 to 8)\n", writeCommand},
    {"code", "  code ID CHAR             send a one-character command code\n", codeCommand},
    {"store", "  store ID SELECTOR        store to non-volatile memory (SELECTOR hexadecimal, FF = all)\n",
     storeCommand},
    {"params", "  params ID [--json]       connect as the program does and list every parameter's value\n",
     paramsCommand},
    {"save", "  save ID FILE             write the controller's values to a controller file\n", saveCommand},
    {"load",
     "  load ID FILE [--store] [--no-verify]\n"
     "                           load a controller file into the controller (--store: and save\n"
     "                           it in the controller's memory); what was loaded is read back,\n"
     "                           and values the controller holds otherwise are named (status 1,\n"
     "                           nothing saved); --no-verify: no read-back\n",
     loadCommand},
    {"diff",
     "  diff ID FILE|OTHER_ID [--json]\n"
     "                           one line per parameter in which ID differs from a controller file\n"
     "                           or another station with the same setup: name, ID's value, the\n"
     "                           other value (status 0: none differs, 1: some do)\n",
     diffCommand},
    {"table",
     "  table ID [--load FILE] [--no-verify]\n"
     "                           connect as params does and list the drawn table: index, time in\n"
     "                           seconds, value; --load: load FILE's values (one a line, # comments)\n"
     "                           as the table builder's Load does, and read them back as load does\n",
     tableCommand},
    {"fields",
     "  fields ID [--set NAME=CHOICE]... [--store] [--no-verify] [--json]\n"
     "                           list the control-word fields, the fault masks and (SEK) the\n"
     "                           application settings by name; --set changes them as the editors\n"
     "                           do, writes the changed words and reads them back as load does\n"
     "                           (--store: and saves them in the controller's memory)\n",
     fieldsCommand},
    {"valves", "  valves ID [--json]       list the valve code library and the current valve code\n",
     valvesCommand},
    {"commission",
     "  commission PLAN [--report FILE] [--stop-on-error] [--json]\n"
     "                           give every station of a plan (CSV: station,file[,store,type,\n"
     "                           es,version]) its controller file: identify, refuse the wrong\n"
     "                           controller, load, read back, store; a table of the outcomes\n"
     "                           (--report: also as CSV); exit 0 when every station is ok, 1\n"
     "                           when one is not, 2 for a plan that cannot be used or a report\n"
     "                           that cannot be written (nothing is sent then)\n",
     commissionCommand},
    {"upload",
     "  upload FILE              send a program file (.ram, .jmt) to a controller waiting in\n"
     "                           its boot loader, paced by its XON/XOFF answers; prints the\n"
     "                           progress in percent, ending with 100%\n",
     uploadCommand},
    {"check-setup",
     "  check-setup FILE [--type NAME]\n"
     "                           report what the program makes of a setup file (.ini, .set)\n",
     nullptr, checkSetupCommand},
    {"set-secret",
     "  set-secret level2|level3 [--clear]\n"
     "                           set (typed twice, not shown) or clear the service level 2 code\n"
     "                           or the level 3 password in PELORIN.INI of --dir\n",
     nullptr, setSecretCommand},
    {"plot-csv", "  plot-csv FILE            a plot recording (.MPV, .XYV, .SPV) as CSV on standard output\n", nullptr,
     plotCsvCommand},
    {"plot-metrics",
     "  plot-metrics FILE [--trace LABEL|N] [--from T] [--to T] [--band PCT] [--command LABEL|N] [--json]\n"
     "                           the step-response figures of a trace (label or number from 1;\n"
     "                           default the first) of a recording (.MPV, .SPV) between --from\n"
     "                           and --to seconds of its time: initial and final value, step, rise\n"
     "                           time, overshoot, peak and settling time (band PCT %, default 2),\n"
     "                           and the steady-state error against the --command trace; --json:\n"
     "                           one object of numbers\n",
     nullptr, plotMetricsCommand},
};

}  // namespace

// Matches the whole name with its case, so neither "Scan" nor the abbreviation "sc" finds the scan
// command. The result points into the static table: it stays valid for the whole run and must not
// be freed.
const Command* findCommand(std::string_view name)
{
    // The projection &Command::name makes the search compare only the names, so no Command has to
    // be built for the lookup.
    const auto row = std::ranges::find(commandTable, name, &Command::name);
    // An unknown or empty name ends at std::end, which isn't a row and must not be dereferenced,
    // so it is turned into nullptr for the caller to test.
    return row == std::end(commandTable) ? nullptr : row;
}

// Returns a reference to one string that lives until the program ends, so callers may keep it
// without copying, but not beyond static destruction.
const std::string& usageText()
{
    // The lambda runs once, on the first call, and later calls return the finished text.
    // Initialization of a local static is thread-safe, so simultaneous first calls don't build it
    // twice.
    static const std::string text = [] {
        std::string all(optionsText);
        // Both kinds of command are listed alike, because the loop reads only the usage text and
        // never looks at the handlers.
        for (const Command& command : commandTable)
            all += command.usage;
        return all;
    }();
    return text;
}

}  // namespace kvx::kvxtool
