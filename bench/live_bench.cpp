// Every live screen on the demo line (19200 baud, the line's timing model on)
// as the program runs it: the real windows, shown, served by the main
// window's 1 ms tick for a fixed time (KVX_LIVE_SECONDS, default 5). For each,
// the GUI thread's CPU as a share of one core and per answer, its wake-ups
// (context switches) per second and per answer, the paints per second, and the
// share of the time the wire carried bytes (what the line allows is 1.0).
// Goals: each screen under 3 % of a core, everything open under 6 %, idle 0;
// cpu_ratio is the share over its goal. Prints the figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_shell.h"
#include "memtools/block_read_dialog.h"
#include "memtools/block_write_dialog.h"
#include "monitor/channel_voltmeter_window.h"
#include "monitor/motion_window.h"
#include "monitor/status_window.h"
#include "monitor/voltmeter_window.h"
#include "plots/plot_windows.h"
#include "services/configuration.h"
#include "ui/frame_timer.h"

namespace {

using kvx::bench::BenchShell;
using kvx::bench::DemoStation;
using kvx::bench::makeShell;

constexpr std::uint32_t demoBaud = 19200;

double runSeconds()
{
    const char* text = std::getenv("KVX_LIVE_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 5.0;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long threadContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Counts the paint events the program's widgets get.
class PaintCounter final : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The main window's timer: a 1 ms tick through the registry while a screen polls.
void runLine(BenchShell& shell, double seconds)
{
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&shell] {
        if (!shell.controllerSession.lineHeld)
            shell.windows.tick(shell.controllerSession.pollingEnabled, [] { QCoreApplication::processEvents(); });
    });
    if (shell.windows.anyPolling())
        tick.start();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens the screens of one case on a shell; false (and why) when it cannot.
using Opener = std::function<bool(BenchShell& shell, std::string& error)>;

kvx::MonitorFrame* motionFrame(BenchShell& shell)
{
    kvx::openMotionData(shell, nullptr, false);
    return dynamic_cast<kvx::MonitorFrame*>(shell.windows.at(kvx::Slot::MotionData));
}

// The first six items of the motion page's first group, selected as a user would.
bool selectSix(kvx::MonitorFrame& frame, std::string& error)
{
    const auto& group = frame.page().groups()[0];
    if (group.itemCount < kvx::MonitorPage::selectionSlots) {
        error = "the demo's first motion group has fewer than six items";
        return false;
    }
    std::array<kvx::MonitorPage::ItemRef, kvx::MonitorPage::selectionSlots> choice{};
    for (int i = 0; i < kvx::MonitorPage::selectionSlots; ++i)
        choice[static_cast<std::size_t>(i)] = {0, i};
    frame.page().setSelection(choice);
    return true;
}

// The motion page with six items selected, ready to plot them; null when not.
kvx::MonitorFrame* motionFrameWithSix(BenchShell& shell, std::string& error)
{
    kvx::MonitorFrame* frame = motionFrame(shell);
    return frame && selectSix(*frame, error) ? frame : nullptr;
}

bool openMultiPlot(BenchShell& shell, std::string& error)
{
    kvx::MonitorFrame* frame = motionFrameWithSix(shell, error);
    if (frame)
        frame->plots().openMultiPlot();
    return frame != nullptr;
}

bool openXyPlot(BenchShell& shell, std::string& error)
{
    kvx::MonitorFrame* frame = motionFrameWithSix(shell, error);
    if (frame)
        frame->plots().openXyPlot();
    return frame != nullptr;
}

bool openSinglePlots(BenchShell& shell, std::string&)
{
    kvx::MonitorFrame* frame = motionFrame(shell);
    if (!frame)
        return false;
    for (int i = 0; i < kvx::singlePlotSlots; ++i)
        frame->plots().openSinglePlot({0, i});
    return true;
}

bool openBlockReadContinuous(BenchShell& shell, std::string& error)
{
    kvx::openBlockRead(shell, nullptr);
    auto* reader = dynamic_cast<kvx::TBlkrd*>(shell.windows.at(kvx::Slot::BlockRead));
    if (!reader) {
        error = "Block Read did not open";
        return false;
    }
    reader->command(kvx::TBlkrd::cmdTestCommunications);
    return true;
}

// Every window that can be open at once on a SEK: the status screen, the
// voltmeter, the motion page with its multi-plot, X-Y plot and four single
// plots, and the memory tools standing by.
bool openEverything(BenchShell& shell, std::string& error)
{
    kvx::openStatusWindow(shell, nullptr);
    kvx::openVoltmeter(shell, nullptr);
    if (!openMultiPlot(shell, error))
        return false;
    kvx::MonitorFrame* frame = motionFrame(shell);
    frame->plots().openXyPlot();
    for (int i = 0; i < kvx::singlePlotSlots; ++i)
        frame->plots().openSinglePlot({0, i});
    kvx::openBlockRead(shell, nullptr);
    kvx::openBlockWrite(shell, nullptr);
    return true;
}

void closeAll(BenchShell& shell)
{
    for (int slot = 0; slot < static_cast<int>(kvx::Slot::Count); ++slot)
        if (kvx::Screen* screen = shell.windows.at(static_cast<kvx::Slot>(slot)))
            screen->close();
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void liveScreen(benchmark::State& state, const DemoStation& station, const Opener& open, double goalPercent)
{
    std::string error;
    auto shell = makeShell(demoBaud, error, station);
    if (!shell) {
        state.SkipWithError(error.c_str());
        return;
    }
    shell->bus.recording = false;
    // The windows show their changes at the program's frames.
    kvx::FrameTimer frames(kvx::defaultFramesPerSecond);
    shell->frameClock = &frames;
    const double seconds = runSeconds();
    for (auto _ : state) {
        if (open && !open(*shell, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Opening and the first ticks settle before the measured stretch.
        runLine(*shell, 0.5);
        const kvx::bench::LineCounts before = shell->lineCounts;
        PaintCounter paints;
        const long switchesBefore = threadContextSwitches();
        const double cpuBefore = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        runLine(*shell, seconds);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = threadCpuSeconds() - cpuBefore;
        const long switches = threadContextSwitches() - switchesBefore;

        const double answers = static_cast<double>(shell->lineCounts.writes - before.writes);
        const double wireBytes = static_cast<double>(shell->lineCounts.bytesOut - before.bytesOut
                                                     + shell->lineCounts.bytesIn - before.bytesIn);
        const double percent = 100.0 * cpu / wall;
        state.counters["cpu_pct"] = percent;
        state.counters["cpu_ratio"] = goalPercent > 0 ? percent / goalPercent : 0.0;
        state.counters["answers_per_s"] = answers / wall;
        state.counters["cpu_us_per_answer"] = answers > 0 ? 1e6 * cpu / answers : 0.0;
        state.counters["wakeups_per_s"] = static_cast<double>(switches) / wall;
        state.counters["wakeups_per_answer"] = answers > 0 ? static_cast<double>(switches) / answers : 0.0;
        state.counters["reads_per_answer"] =
            answers > 0 ? static_cast<double>(shell->lineCounts.reads - before.reads) / answers : 0.0;
        state.counters["paints_per_s"] = static_cast<double>(paints.paints) / wall;
        state.counters["line_use"] =
            wireBytes * std::chrono::duration<double>(shell->bus.byteTime()).count() / wall;
        closeAll(*shell);
    }
}

void registerCase(const char* name, const DemoStation& station, Opener open, double goalPercent)
{
    benchmark::RegisterBenchmark(name, [station, open = std::move(open), goalPercent](benchmark::State& state) {
        liveScreen(state, station, open, goalPercent);
    })->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

const bool registered = [] {
    using kvx::bench::demoSek;
    using kvx::bench::demoSzz;
    constexpr double screenGoal = 3.0;
    registerCase("idle", demoSek, {}, 0.0);
    registerCase("status", demoSek, [](BenchShell& s, std::string&) {
        kvx::openStatusWindow(s, nullptr);
        return s.windows.isOpen(kvx::Slot::Status);
    }, screenGoal);
    registerCase("voltmeter", demoSek, [](BenchShell& s, std::string&) {
        kvx::openVoltmeter(s, nullptr);
        return s.windows.isOpen(kvx::Slot::Voltmeter);
    }, screenGoal);
    registerCase("motion_data", demoSek, [](BenchShell& s, std::string&) { return motionFrame(s) != nullptr; },
                 screenGoal);
    registerCase("channel_voltmeter", demoSzz, [](BenchShell& s, std::string&) {
        kvx::openVoltmeterFrame(s, nullptr);
        return s.windows.isOpen(kvx::Slot::VoltmeterFrame);
    }, screenGoal);
    registerCase("block_read_continuous", demoSek, openBlockReadContinuous, screenGoal);
    registerCase("multi_plot_6", demoSek, openMultiPlot, screenGoal);
    registerCase("xy_plot", demoSek, openXyPlot, screenGoal);
    registerCase("single_plots_4", demoSek, openSinglePlots, screenGoal);
    registerCase("everything", demoSek, openEverything, 6.0);
    return true;
}();

}  // namespace
