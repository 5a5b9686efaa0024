// kvxsim: the simulated controllers on a pseudo-terminal, for any serial program.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "link/timer_slack.h"
#include "sim/demo_bus.h"
#include "sim/pty_server.h"
#include "sim/tcp_line_server.h"
#include "tools/kvxsim_options.h"

namespace {

// The signal handlers only set these flags, and the loop in main does the work, because printing,
// removing files or changing the bus is not allowed inside a handler.
std::atomic<bool> stopRequested{false};
std::atomic<bool> powerCycleRequested{false};

void requestStop(int)
{
    stopRequested = true;
}

void requestPowerCycle(int)
{
    powerCycleRequested = true;
}

// Replaces an old link of ours, never a file of someone else's.
bool makeLink(const std::string& link, const std::string& target)
{
    std::error_code error;
    // is_symlink looks at the link itself, so a dangling one left by an earlier run is found and
    // removed as well. Where an ordinary file has the name, nothing is removed and create_symlink
    // fails with the error reported below.
    if (std::filesystem::is_symlink(link))
        std::filesystem::remove(link, error);
    std::filesystem::create_symlink(target, link, error);
    if (error)
        std::cerr << "kvxsim: cannot link " << link << ": " << error.message() << '\n';
    return !error;
}

}  // namespace

int main(int argc, char** argv)
{
    kvx::useFineTimerSlack();
    kvx::KvxsimOptions options;
    std::string error;
    if (!kvx::parseKvxsimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << error << "\n\n" << kvx::kvxsimUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kvx::kvxsimUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "kvxsim " << KVX_VERSION << '\n';
        return 0;
    }
    kvx::sim::SimBus bus;
    bus.recording = false;
    kvx::sim::populateDemoBus(bus);
    // Runs after populateDemoBus because the fault options look up their stations on the bus, and
    // a station not there yet would be refused as unknown.
    if (!kvx::applyKvxsimOptions(options, bus, error)) {
        std::cerr << error << '\n';
        return 2;
    }

    kvx::sim::PtyServer server(bus);
    if (!server.open()) {
        std::cerr << "kvxsim: " << server.errorText() << '\n';
        return 1;
    }
    kvx::sim::TcpLineServer tcp;
    if (!options.listen.empty()) {
        if (!tcp.listen(options.listen)) {
            std::cerr << "kvxsim: " << tcp.errorText() << '\n';
            return 2;
        }
        server.alsoServe(tcp);
    }
    if (options.unplugAfterAnswers)
        server.unplugAfter(*options.unplugAfterAnswers);
    // The link can be made only once the server is open, since its target is the device path.
    if (!options.link.empty() && !makeLink(options.link, server.path()))
        return 1;
    // The handlers are in place before the path is printed, so a program that waits for that line
    // may signal at once; by default SIGUSR1 would end the process. std::endl flushes, which a
    // reader on a pipe depends on.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGUSR1, requestPowerCycle);
    std::cout << server.path() << std::endl;
    if (!options.listen.empty())
        std::cout << tcp.address() << std::endl;
    while (!stopRequested && !server.hungUp()) {
        server.step(std::chrono::milliseconds(50));
        // exchange reads and clears the flag in one step, so a signal arriving just then is not
        // lost. Several signals between two checks make one power cycle.
        if (powerCycleRequested.exchange(false))
            bus.powerCycle();
    }
    if (server.hungUp())
        std::cerr << "kvxsim: the adapter was pulled (--unplug-after " << *options.unplugAfterAnswers << ")\n";
    // Only a symbolic link is removed, so an ordinary file put at that path in the meantime stays.
    // A failed removal does not change the exit status.
    if (!options.link.empty() && std::filesystem::is_symlink(options.link)) {
        std::error_code ignored;
        std::filesystem::remove(options.link, ignored);
    }
    return 0;
}
