// The motion data page on the demo SEK (station B) with the line's timing
// model on: page updates per second beside the limit the line allows for the
// same group reads (their wire bytes times the bit time), as a ratio; and the
// time to draw an update into an image, the whole page and the changed cells
// alone. Target: a ratio of at least 0.9 and drawing under 2 ms. Prints the
// figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/bench_shell.h"
#include "link/host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "monitor/motion_data.h"
#include "monitor/motion_window.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"

namespace {

using kvx::bench::BenchShell;
using Clock = std::chrono::steady_clock;

using kvx::bench::makeShell;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Page updates per second (every group read and the changed values drawn) beside the line's limit.
void pageUpdates(benchmark::State& state)
{
    const auto baud = static_cast<std::uint32_t>(state.range(0));
    std::string error;
    auto shell = makeShell(baud, error);
    if (!shell) {
        state.SkipWithError(error.c_str());
        return;
    }
    kvx::MonitorPage page(*shell, false, nowMs());
    page.tick(nowMs());  // the first tick is skipped

    // One update with the wire recorded gives the bytes of its group reads.
    shell->bus.recording = true;
    shell->bus.clearWire();
    const long readsBefore = page.groupReads();
    page.tick(nowMs());
    if (page.closePending()) {
        state.SkipWithError("a group read failed");
        return;
    }
    std::size_t wireBytes = 0;
    for (const auto& event : shell->bus.wire())
        if (event.kind == kvx::sim::WireEvent::Kind::Host || event.kind == kvx::sim::WireEvent::Kind::Line)
            ++wireBytes;
    const long readsPerUpdate = page.groupReads() - readsBefore;
    shell->bus.recording = false;
    shell->bus.clearWire();
    // Each byte costs its bits (start, data, parity, stop) at the bit time.
    const double limitSeconds =
        static_cast<double>(wireBytes) * std::chrono::duration<double>(shell->bus.byteTime()).count();

    const auto start = Clock::now();
    for (auto _ : state) {
        page.tick(nowMs());
        benchmark::DoNotOptimize(page.valuesDrawn());
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (page.closePending()) {
        state.SkipWithError("a group read failed");
        return;
    }
    const double ups = static_cast<double>(state.iterations()) / elapsed;
    state.counters["updates_per_s"] = ups;
    state.counters["limit_per_s"] = 1.0 / limitSeconds;
    state.counters["ratio"] = ups * limitSeconds;
    state.counters["wire_bytes"] = static_cast<double>(wireBytes);
    state.counters["group_reads"] = static_cast<double>(readsPerUpdate);
}
BENCHMARK(pageUpdates)->Arg(19200)->Arg(57600)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Drawing an update of the page into an image: range(0) 1 paints the whole
// client, 0 only the cells the update changed (as the window repaints).
void drawUpdate(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    std::string error;
    auto shell = makeShell(57600, error);
    if (!shell) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The line's timing is not what is measured here.
    shell->bus.recording = false;
    shell->bus.timingModel = false;
    auto* frame = new kvx::TMotionFrame(*shell, nullptr);
    QWidget* canvas = frame->canvas();
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    kvx::MonitorPage& page = frame->page();
    page.tick(nowMs());
    double changedCells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every value drawn anew, as after a selection, so each update has work.
        page.paint();
        frame->refreshView();
        page.tick(nowMs());
        state.ResumeTiming();
        const QRegion region = frame->refreshView();
        changedCells += region.rectCount();
        if (whole)
            canvas->render(&image);
        else if (!region.isEmpty())  // an empty region would render the whole widget
            canvas->render(&image, region.boundingRect().topLeft(), region);
    }
    state.counters["rects_per_update"] = changedCells / static_cast<double>(state.iterations());
    frame->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(drawUpdate)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
