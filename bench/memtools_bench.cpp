// Block Read's continuous read against the line: the real window, offscreen,
// reading 64 bytes from the demo SEK (station B) with the line's timing model
// on, one read per turn of the event loop with its dump drawn and painted.
// Reads per second stand beside the limit the line allows for the same
// transfers (their wire bytes at the bit time), as a ratio. Target: a ratio of
// at least 0.95, i.e. driving the read from the event loop costs the line no
// more than 5 %. Beside it, directRead makes the same reads one after the
// other without the event loop: what the link and the simulated line
// themselves reach, so that the event loop's own cost shows as the difference.
// Prints the figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/bench_shell.h"
#include "memtools/block_read_dialog.h"
#include "services/configuration.h"
#include "sim/demo_bus.h"
#include "ui/frame_timer.h"

namespace {

using kvx::bench::BenchShell;

// Memory that holds no 0x01 there, so no byte is doubled and every read has the same wire size.
constexpr const char* readAddress = "1000";
constexpr const char* readLength = "64";

// Runs the event loop until the window has made one more read.
void nextRead(kvx::TBlkrd& reader)
{
    const long target = reader.logic().readCount() + 1;
    while (reader.logic().readCount() < target)
        QCoreApplication::processEvents();
}

// The window over SEK B at `baud`, its block prepared; null (the benchmark skipped) on failure.
kvx::TBlkrd* openReader(BenchShell& shell, benchmark::State& state, std::uint32_t baud)
{
    kvx::sim::populateDemoBus(shell.bus);
    shell.bus.find('B')->setBaud(baud);
    shell.bus.timingModel = true;
    shell.bus.recording = false;
    shell.hostSettings.serial.ports[0].devicePath = "sim";
    shell.hostSettings.serial.replyTimeoutMs = 60;
    if (!shell.serialPort.openPort(baud, '1')) {
        state.SkipWithError("cannot open the simulated line");
        return nullptr;
    }
    shell.controllerSession.identity = {'B', 'B', kvx::typeCodeSek, 2044, 205, true};
    auto* reader = new kvx::TBlkrd(shell, nullptr);
    reader->show();
    reader->addressEdit().setText(readAddress);
    reader->lengthEdit().setText(readLength);
    reader->command(kvx::TBlkrd::cmdReadOnce);
    return reader;
}

// The wire bytes of one read, and the time the line needs for them.
double limitSeconds(BenchShell& shell, kvx::TBlkrd& reader, benchmark::State& state)
{
    shell.bus.recording = true;
    shell.bus.clearWire();
    reader.logic().readOnce();
    std::size_t wireBytes = 0;
    for (const auto& event : shell.bus.wire())
        if (event.kind == kvx::sim::WireEvent::Kind::Host || event.kind == kvx::sim::WireEvent::Kind::Line)
            ++wireBytes;
    shell.bus.recording = false;
    state.counters["wire_bytes"] = static_cast<double>(wireBytes);
    return static_cast<double>(wireBytes) * std::chrono::duration<double>(shell.bus.byteTime()).count();
}

void report(benchmark::State& state, kvx::TBlkrd& reader, long reads, double elapsed, double limit,
            std::uint32_t errorsBefore)
{
    if (reader.logic().errorCount() != errorsBefore)
        state.SkipWithError("a read failed");
    state.counters["reads_per_s"] = static_cast<double>(reads) / elapsed;
    state.counters["limit_per_s"] = 1.0 / limit;
    state.counters["ratio"] = static_cast<double>(reads) / elapsed * limit;
}

void close(kvx::TBlkrd* reader)
{
    reader->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void continuousRead(benchmark::State& state)
{
    BenchShell shell;
    // The dump is drawn at the program's frames, as in the program.
    kvx::FrameTimer frames(kvx::defaultFramesPerSecond);
    shell.frameClock = &frames;
    kvx::TBlkrd* reader = openReader(shell, state, static_cast<std::uint32_t>(state.range(0)));
    if (!reader)
        return;
    const double limit = limitSeconds(shell, *reader, state);
    reader->command(kvx::TBlkrd::cmdReadContinuous);
    nextRead(*reader);

    const long readsBefore = reader->logic().readCount();
    const auto errorsBefore = reader->logic().errorCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        nextRead(*reader);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report(state, *reader, reader->logic().readCount() - readsBefore, elapsed, limit, errorsBefore);

    reader->logic().requestStop();
    while (reader->logic().running())
        QCoreApplication::processEvents();
    close(reader);
}
BENCHMARK(continuousRead)->Arg(19200)->Arg(57600)->Arg(115200)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void directRead(benchmark::State& state)
{
    BenchShell shell;
    kvx::TBlkrd* reader = openReader(shell, state, static_cast<std::uint32_t>(state.range(0)));
    if (!reader)
        return;
    const double limit = limitSeconds(shell, *reader, state);
    const long readsBefore = reader->logic().readCount();
    const auto errorsBefore = reader->logic().errorCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        reader->logic().readOnce();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report(state, *reader, reader->logic().readCount() - readsBefore, elapsed, limit, errorsBefore);
    close(reader);
}
BENCHMARK(directRead)->Arg(19200)->Arg(57600)->Arg(115200)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
