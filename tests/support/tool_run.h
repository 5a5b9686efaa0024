// Runs kvxtool with --sim on a test's simulated line and keeps what it said.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "sim/sim_bus.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline ToolRun runOnSimLine(sim::SimBus& bus, std::vector<std::string> args)
{
    args.insert(args.begin(), "--sim");
    std::ostringstream out, err;
    const int status = runKvxtool(args, out, err, &bus);
    return {status, out.str(), err.str()};
}

}  // namespace kvx::test
