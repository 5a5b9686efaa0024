// Transactions per second of readBlock16 against simulated controllers with the
// bus's timing model on (every byte costs its bit time), for reads of 2, 16 and
// 64 bytes at 19200 and 57600 baud: in process in SOH and nine-bit mode, end
// to end over a pseudo-terminal through the termios driver in SOH mode, and
// through Debian's ser2net serving that pseudo-terminal on a loopback port,
// reached as a network port over raw TCP and over RFC 2217 (skipped, with the
// reason, where ser2net is not installed).
//
// Beside each rate stand the wire-time limit of the same traffic and the ratio
// measured / limit. The limit of one transaction is the request and answer
// bytes at their bit time (10 bits a byte, 11 with the parity bit of nine-bit
// mode), plus the 1 ms pause after the address byte in nine-bit mode, plus the
// controller's turnaround. Target: a ratio of at least 0.95, i.e. the host adds
// no more than 5% to the wire time (0.9 through a device server, which adds
// its own hop). The figures are printed, never asserted.
//
// Over a pseudo-terminal the host cannot beat the round trip of the
// pseudo-terminal itself: pty_floor measures a bare one-byte round trip (the
// host writes a byte, a thread echoes it from the other side), and every pty
// case prints that floor beside its extra_us and over_floor_us, their
// difference. Target: over_floor_us within 100 µs a transaction.
//
// health/share: what the line health records of a transaction (the counts and
// the two clock readings of the answer time), as a share of the shortest
// transaction measured here (2 bytes at 57600 baud in process). Target: below
// 0.01. share_of_bare sets it beside a transaction without any wire time,
// nothing but the host's own work.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/quiet_host.h"
#include "link/commands.h"
#include "link/device_factory.h"
#include "link/host.h"
#include "link/line_health.h"
#include "link/link.h"
#include "link/posix_serial_device.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "link/session_identity.h"
#include "link/timer_slack.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/pty_rig.h"
#include "support/ser2net.h"
#include "support/temp_dir.h"

