// Block Read's continuous read against the line: the real window, offscreen,
// reading 64 bytes from the demo SEK (station B) with the line's timing model
// on, one read per turn of the event loop with its dump drawn and painted.
// Reads per second stand beside the limit the line allows for the same
// transfers (their wire bytes at the bit time), as a ratio. Target: a ratio of
// at least 0.95, i.e. driving the read from the event loop costs the line no
// more than 5 %. Prints the figures; asserts nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/bench_shell.h"
#include "link/timer_slack.h"
#include "memtools/block_read_dialog.h"
#include "sim/demo_bus.h"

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

void continuousRead(benchmark::State& state)
{
    const auto baud = static_cast<std::uint32_t>(state.range(0));
    BenchShell shell;
    kvx::sim::populateDemoBus(shell.bus);
    shell.bus.find('B')->setBaud(baud);
    shell.bus.timingModel = true;
    shell.hostSettings.serial.ports[0].devicePath = "sim";
    shell.hostSettings.serial.replyTimeoutMs = 60;
    if (!shell.serialPort.openPort(baud, '1')) {
        state.SkipWithError("cannot open the simulated line");
        return;
    }
    shell.controllerSession.identity = {'B', 'B', kvx::typeCodeSek, 2044, 205, true};

    auto* reader = new kvx::TBlkrd(shell, nullptr);
    reader->show();
    reader->addressEdit().setText(readAddress);
    reader->lengthEdit().setText(readLength);
    reader->command(kvx::TBlkrd::cmdReadContinuous);
    nextRead(*reader);

    // One read with the wire recorded gives its bytes.
    shell.bus.recording = true;
    shell.bus.clearWire();
    nextRead(*reader);
    std::size_t wireBytes = 0;
    for (const auto& event : shell.bus.wire())
        if (event.kind == kvx::sim::WireEvent::Kind::Host || event.kind == kvx::sim::WireEvent::Kind::Line)
            ++wireBytes;
    shell.bus.recording = false;
    const double limitSeconds =
        static_cast<double>(wireBytes) * std::chrono::duration<double>(shell.bus.byteTime()).count();

    const long readsBefore = reader->logic().readCount();
    const auto errorsBefore = reader->logic().errorCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        nextRead(*reader);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double reads = static_cast<double>(reader->logic().readCount() - readsBefore);
    if (reader->logic().errorCount() != errorsBefore)
        state.SkipWithError("a read failed");
    state.counters["reads_per_s"] = reads / elapsed;
    state.counters["limit_per_s"] = 1.0 / limitSeconds;
    state.counters["ratio"] = reads / elapsed * limitSeconds;
    state.counters["wire_bytes"] = static_cast<double>(wireBytes);

    reader->logic().requestStop();
    while (reader->logic().running())
        QCoreApplication::processEvents();
    reader->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(continuousRead)->Arg(19200)->Arg(57600)->Arg(115200)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    kvx::useFineTimerSlack();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
