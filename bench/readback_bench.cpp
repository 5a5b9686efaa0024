// The Load check's cost: a Load All of each demo controller over the simulated
// line with its timing model on (every byte costs its bit time), then the
// read-back of what it wrote, as the editors run it. Beside each stand the
// load's own wire time (its bytes at their bit time, and the controller's
// turnaround before each answer) and the read-back's elapsed time, as a
// ratio; first with controllers that answer at once (the strictest case:
// the load's many requests cost nothing beyond their bytes), then with a
// turnaround of 1 ms. Target: at most 0.25 for the largest demo setup, the
// SEJ at E (its Load All writes 16 parameters and 40 table words; the
// others write 9 to 26 values, where the reads' own bytes weigh more). The
// figures are printed, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/bench_shell.h"
#include "link/timer_slack.h"
#include "setup/read_back.h"
#include "setup/setup_reader.h"
#include "setup/values.h"

namespace {

using namespace kvx;
using Clock = std::chrono::steady_clock;

struct DemoController {
    const char* file;
    SessionIdentity identity;
    std::uint32_t baud;
    ProtocolMode mode;
};

const DemoController demoControllers[] = {
    {"TOVA1021v123.ini", {'A', 'A', typeCodeTov, 1021, 123, true}, 19200, ProtocolMode::Soh},
    {"SEKB2044v205.ini", {'B', 'B', typeCodeSek, 2044, 205, true}, 19200, ProtocolMode::Soh},
    {"SZZA3107v140.ini", {'C', 'A', typeCodeSzz, 3107, 140, true}, 19200, ProtocolMode::Soh},
    {"BIRC4210v310.ini", {'D', 'C', typeCodeBir, 4210, 310, true}, 19200, ProtocolMode::NineBit},
    {"SEJA1530v107.ini", {'E', 'A', typeCodeSej, 1530, 107, true}, 9600, ProtocolMode::Soh},
    {"HOYA1740v112.ini", {'H', 'A', typeCodeHoy, 1740, 112, true}, 9600, ProtocolMode::Soh},
};

// The bytes on the wire at their bit time, and the turnaround before each answer.
double wireSeconds(const sim::SimBus& bus, std::size_t answers)
{
    std::size_t bytes = 0;
    for (const auto& event : bus.wire())
        if (event.kind == sim::WireEvent::Kind::Host || event.kind == sim::WireEvent::Kind::Line)
            ++bytes;
    return static_cast<double>(bytes) * std::chrono::duration<double>(bus.byteTime()).count() +
           static_cast<double>(answers) * std::chrono::duration<double>(bus.turnaround).count();
}

void LoadAllReadBack(benchmark::State& state)
{
    useFineTimerSlack();
    const DemoController& demo = demoControllers[state.range(0)];
    bench::BenchShell shell;
    sim::populateDemoBus(shell.bus);
    shell.bus.timingModel = true;
    shell.bus.turnaround = std::chrono::microseconds(state.range(1));
    shell.hostSettings.serial.protocolMode = demo.mode;
    std::string error;
    if (!shell.openSimLine(demo.baud, 50, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ControllerSession& s = shell.controllerSession;
    const std::uint16_t word = static_cast<std::uint16_t>(demo.identity.typeCode << 8 | demo.identity.typeLetter);
    if (!readSetupFile(s, word, std::filesystem::path(KVX_DEMO_DIR) / demo.file, SetupForm::Plain, shell.quietHost)) {
        state.SkipWithError("cannot read the demo setup");
        return;
    }
    s.identity = demo.identity;
    if (!readAll(shell.serialLink, s, shell.quietHost)) {
        state.SkipWithError("cannot read the controller");
        return;
    }
    s.pendingValues = s.currentValues;
    double loadWire = 0;
    double readBackSeconds = 0;
    double readBackWire = 0;
    std::size_t writes = 0;
    sim::SimController& controller = *shell.bus.find(demo.identity.stationId);
    for (auto _ : state) {
        shell.bus.clearWire();
        std::size_t answered = controller.requestsAnswered;
        if (!loadAll(shell.serialLink, s, shell.quietHost)) {
            state.SkipWithError("the load failed");
            return;
        }
        loadWire += wireSeconds(shell.bus, controller.requestsAnswered - answered);
        const std::vector<WrittenSpan> spans = loadAllSpans(s, s.pendingValues);
        writes = spans.size();
        shell.bus.clearWire();
        answered = controller.requestsAnswered;
        const auto start = Clock::now();
        const ReadBackResult check = checkLoad(shell.serialLink, s, shell.quietHost, spans);
        readBackSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        readBackWire += wireSeconds(shell.bus, controller.requestsAnswered - answered);
        if (!check.clean()) {
            state.SkipWithError("the read-back found other values");
            return;
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    state.SetLabel(demo.file);
    state.counters["writes"] = static_cast<double>(writes);
    state.counters["load_wire_s"] = loadWire / runs;
    state.counters["readback_s"] = readBackSeconds / runs;
    state.counters["readback_wire_s"] = readBackWire / runs;
    state.counters["ratio"] = readBackSeconds / loadWire;
}
BENCHMARK(LoadAllReadBack)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {0, 1000}})
    ->ArgNames({"demo", "turnaround_us"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