namespace {

using namespace kvx;
using Clock = std::chrono::steady_clock;

constexpr char station = 'A';
// Neither the address bytes (0x00 0x10), the counts nor the memory contain 0x01,
// so no byte is doubled in SOH mode and the frames keep their plain size.
constexpr std::uint16_t readAddress = 0x1000;
constexpr double pauseAfterAddressSeconds = 0.001;  // nine-bit mode, delayMs(1) in the link
constexpr std::uint32_t replyTimeoutMs = 60;        // keeps opening (echo probe, flush) short

enum class Transport { InProcess, Pty, Ser2netRaw, Ser2netRfc2217 };

// One controller at `station`, its memory filled with bytes 0x30..0x7C whose
// XOR (the answer's check byte) over the reads of 2, 16 and 64 bytes is not
// 0x01 either.
void populate(sim::SimBus& bus, std::uint32_t baud, ProtocolMode mode)
{
    bus.timingModel = true;
    auto& controller = bus.add(station, baud, mode, sim::Generation::Newer);
    std::vector<std::uint8_t> memory(256);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(0x30 + i * 7 % 0x4D);
    controller.poke(readAddress, memory);
}

struct WireCount {
    std::size_t hostBytes = 0;
    std::size_t lineBytes = 0;
};

WireCount countWire(const sim::SimBus& bus)
{
    WireCount count;
    for (const auto& event : bus.wire()) {
        if (event.kind == sim::WireEvent::Kind::Host)
            ++count.hostBytes;
        else if (event.kind == sim::WireEvent::Kind::Line)
            ++count.lineBytes;
    }
    return count;
}

double limitSeconds(const WireCount& wire, const sim::SimBus& bus, std::uint32_t baud, ProtocolMode mode)
{
    const bool nineBit = mode == ProtocolMode::NineBit;
    const double bitsPerByte = nineBit ? 11.0 : 10.0;
    const double bytes = static_cast<double>(wire.hostBytes + wire.lineBytes);
    const double turnaround = std::chrono::duration<double>(bus.turnaround).count();
    return bytes * bitsPerByte / baud + (nineBit ? pauseAfterAddressSeconds : 0.0) + turnaround;
}

// Runs the timed loop and sets the counters; a failed transaction skips the
// benchmark with the error.
void timeReads(benchmark::State& state, Link& link, std::size_t count, double limit, const WireCount& wire)
{
    std::vector<std::uint8_t> destination(count);
    const auto start = Clock::now();
    for (auto _ : state) {
        const LinkError error = readBlock16(link, station, readAddress, destination, Attempts::Single);
        if (error != LinkError::None) {
            state.SkipWithError(("readBlock16 failed: " + linkErrorMessage(station, error)).c_str());
            return;
        }
        benchmark::DoNotOptimize(destination.data());
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double tps = static_cast<double>(state.iterations()) / elapsed;
    state.counters["tps"] = tps;
    state.counters["limit_tps"] = 1.0 / limit;
    state.counters["ratio"] = tps * limit;
    // What the host adds to each transaction beyond the wire time.
    state.counters["extra_us"] = (1.0 / tps - limit) * 1e6;
    state.counters["wire_bytes"] = static_cast<double>(wire.hostBytes + wire.lineBytes);
}

// The simulated line in process, opened on port '1' at `baud` in `mode`.
struct InProcessLine {
    InProcessLine(std::uint32_t baud, ProtocolMode mode, bool timing)
    {
        populate(bus, baud, mode);
        bus.timingModel = timing;
        settings.protocolMode = mode;
        settings.replyTimeoutMs = replyTimeoutMs;
        settings.ports[0].devicePath = "sim";
        opened = port.openPort(baud, '1');
    }

    sim::SimBus bus;
    SerialSettings settings;
    SessionIdentity session;
    bench::QuietHost host;
    SerialPort port{settings, sim::simOrHostFactory(bus)};
    Link link{port, settings, session, host};
    bool opened = false;
};

void inProcess(benchmark::State& state, ProtocolMode mode, std::uint32_t baud, std::size_t count)
{
    InProcessLine line(baud, mode, true);
    if (!line.opened) {
        state.SkipWithError(("cannot open the simulated line: " + line.port.lastError()).c_str());
        return;
    }

    // One transaction with the wire recorded gives the frame sizes; the timed
    // loop runs without recording so the log does not grow.
    std::vector<std::uint8_t> destination(count);
    line.bus.clearWire();
    if (readBlock16(line.link, station, readAddress, destination, Attempts::Single) != LinkError::None) {
        state.SkipWithError("the first transaction failed");
        return;
    }
    const WireCount wire = countWire(line.bus);
    line.bus.recording = false;
    line.bus.clearWire();
    timeReads(state, line.link, count, limitSeconds(wire, line.bus, baud, mode), wire);
    line.port.closePort('1');
}

using test::PtyRig;

// The mean of a bare one-byte round trip through a pseudo-terminal, in µs: a
// byte written on the terminal's side, echoed by a thread blocked on the
// other, read back; 0 when no pseudo-terminal can be had.
double barePtyRoundTripUs()
{
    static const double measured = [] {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return 0.0;
        const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0) {
            ::close(master);
            return 0.0;
        }
        termios raw{};
        tcgetattr(terminal, &raw);
        cfmakeraw(&raw);
        tcsetattr(terminal, TCSANOW, &raw);
        std::atomic<bool> stop{false};
        std::thread echo([&] {
            std::uint8_t byte = 0;
            while (!stop) {
                pollfd ready{master, POLLIN, 0};
                if (poll(&ready, 1, 100) == 1 && ::read(master, &byte, 1) == 1)
                    (void)!::write(master, &byte, 1);
            }
        });
        constexpr int rounds = 2000;
        std::uint8_t byte = 0x55;
        const auto start = Clock::now();
        int done = 0;
        for (; done < rounds; ++done) {
            pollfd ready{terminal, POLLIN, 0};
            if (::write(terminal, &byte, 1) != 1 || poll(&ready, 1, 1000) != 1 || ::read(terminal, &byte, 1) != 1)
                break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        echo.join();
        ::close(terminal);
        ::close(master);
        return done == rounds ? seconds / rounds * 1e6 : 0.0;
    }();
    return measured;
}

void ptyFloor(benchmark::State& state)
{
    double floor = 0;
    for (auto _ : state)
        floor = barePtyRoundTripUs();
    if (floor == 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    state.counters["floor_us"] = floor;
}

// Measures readBlock16 through `port`, whose device reaches the bus that
// `rig` serves; the rig runs while the port is open.
void measureThroughPort(benchmark::State& state, sim::SimBus& bus, PtyRig& rig, SerialPort& port, Link& link,
                        std::uint32_t baud, std::size_t count, ProtocolMode mode)
{
    if (!port.openPort(baud, '1')) {
        // Nine-bit mode ends here: the termios driver finds that the
        // pseudo-terminal dropped the parity setting and refuses to open.
        state.SkipWithError(("not measured: " + port.lastError()).c_str());
        return;
    }
    // The server is stopped whenever its bus is read or changed here.
    rig.stop();
    bus.clearWire();  // the echo probe of the opening
    rig.start();
    std::vector<std::uint8_t> destination(count);
    const bool firstOk = readBlock16(link, station, readAddress, destination, Attempts::Single) == LinkError::None;
    rig.stop();
    if (!firstOk) {
        state.SkipWithError("the first transaction failed");
        return;
    }
    const WireCount wire = countWire(bus);
    bus.recording = false;
    bus.clearWire();
    rig.start();
    timeReads(state, link, count, limitSeconds(wire, bus, baud, mode), wire);
    port.closePort('1');
}

void overPty(benchmark::State& state, ProtocolMode mode, std::uint32_t baud, std::size_t count)
{
    sim::SimBus bus;
    populate(bus, baud, mode);
    PtyRig rig(bus);
    if (!rig.open()) {
        state.SkipWithError(("cannot create the pseudo-terminal: " + rig.server().errorText()).c_str());
        return;
    }
    SerialSettings settings;
    settings.protocolMode = mode;
    settings.replyTimeoutMs = replyTimeoutMs;
    settings.ports[0].devicePath = rig.server().path();
    SessionIdentity session;
    bench::QuietHost host;
    SerialPort port(settings, posixDeviceFactory());
    Link link(port, settings, session, host);
    rig.start();
    measureThroughPort(state, bus, rig, port, link, baud, count, mode);
    if (state.counters.count("extra_us")) {
        state.counters["floor_us"] = barePtyRoundTripUs();
        state.counters["over_floor_us"] = state.counters["extra_us"] - barePtyRoundTripUs();
    }
}

// ser2net serves the pseudo-terminal at the measured rate (a raw TCP port
// keeps the server's own settings; RFC 2217 sets the same rate again).
void overSer2net(benchmark::State& state, test::Ser2net::Mode serverMode, std::uint32_t baud, std::size_t count)
{
    if (test::Ser2net::program().empty()) {
        state.SkipWithError(test::Ser2net::missingText);
        return;
    }
    sim::SimBus bus;
    populate(bus, baud, ProtocolMode::Soh);
    PtyRig rig(bus);
    if (!rig.open()) {
        state.SkipWithError(("cannot create the pseudo-terminal: " + rig.server().errorText()).c_str());
        return;
    }
    rig.start();
    const test::TempDir folder;
    test::Ser2net server(rig.server().path(), serverMode, folder.path(), 0, baud);
    if (std::string why; !server.start(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    SerialSettings settings;
    settings.replyTimeoutMs = replyTimeoutMs;
    settings.ports[0].devicePath = server.address();
    SessionIdentity session;
    bench::QuietHost host;
    SerialPort port(settings, hostDeviceFactory());
    Link link(port, settings, session, host);
    measureThroughPort(state, bus, rig, port, link, baud, count, ProtocolMode::Soh);
}

// Seconds per readBlock16 of 2 bytes at 57600 baud in process, with or
// without the wire's timing: the shortest transaction of this benchmark, and
// a transaction with nothing but the host's own work in it.
double secondsPerTransaction(bool timing, int rounds)
{
    InProcessLine line(57600, ProtocolMode::Soh, timing);
    line.bus.recording = false;
    if (!line.opened)
        return 0;
    std::vector<std::uint8_t> destination(2);
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        readBlock16(line.link, station, readAddress, destination, Attempts::Single);
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

// What the link adds to a transaction for the line health: the counts and
// the two clock readings of the answer time.
double secondsPerRecording(int rounds)
{
    LineHealth health;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        health.requestSent(station);
        const auto sent = Clock::now();
        const auto time = std::chrono::duration_cast<StationHealth::Duration>(Clock::now() - sent);
        health.answered(station, time, false);
    }
    benchmark::DoNotOptimize(health.revision());
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

void healthShare(benchmark::State& state)
{
    double timed = 0, bare = 0, recording = 0;
    for (auto _ : state) {
        timed += secondsPerTransaction(true, 200);
        bare += secondsPerTransaction(false, 20000);
        recording += secondsPerRecording(20000);
    }
    if (timed == 0) {
        state.SkipWithError("cannot open the simulated line");
        return;
    }
    state.counters["record_ns"] = recording / static_cast<double>(state.iterations()) * 1e9;
    state.counters["share"] = recording / timed;
    state.counters["share_of_bare"] = recording / bare;
}

// Rough transaction time, to choose an iteration count that keeps each case
// near half a second.
std::int64_t iterationsFor(ProtocolMode mode, std::uint32_t baud, std::size_t count)
{
    const bool nineBit = mode == ProtocolMode::NineBit;
    const double bytes = 7.0 + static_cast<double>(count) + (nineBit ? 1.0 : 2.0);
    const double seconds = bytes * (nineBit ? 11.0 : 10.0) / baud + (nineBit ? pauseAfterAddressSeconds : 0.0);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(0.5 / seconds), 10, 400);
}

std::string transportName(Transport transport)
{
    switch (transport) {
    case Transport::InProcess: return "sim";
    case Transport::Pty: return "pty";
    case Transport::Ser2netRaw: return "ser2net-tcp";
    case Transport::Ser2netRfc2217: return "ser2net-rfc2217";
    }
    return "?";
}

void run(benchmark::State& state, Transport transport, ProtocolMode mode, std::uint32_t baud, std::size_t count)
{
    switch (transport) {
    case Transport::InProcess: inProcess(state, mode, baud, count); break;
    case Transport::Pty: overPty(state, mode, baud, count); break;
    case Transport::Ser2netRaw: overSer2net(state, test::Ser2net::Mode::RawTcp, baud, count); break;
    case Transport::Ser2netRfc2217: overSer2net(state, test::Ser2net::Mode::Rfc2217, baud, count); break;
    }
}

void registerAll()
{
    benchmark::RegisterBenchmark("pty_floor", ptyFloor)->Iterations(1);
    for (Transport transport : {Transport::InProcess, Transport::Pty, Transport::Ser2netRaw, Transport::Ser2netRfc2217})
        for (ProtocolMode mode : {ProtocolMode::Soh, ProtocolMode::NineBit}) {
            const bool nineBit = mode == ProtocolMode::NineBit;
            const std::string name = "readBlock16/" + transportName(transport) + "/" + (nineBit ? "ninebit" : "soh");
            // A network port refuses nine-bit mode, as the link tests show.
            if (nineBit && transport != Transport::InProcess && transport != Transport::Pty)
                continue;
            // A pseudo-terminal carries no parity: one line shows nine-bit
            // mode skipped there, with the driver's reason.
            if (nineBit && transport == Transport::Pty) {
                benchmark::RegisterBenchmark(name.c_str(), [](benchmark::State& state) {
                    overPty(state, ProtocolMode::NineBit, 19200, 2);
                })->Iterations(1);
                continue;
            }
            for (std::uint32_t baud : {19200u, 57600u})
                for (std::size_t count : {2u, 16u, 64u})
                    benchmark::RegisterBenchmark(
                        (name + "/" + std::to_string(baud) + "/" + std::to_string(count)).c_str(),
                        [transport, mode, baud, count](benchmark::State& state) {
                            run(state, transport, mode, baud, count);
                        })
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(iterationsFor(mode, baud, count));
        }
    benchmark::RegisterBenchmark("health/share", healthShare)->Unit(benchmark::kMillisecond)->Iterations(3);
}

}  // namespace

int main(int argc, char** argv)
{
    kvx::useFineTimerSlack();
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
