// The time of one active-list scan of the 36 station ids with the bus's timing
// model on: a fruitless scan (no controller on the line) and a scan finding one
// station (B, a newer SEK), at 19200 baud in SOH mode with a 60 ms reply
// timeout.
//
// A station that does not answer costs what the identification must spend on
// it: one single-try probe of the newer generation and one of the older, each
// a reply timeout and the flush's reply timeout after the failure. The floor
// of a scan is therefore 2 reply timeouts per failed attempt (counted by the
// link), plus the wire time of every byte the scan put on the line (requests
// and answers), plus the controllers' turnaround per answer (0 here). The
// counter "ratio" is measured time / floor; target: at most 1.05. The figures
// are printed, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "bench/quiet_host.h"
#include "discovery/active_list.h"
#include "link/host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "link/timer_slack.h"
#include "services/configuration.h"
#include "services/frame_clock.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"

namespace {

using namespace kvx;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t replyTimeoutMs = 60;
constexpr std::uint32_t baud = 19200;

class BenchShell final : public ShellServices {
public:
    explicit BenchShell(sim::SimBus& bus) : port_(settings_.serial, sim::simOrHostFactory(bus))
    {
        settings_.serial.ports[0].devicePath = "sim";
        settings_.serial.replyTimeoutMs = replyTimeoutMs;
        settings_.serial.baud = baud;
        settings_.serial.protocolMode = ProtocolMode::Soh;
    }
    bool open() { return port_.openPort(baud, '1'); }

    HostSettings& settings() override { return settings_; }
    ControllerSession& session() override { return session_; }
    SerialPort& port() override { return port_; }
    Link& link() override { return link_; }
    Host& host() override { return host_; }
    WindowRegistry& registry() override { return registry_; }
    FrameClock& frames() override { return frames_; }
    void refreshTitle() override {}
    void rebuildMenu() override {}
    void screensChanged() override {}
    int accessLevel() const override { return 0; }
    void setAccessLevel(int) override {}
    bool offline() const override { return false; }
    void setOffline(bool) override {}

private:
    FramesAtOnce frames_;
    bench::QuietHost host_;
    HostSettings settings_;
    ControllerSession session_;
    SerialPort port_;
    Link link_{port_, settings_.serial, session_.identity, host_};
    WindowRegistry registry_;
};

void scan(benchmark::State& state, bool withStation)
{
    sim::SimBus bus;
    sim::populateDemoBus(bus);
    for (auto& c : bus.controllers())
        c.faults.silent = !withStation || c.station() != 'B';
    bus.timingModel = true;
    BenchShell shell(bus);
    if (!shell.open()) {
        state.SkipWithError("the simulated line did not open");
        return;
    }
    const double byteSeconds = std::chrono::duration<double>(bus.byteTime()).count();
    double measured = 0;
    double floor = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        ActiveList list(shell, false);
        bus.clearWire();
        shell.link().failedAttempts = 0;
        list.search();
        const auto start = Clock::now();
        for (int i = 0; i < ActiveList::idCount; ++i)
            list.tick();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);

        std::size_t bytes = 0;
        for (const auto& e : bus.wire())
            if (e.kind == sim::WireEvent::Kind::Host || e.kind == sim::WireEvent::Kind::Line)
                ++bytes;
        measured += seconds;
        floor += 2.0 * shell.link().failedAttempts * replyTimeoutMs / 1000.0 + bytes * byteSeconds;
        found = list.found().size();
        // The next scan would run at another rate: put the line back.
        shell.settings().serial.baud = baud;
        shell.open();
    }
    state.counters["ratio"] = measured / floor;
    state.counters["floor_s"] = floor / static_cast<double>(state.iterations());
    state.counters["found"] = static_cast<double>(found);
}

void BM_FruitlessScan(benchmark::State& state)
{
    scan(state, false);
}
void BM_ScanFindingOneStation(benchmark::State& state)
{
    scan(state, true);
}

BENCHMARK(BM_FruitlessScan)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFindingOneStation)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    kvx::useFineTimerSlack();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
