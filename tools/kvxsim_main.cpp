// kvxsim: the simulated controllers on a pseudo-terminal, for any serial program.
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "link/timer_slack.h"
#include "sim/demo_bus.h"
#include "sim/pty_server.h"

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int)
{
    stopRequested = true;
}

constexpr const char* usageText =
    "Usage: kvxsim [--timing] [--echo] [--turnaround US] [--link PATH]\n"
    "\n"
    "Serves the simulated demo controllers (SOH mode) on a pseudo-terminal and prints\n"
    "its device path. A pseudo-terminal carries no parity, so nine-bit stations stay silent.\n"
    "  --timing          every byte takes its bit time at the baud rate the host set\n"
    "  --echo            the line returns every byte the host sends (a two-wire line)\n"
    "  --turnaround US   controller reply delay in microseconds (with --timing)\n"
    "  --link PATH       also make PATH a symbolic link to the device\n";

}  // namespace

int main(int argc, char** argv)
{
    kvx::useFineTimerSlack();
    kvx::sim::SimBus bus;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timing") {
            bus.timingModel = true;
        } else if (arg == "--echo") {
            bus.echo = true;
        } else if (arg == "--turnaround" && i + 1 < argc) {
            bus.turnaround = std::chrono::microseconds(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else if (arg == "--help") {
            std::cout << usageText;
            return 0;
        } else {
            std::cerr << "kvxsim: unknown argument " << arg << "\n\n" << usageText;
            return 2;
        }
    }
    bus.recording = false;
    kvx::sim::populateDemoBus(bus);

    kvx::sim::PtyServer server(bus);
    if (!server.open()) {
        std::cerr << "kvxsim: " << server.errorText() << '\n';
        return 1;
    }
    if (!link.empty()) {
        // Replace an old link of ours, never a file of someone else's.
        std::error_code error;
        if (std::filesystem::is_symlink(link))
            std::filesystem::remove(link, error);
        std::filesystem::create_symlink(server.path(), link, error);
        if (error) {
            std::cerr << "kvxsim: cannot link " << link << ": " << error.message() << '\n';
            return 1;
        }
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::cout << server.path() << std::endl;
    server.serve(stopRequested);
    if (!link.empty() && std::filesystem::is_symlink(link)) {
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
    }
    return 0;
}
