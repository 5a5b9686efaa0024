// kvxtool: identify, scan, read and write controllers from the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kvx {

namespace sim {
class SimBus;
}

enum class ExitStatus : int { Ok = 0, LinkFailed = 1, Usage = 2, PortFailed = 3 };

// Runs kvxtool with its arguments (the program name left out) and returns the
// exit status. `--sim` uses `simBus` when given, else the demo line.
int runKvxtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               sim::SimBus* simBus = nullptr);

}  // namespace kvx
