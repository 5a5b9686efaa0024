// The table builder on a table of 4500 entries: the GUI time of one mouse
// move in freehand mode (the model's run, the segment drawn into the plot and
// the repaint of the window), beside a budget of 2 ms; and Read and Load over
// the simulated line with its timing model, beside the wire time of the same
// transfers (their bytes at the bit time), as a ratio. Targets: the move
// within the budget (ratio <= 1), Read and Load within 1.1 x the wire time.
// Prints the figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/bench_shell.h"
#include "link/controller_types.h"
#include "tables/table_builder.h"
#include "tables/table_builder_window.h"

namespace {

using namespace kvx;
using Clock = std::chrono::steady_clock;

constexpr int entries = 4500;
constexpr std::uint16_t tableAddress = 0x9000;
constexpr double moveBudgetMs = 2.0;

// A TOV at A with a 4500-entry table at `baud`; null on failure.
std::unique_ptr<bench::BenchShell> makeShell(std::uint32_t baud, std::string& error)
{
    auto shell = std::make_unique<bench::BenchShell>();
    sim::SimController& tov = shell->bus.add('A', baud, ProtocolMode::Soh, sim::Generation::Older);
    // Every entry holds a value: neither 0x01 (doubled in SOH mode) nor the end mark.
    std::vector<std::uint8_t> words;
    for (int i = 0; i < entries; ++i) {
        words.push_back(static_cast<std::uint8_t>(0x20 + i % 64));
        words.push_back(0x02);
    }
    tov.poke(tableAddress, words);
    shell->bus.timingModel = true;
    shell->bus.recording = false;
    if (!shell->openSimLine(baud, 60, error))
        return nullptr;
    ControllerSession& s = shell->controllerSession;
    s.identity = {'A', 'A', typeCodeTov, 1021, 123, true};
    s.tablePresent = true;
    s.table.typeLetter = 'I';
    s.table.name = "Position";
    s.table.address = tableAddress;
    s.table.pointCount = entries;
    s.table.scale = 1;
    s.table.valueMax = 1000;
    s.table.valueMin = 0;
    s.table.timeSpan = 45;
    return shell;
}

// One mouse move of a freehand stroke, one column right of the pen, and the
// window's repaint. Past the plot's right edge every move scrolls the plot and
// redraws it whole. A new window starts a new stroke when the table is full.
void FreehandMoveRepaint(benchmark::State& state)
{
    std::string error;
    auto shell = makeShell(19200, error);
    if (!shell) {
        state.SkipWithError(error.c_str());
        return;
    }
    shell->controllerSession.identity.online = false;  // no read at opening
    std::unique_ptr<TTableFrame> frame;
    const auto send = [&](QEvent::Type type, int x, int y) {
        QMouseEvent event(type, QPointF(x, y), frame->client().mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame->client(), &event);
    };
    const auto startStroke = [&] {
        if (frame)
            frame->logic().saved();  // closes without the question about writing the table
        frame = std::make_unique<TTableFrame>(*shell, nullptr);
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->resize(900, 500);
        frame->show();
        QApplication::processEvents();
        frame->logic().setMode(DrawMode::Freehand);
        const EdgeRect plot = frame->logic().geometry().plot;
        send(QEvent::MouseButtonPress, plot.left, plot.top + plot.height() / 2);
    };
    startStroke();
    const EdgeRect plot = frame->logic().geometry().plot;
    long moves = 0;
    double measured = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (frame->logic().length() >= entries) {
            state.PauseTiming();
            startStroke();
            state.ResumeTiming();
        }
        const PixelPoint pen = frame->logic().pen();
        send(QEvent::MouseMove, pen.x + 1, plot.top + plot.height() / 2 + static_cast<int>(moves % 40) - 20);
        frame->client().repaint();
        measured += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++moves;
    }
    // The GUI time of one move beside its budget: at most 1 is on target.
    state.counters["move_ms"] = measured / static_cast<double>(moves);
    state.counters["ratio"] = measured / static_cast<double>(moves) / moveBudgetMs;
    state.counters["entries"] = entries;
    state.counters["plot_width"] = plot.width();
    state.counters["budget_ms"] = moveBudgetMs;
    frame->logic().saved();
    frame->close();
}
BENCHMARK(FreehandMoveRepaint)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Read or Load of the whole table beside the wire time of the same bytes.
void transfer(benchmark::State& state, bool load)
{
    const auto baud = static_cast<std::uint32_t>(state.range(0));
    std::string error;
    auto shell = makeShell(baud, error);
    if (!shell) {
        state.SkipWithError(error.c_str());
        return;
    }
    TableBuilder builder(*shell);
    builder.layout(900, 500, 8, 16);
    if (load && !builder.read(false)) {
        state.SkipWithError("the table could not be read first");
        return;
    }
    shell->bus.recording = true;
    double seconds = 0;
    double wireSeconds = 0;
    for (auto _ : state) {
        shell->bus.clearWire();
        const auto start = Clock::now();
        const bool ok = load ? builder.load() : builder.read(false);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the transfer failed");
            return;
        }
        std::size_t bytes = 0;
        for (const auto& event : shell->bus.wire())
            if (event.kind == sim::WireEvent::Kind::Host || event.kind == sim::WireEvent::Kind::Line)
                ++bytes;
        wireSeconds += static_cast<double>(bytes) * std::chrono::duration<double>(shell->bus.byteTime()).count();
    }
    state.counters["entries"] = load ? builder.length() : static_cast<double>(builder.length());
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["wire_seconds"] = wireSeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = seconds / wireSeconds;
}

void ReadTable(benchmark::State& state)
{
    transfer(state, false);
}
BENCHMARK(ReadTable)->Arg(57600)->Arg(19200)->Unit(benchmark::kMillisecond)->Iterations(1);

void LoadTable(benchmark::State& state)
{
    transfer(state, true);
}
BENCHMARK(LoadTable)->Arg(57600)->Arg(19200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
