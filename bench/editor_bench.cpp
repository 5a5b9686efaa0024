// The parameter editor on a 700-parameter setup: the time from creating the
// window to its first painted frame, and a full refresh of every row after the
// values changed (as after a Read). Targets: open < 200 ms, refresh < 30 ms.
//
// The other editors (control word, fault mask, velocity table, Application and
// Valve Code) on setups that fill the 700 value cells: the time from creating
// the window, offline so that no link time counts, to its first painted frame,
// with `of_target` = time / 200 ms (at most 1 meets the target). And the Valve
// Code dialog's library read on the simulated line at 19200 baud with its
// timing model, beside 1.1 times the wire time of the same transfers
// (`of_target` = time / (1.1 x wire time)).
#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <unistd.h>

#include "bench/bench_shell.h"
#include "editors/application_dialog.h"
#include "editors/control_word_editor_window.h"
#include "editors/fault_mask_editor_window.h"
#include "editors/param_editor_window.h"
#include "editors/step_table_editor_window.h"
#include "editors/valve_code_dialog.h"
#include "editors/valve_library.h"
#include "sim/demo_bus.h"
#include "link/host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"

namespace {

using kvx::bench::BenchShell;
using namespace kvx;

// 700 parameters of every kind with a heading every eighth row, all in the main set.
BenchShell& shell()
{
    static BenchShell* made = [] {
        auto* s = new BenchShell;
        const auto path = std::filesystem::temp_directory_path() / ("kvx_editor_bench_" + std::to_string(getpid()) + ".ini");
        {
            std::ofstream out(path);
            out << "J;700;Large project\nP;-1;8100;0\n";
            const char kinds[] = "WIUBCDLG";
            for (int i = 0; i < 700; ++i)
                out << "P;" << i << ';' << kinds[i % 8] << ";Parameter number " << i << ";unit;" << (i % 4)
                    << ";0.5;10;1000;-1000\n";
        }
        readSetupFile(s->controllerSession, (2 << 8) | 'B', path, SetupForm::Plain, s->quietHost);
        std::filesystem::remove(path);
        s->controllerSession.identity = {'B', 'B', 2, 700, 100, true};
        return s;
    }();
    return *made;
}

void OpenToFirstPaint(benchmark::State& state)
{
    BenchShell& s = shell();
    for (auto _ : state) {
        auto* frame = new TParamFrame(s, nullptr, 1);
        frame->show();
        frame->grab();
        benchmark::DoNotOptimize(frame->client().paints());
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(s.controllerSession.mainSetCount);
}
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond);

void RefreshAfterRead(benchmark::State& state)
{
    BenchShell& s = shell();
    auto* frame = new TParamFrame(s, nullptr, 1);
    frame->show();
    frame->grab();
    ControllerSession& session = s.controllerSession;
    std::uint32_t round = 0;
    for (auto _ : state) {
        ++round;
        for (std::size_t i = 0; i < maxParams; ++i)
            session.currentValues[i].bits = static_cast<std::uint32_t>(i * 7 + round);
        session.pendingValues = session.currentValues;
        frame->refreshTitle();
        // Every row's texts, as the window would draw them scrolled anywhere.
        std::size_t characters = 0;
        const ParamEditor& logic = frame->logic();
        for (int row = 0; row < logic.rowCount(); ++row)
            characters += logic.pendingText(row).size() + logic.currentText(row).size() + (logic.pendingRed(row) ? 1 : 0);
        benchmark::DoNotOptimize(characters);
        frame->grab();
    }
    delete frame;
}
BENCHMARK(RefreshAfterRead)->Unit(benchmark::kMillisecond);

// A setup of `params` parameters (every kind, a heading every eighth), the
// control word parameter and 48 control-word fields, three mask parameters
// and 32 faults whose groups hold 16 parameters each, and `tableSteps` steps
// in each of the velocity and pressure tables, read for `identityWord`.
void readLargeSetup(BenchShell& s, std::uint16_t identityWord, int params, int tableSteps)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("kvx_editors_bench_" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(path);
        out << "J;700;Large project\nP;-1;8100;0\n";
        out << "P;0;O;Control Word; ;-4;0;0;65535;0\n";
        for (int m = 1; m <= 3; ++m)
            out << "P;" << 2 * m << ";M;Fault Mask " << m << "; ;-8;0;0;4294967295;0\n";
        const int grouped = std::min(32 * 16, params - 4 - 1);
        const int main = params - 4 - grouped;
        const char kinds[] = "WIUBCDLG";
        int number = 10;
        for (int i = 0; i < main; ++i, number += 2)
            out << "P;" << number << ';' << kinds[i % 8] << ";Parameter " << i << ";unit;1;0;10;1000;-1000\n";
        for (int f = 0; f < 32; ++f) {
            out << "F;" << f << ";M;Fault number " << f << '\n';
            for (int k = 0; k < 16 && f * 16 + k < grouped; ++k, number += 2)
                out << "P;" << number << ';' << (k == 0 ? 'G' : 'I') << ";Fault " << f << " value " << k
                    << ";unit;1;0;10;1000;-1000\n";
        }
        for (int a = 0; a < 48; ++a) {
            out << "C;" << a << ";Field " << a;
            for (int c = 0; c < 2 + a % 7; ++c)
                out << ";Choice " << c;
            out << '\n';
        }
        if (tableSteps > 0) {
            out << "Q;3000;V;10;" << tableSteps << ";Command;%;1;0;100;100;0\n";
            out << "Q;3000;V;10;" << tableSteps << ";Velocity;mm/s;1;0;10;500;0\n";
            out << "Q;3100;P;-1;" << tableSteps << ";Command;%;1;0;100;100;0\n";
            out << "Q;3100;P;-1;" << tableSteps << ";Pressure;bar;1;0;10;350;0\n";
        }
    }
    readSetupFile(s.controllerSession, identityWord, path, SetupForm::Plain, s.quietHost);
    std::filesystem::remove(path);
    s.controllerSession.identity = {'B', char(identityWord & 0xFF), std::uint8_t(identityWord >> 8), 700, 100, false};
    s.controllerSession.shownController.reset();
}

