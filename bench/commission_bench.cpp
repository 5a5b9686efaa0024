// Commissioning eight stations with the largest demo setup (the SEK: its
// parameters, every one loaded and stored) on the simulated line with its
// timing model: the run's time against the wire time of every request and
// answer it sent and took, as a ratio measured in one run. Target: at most
// 1.15, i.e. identification, setup reading, the file and the report add no
// more than 15% to the line's own time. The store delay is the controller's
// time to keep its values, not traffic: it is set to 0 here.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "bench/quiet_host.h"
#include "commission/commission_plan.h"
#include "commission/commission_runner.h"
#include "editors/controller_file.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "setup/connection.h"
#include "setup/session.h"
#include "setup/text_file.h"
#include "setup/values.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"

namespace {

using namespace kvx;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t baud = 19200;
constexpr std::string_view stations = "BIJKLMNO";

// The demo SEK's identification and parameters, copied to eight stations.
void populate(sim::SimBus& line)
{
    sim::SimBus demo;
    sim::populateDemoBus(demo);
    const sim::SimController& sek = *demo.find('B');
    for (const char station : stations) {
        auto& copy = line.add(station, baud, ProtocolMode::Soh, sim::Generation::Newer);
        for (const auto& [address, count] : {std::pair{0x10000u, 0x100u}, std::pair{0x8000u, 0x400u}})
            copy.poke(address, sek.peek(address, count));
    }
}

void BM_CommissionEightStations(benchmark::State& state)
{
    sim::SimBus bus;
    populate(bus);
    bench::QuietHost host;
    HostSettings settings;
    settings.workingDirectory = KVX_DEMO_DIR;
    settings.storeDelayMs = 0;
    settings.serial.ports[0].devicePath = "sim";
    settings.serial.baud = baud;
    ControllerSession session;
    SerialPort port(settings.serial, sim::simOrHostFactory(bus));
    Link link(port, settings.serial, session.identity, host);
    if (!port.openPort(baud, '1')) {
        state.SkipWithError("the simulated line does not open");
        return;
    }
    DeviceIdentity record;
    const auto folder = std::filesystem::temp_directory_path() / ("kvx-commission-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    if (!checkConnection(link, session, settings.names, settings.workingDirectory, host, 'B', record) ||
        !readAll(link, session, host) || !writeControllerFile(session, folder / "pump.SEK", session.currentValues)) {
        state.SkipWithError("the SEK's values cannot be saved");
        return;
    }
    std::string plan = "station,file,store\n";
    for (const char station : stations)
        plan += std::string(1, station) + ",pump.SEK,yes\n";
    const PlanRead read = parsePlan(plan, folder, "bench.csv");
    bus.timingModel = true;
    double ratio = 0;
    for (auto _ : state) {
        bus.clearWire();
        CommissionRunner runner(*read.plan, {link, session, settings, host}, false);
        const auto start = Clock::now();
        runner.runAll();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!runner.allOk()) {
            state.SkipWithError(("a station failed: " + runner.reports()[0].detail).c_str());
            break;
        }
        std::size_t bytes = 0;
        for (const auto& event : bus.wire())
            bytes += event.kind == sim::WireEvent::Kind::Host || event.kind == sim::WireEvent::Kind::Line;
        const double wireSeconds = static_cast<double>(bytes) * 10.0 / baud;
        ratio = seconds / wireSeconds;
        state.counters["wire_s"] = wireSeconds;
        state.counters["run_s"] = seconds;
    }
    state.counters["ratio"] = ratio;
    state.counters["target_max"] = 1.15;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CommissionEightStations)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
