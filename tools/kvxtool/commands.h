// kvxtool's table of commands: each command's name, its lines in the usage
// text and its handler. A new command is a file of its own in tools/kvxtool/
// and a row in commands.cpp.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kvxtool/command_support.h"

namespace kvx::kvxtool {

// A command that talks to controllers: it runs in a session whose settings are
// read; it opens the port itself once its arguments are good. `command` holds
// its words, the name first.
using LineHandler = int (*)(Session& session, const std::vector<std::string>& command, std::ostream& out);
// A command that works on files only, with its arguments after the name.
using FileHandler = int (*)(const Options& options, const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err);

struct Command {
    std::string_view name;
    std::string_view usage;  // its lines under "Commands" in the usage text
    LineHandler onLine = nullptr;
    FileHandler onFiles = nullptr;
};

// The row named `name`; nullptr for a name that is no command.
const Command* findCommand(std::string_view name);

// What --help prints: the options, then every command's usage lines in the table's order.
const std::string& usageText();

}  // namespace kvx::kvxtool
