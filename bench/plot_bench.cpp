// The multi-plot with six traces of the demo SEK (station B): samples per
// second with the line's timing model on, beside the limit the line allows
// for the same six reads (their wire bytes times the bit time), as a ratio
// (target at least 0.9 at 19200 and 57600 baud); the GUI time of one tick's
// drawing (its segments onto the layers, the touched rectangle composed and
// painted), as a share of 1 ms; a full repaint of 16000 samples x 6
// traces, as a share of 15 ms; a zoom step of the wheel on that paused
// recording (the view changed, every layer and curve drawn anew, the client
// painted), as a share of 15 ms; the step-response figures and the spectrum
// of a full ring of 16000 samples, as shares of 5 ms. Prints the figures;
// asserts nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "bench/bench_shell.h"
#include "plots/multi_plot.h"
#include "plots/multi_plot_window.h"
#include "plots/frequency_analysis.h"
#include "plots/step_response.h"

namespace {

using Clock = std::chrono::steady_clock;
using kvx::bench::BenchShell;
using kvx::bench::makeShell;

// The six items of the demo SEK's group, selected in order; the clock is the real one.
class BenchSource final : public kvx::PlotSource {
public:
    explicit BenchSource(kvx::ControllerSession& session) : session_(session)
    {
        for (int i = 0; i < kvx::maxPlotTraces; ++i)
            slots_[static_cast<std::size_t>(i)] = {0, i};
    }
    kvx::PlotSourceKind kind() const override { return kvx::PlotSourceKind::MotionData; }
    double clock() const override { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    kvx::PlotSelection selection() const override { return slots_; }
    void takeSelection(const kvx::PlotSelection&) override {}
    kvx::MonitorGroups& groups() override { return *session_.motionGroups; }

private:
    kvx::ControllerSession& session_;
    kvx::PlotSelection slots_{};
    Clock::time_point start_ = Clock::now();
};

// Samples per second of six traces beside the line's limit.
void samplesPerSecond(benchmark::State& state)
{
    const auto baud = static_cast<std::uint32_t>(state.range(0));
    std::string error;
    auto shell = makeShell(baud, error);
    if (!shell) {
        state.SkipWithError(error.c_str());
        return;
    }
    BenchSource source(shell->controllerSession);
    kvx::MultiPlot plot(*shell, source);
    plot.setArea(500, 300);
    plot.sample(true);
    plot.sample(true);  // the two skipped ticks

    shell->bus.recording = true;
    shell->bus.clearWire();
    if (!plot.sample(true).sampled) {
        state.SkipWithError("a trace read failed");
        return;
    }
    std::size_t wireBytes = 0;
    for (const auto& event : shell->bus.wire())
        if (event.kind == kvx::sim::WireEvent::Kind::Host || event.kind == kvx::sim::WireEvent::Kind::Line)
            ++wireBytes;
    shell->bus.recording = false;
    shell->bus.clearWire();
    const double limitSeconds =
        static_cast<double>(wireBytes) * std::chrono::duration<double>(shell->bus.byteTime()).count();

    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(plot.sample(true).sampled);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (plot.live().closePending()) {
        state.SkipWithError("a trace read failed");
        return;
    }
    const double sps = static_cast<double>(state.iterations()) / elapsed;
    state.counters["samples_per_s"] = sps;
    state.counters["limit_per_s"] = 1.0 / limitSeconds;
    state.counters["ratio"] = sps * limitSeconds;
    state.counters["wire_bytes"] = static_cast<double>(wireBytes);
}
BENCHMARK(samplesPerSecond)->Arg(19200)->Arg(57600)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A window with six traces over the demo line, its timing model off (the line is not measured here).
struct PlotWindow {
    std::unique_ptr<BenchShell> shell;
    std::unique_ptr<BenchSource> source;
    kvx::TMultiPlot* window = nullptr;

