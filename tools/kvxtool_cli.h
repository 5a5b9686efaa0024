// kvxtool: identify, scan, read and write controllers from the command line.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "link/usb_latency.h"

namespace kvx {

namespace sim {
class SimBus;
}

enum class ExitStatus : int { Ok = 0, LinkFailed = 1, Usage = 2, PortFailed = 3 };

// Runs kvxtool with its arguments (the program name left out) and returns the
// exit status. `--sim` uses `simBus` when given, else the demo line; a device
// opened with --port has its adapter's latency timer looked up under `sysfsRoot`.
int runKvxtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               sim::SimBus* simBus = nullptr, const std::filesystem::path& sysfsRoot = defaultSysfsRoot);

}  // namespace kvx