using WindowMaker = std::function<QWidget*(BenchShell&)>;

// Opens a window offline and paints it once; reports milliseconds and the share of 200 ms.
void openToFirstPaint(benchmark::State& state, std::uint16_t identityWord, int params, int tableSteps,
                      const WindowMaker& make)
{
    auto s = std::make_unique<BenchShell>();
    readLargeSetup(*s, identityWord, params, tableSteps);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QWidget* window = make(*s);
        window->show();
        window->grab();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
    const double ms = 1000.0 * seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    state.counters["of_target"] = ms / 200.0;
    state.counters["params"] = s->controllerSession.paramCount;
}

constexpr std::uint16_t tovWord = (1 << 8) | 'A';
constexpr std::uint16_t birWord = (10 << 8) | 'C';
constexpr std::uint16_t sejWord = (5 << 8) | 'A';
constexpr std::uint16_t sekWord = (2 << 8) | 'B';

void OpenControlWordEditor(benchmark::State& state)
{
    openToFirstPaint(state, tovWord, 700, 0, [](BenchShell& s) { return new TConwordFrame(s, nullptr); });
}
BENCHMARK(OpenControlWordEditor)->Unit(benchmark::kMillisecond);

void OpenFaultMaskEditor(benchmark::State& state)
{
    openToFirstPaint(state, birWord, 700, 0, [](BenchShell& s) { return new TMaskFrame(s, nullptr); });
}
BENCHMARK(OpenFaultMaskEditor)->Unit(benchmark::kMillisecond);

// 600 parameters and two tables of 25 steps fill the 700 value cells.
void OpenVelocityTable(benchmark::State& state)
{
    openToFirstPaint(state, sejWord, 600, 25,
                     [](BenchShell& s) { return new TSEJTableFrame(s, nullptr, StepTable::Velocity); });
}
BENCHMARK(OpenVelocityTable)->Unit(benchmark::kMillisecond);

void OpenApplicationDialog(benchmark::State& state)
{
    openToFirstPaint(state, sekWord, 700, 0, [](BenchShell& s) { return new TSEKapp(s, nullptr); });
}
BENCHMARK(OpenApplicationDialog)->Unit(benchmark::kMillisecond);

void OpenValveCodeDialog(benchmark::State& state)
{
    openToFirstPaint(state, sekWord, 700, 0, [](BenchShell& s) { return new TSEKCode(s, nullptr); });
}
BENCHMARK(OpenValveCodeDialog)->Unit(benchmark::kMillisecond);

// The demo SEK's library over the simulated line with its timing model.
void ValveLibraryRead(benchmark::State& state)
{
    constexpr std::uint32_t baud = 19200;
    BenchShell s;
    sim::populateDemoBus(s.bus);
    s.bus.timingModel = true;
    s.hostSettings.serial.ports[0].devicePath = "sim";
    if (!s.serialPort.openPort(baud, '1')) {
        state.SkipWithError(("cannot open the simulated line: " + s.serialPort.lastError()).c_str());
        return;
    }
    // One read with the wire recorded gives the bytes of its transfers.
    s.bus.clearWire();
    const ValveLibrary first = readValveLibrary(s.serialLink, 'B', typeCodeSek);
    if (first.error != LinkError::None) {
        state.SkipWithError("the first library read failed");
        return;
    }
    std::size_t bytes = 0;
    for (const auto& event : s.bus.wire())
        if (event.kind == sim::WireEvent::Kind::Host || event.kind == sim::WireEvent::Kind::Line)
            ++bytes;
    const double transactions =
        std::ceil(double(valveEntryCount * valveEntrySize) / double(valveReadBlock));
    const double wireSeconds = double(bytes) * 10.0 / baud +
                               transactions * std::chrono::duration<double>(s.bus.turnaround).count();
    s.bus.recording = false;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ValveLibrary library = readValveLibrary(s.serialLink, 'B', typeCodeSek);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(library.entries.size());
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = each * 1000.0;
    state.counters["wire_ms"] = wireSeconds * 1000.0;
    state.counters["transactions"] = transactions;
    state.counters["of_target"] = each / (1.1 * wireSeconds);
}
BENCHMARK(ValveLibraryRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