    bool open(double secondsPerDivision, int width, std::string& error)
    {
        shell = makeShell(57600, error);
        if (!shell)
            return false;
        shell->bus.timingModel = false;
        shell->hostSettings.multiPlot.secondsPerDivision = static_cast<float>(secondsPerDivision);
        source = std::make_unique<BenchSource>(shell->controllerSession);
        window = new kvx::TMultiPlot(*shell, *source, nullptr, kvx::PlotChoosers{});
        window->resize(width, 500);
        window->show();
        QApplication::processEvents();
        return window->client().ready();
    }
    ~PlotWindow()
    {
        delete window;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// One tick's drawing: the six new segments, the rectangle they touched composed and painted.
void tickSixTraces(benchmark::State& state)
{
    std::string error;
    PlotWindow plot;
    if (!plot.open(5.0, 700, error)) {
        state.SkipWithError(error.empty() ? "the window is not ready" : error.c_str());
        return;
    }
    kvx::MultiPlot& model = plot.window->model();
    kvx::TPlot& client = plot.window->client();
    QImage screen(client.size(), QImage::Format_ARGB32_Premultiplied);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const kvx::PlotTick tick = model.sample(true);
        state.ResumeTiming();
        const auto start = Clock::now();
        client.apply(tick);
        const QRegion region = client.lastTickRegion();
        if (!region.isEmpty())
            client.render(&screen, region.boundingRect().topLeft(), region);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perTick = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_tick"] = perTick * 1e3;
    state.counters["share_of_1ms"] = perTick / 1e-3;
}
BENCHMARK(tickSixTraces)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A full repaint: every layer and every curve of 16000 samples x 6 traces drawn anew, and the client painted.
// Fills a window's multi-plot with a full ring: 16000 samples x 6 traces.
void fillFullRing(PlotWindow& plot)
{
    kvx::StripChart& chart = plot.window->model().chart();
    const int capacity = chart.ring().capacity();
    chart.reset(0.0);
    for (int s = 0; s < capacity; ++s) {
        const float t = static_cast<float>(s) * 0.01f;
        std::array<float, kvx::maxPlotTraces> values{};
        for (int i = 0; i < kvx::maxPlotTraces; ++i)
            values[static_cast<std::size_t>(i)] =
                static_cast<float>(chart.trace(i).min() + (chart.trace(i).max() - chart.trace(i).min()) *
                                   (0.5 + 0.45 * std::sin(t * (1.0 + i) + i)));
        chart.record(t, values);
    }
    chart.reanchor();
}

// A window whose ring is full: 10 s/div over 800 pixels keeps 160 s, 16000
// samples at 100 a second. False (the benchmark skipped) when it cannot open.
bool openFullRing(PlotWindow& plot, benchmark::State& state)
{
    std::string error;
    if (!plot.open(10.0, 830 + 60, error)) {
        state.SkipWithError(error.empty() ? "the window is not ready" : error.c_str());
        return false;
    }
    fillFullRing(plot);
    return true;
}

void fullRepaint(benchmark::State& state)
{
    PlotWindow plot;
    if (!openFullRing(plot, state))
        return;
    kvx::StripChart& chart = plot.window->model().chart();
    const int capacity = chart.ring().capacity();
    kvx::TPlot& client = plot.window->client();
    QImage screen(client.size(), QImage::Format_ARGB32_Premultiplied);
    const auto start = Clock::now();
    for (auto _ : state) {
        client.rebuild();
        client.render(&screen);
    }
    const double each = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.counters["ms_per_repaint"] = each * 1e3;
    state.counters["share_of_15ms"] = each / 15e-3;
    state.counters["samples"] = static_cast<double>(chart.ring().count(0));
    state.counters["traces"] = chart.traceCount();
    state.counters["ring"] = capacity;
}
BENCHMARK(fullRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One step of the mouse wheel over the paused full ring, zooming in and out by turns.
void zoomStep(benchmark::State& state)
{
    PlotWindow plot;
    if (!openFullRing(plot, state))
        return;
    plot.window->dispatch(kvx::TMultiPlot::cmdPause);
    kvx::TPlot& client = plot.window->client();
    const QPoint middle(client.layout().plot.left + client.layout().plot.width / 2,
                        client.layout().plot.top + client.layout().plot.height / 2);
    QImage screen(client.size(), QImage::Format_ARGB32_Premultiplied);
    int steps = 1;
    double seconds = 0;
    bool zoomed = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        QWheelEvent wheel(middle, client.mapToGlobal(middle), {}, {0, steps * QWheelEvent::DefaultDeltasPerStep},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&client, &wheel);
        client.render(&screen);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        zoomed = zoomed && (steps < 0 || plot.window->model().zoomed());
        steps = -steps;
    }
    if (!zoomed) {
        state.SkipWithError("the wheel did not zoom");
        return;
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_step"] = each * 1e3;
    state.counters["share_of_15ms"] = each / 15e-3;
}
BENCHMARK(zoomStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A full ring of one trace: a lightly damped step after a wait, with a little noise.
kvx::SampleRing fullRing()
{
    constexpr int samples = 16000;
    kvx::SampleRing ring(1, 1);
    ring.allocate(samples + 1);
    for (int s = 0; s < samples; ++s) {
        const double t = s * 0.01;
        const double after = std::max(0.0, t - 20.0);
        const double value = t < 20.0 ? 0.0 : 1.0 - std::exp(-0.6 * after) * std::cos(3.0 * after);
        ring.setTime(static_cast<float>(t));
        ring.setValue(0, static_cast<float>(10.0 * value + 0.01 * std::sin(s * 1.7)));
        ring.advance(1);
    }
    return ring;
}

// What the Step Response command does on a full ring: the samples taken from the ring, the figures measured.
void stepFiguresFullRing(benchmark::State& state)
{
    const kvx::SampleRing ring = fullRing();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const kvx::StepMeasurement m = kvx::measureStep(kvx::ringSeries(ring, 0));
        benchmark::DoNotOptimize(m.figures);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["samples"] = ring.count(0);
    state.counters["ms"] = each * 1e3;
    state.counters["share_of_5ms"] = each / 5e-3;
}
BENCHMARK(stepFiguresFullRing)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The Spectrum command on a full ring: even grid, window and transform.
void spectrumFullRing(benchmark::State& state)
{
    const kvx::SampleRing ring = fullRing();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto spectrum = kvx::amplitudeSpectrum(kvx::ringSeries(ring, 0));
        benchmark::DoNotOptimize(spectrum);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = each * 1e3;
    state.counters["share_of_5ms"] = each / 5e-3;
}
BENCHMARK(spectrumFullRing)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
