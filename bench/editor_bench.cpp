// The parameter editor on a 700-parameter setup: the time from creating the
// window to its first painted frame, and a full refresh of every row after the
// values changed (as after a Read). Targets: open < 200 ms, refresh < 30 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "bench/bench_shell.h"
#include "bench/quiet_host.h"
#include "editors/param_editor_window.h"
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

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
