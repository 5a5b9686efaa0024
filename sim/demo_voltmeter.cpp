/*
 * Computes the blocks at read time, with no timer: each controller gets a read hook that compares
 * the requested range with its blocks and, on an overlap, pokes values for the clock's current
 * time. The values depend on that time alone, so nothing is kept between reads. A hit rewrites all
 * the blocks together, not just the one being read.
 */
#include "sim/demo_voltmeter.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace kvx::sim {

namespace {

constexpr std::uint32_t blockA = 0x0024;   // 21 bytes
constexpr std::uint32_t blockB = 0x0051;   // 3 bytes
constexpr std::uint32_t outputs = 0x003A;  // 1 byte
constexpr std::uint32_t ports = 0xA000;    // 3 bytes (TOV)

bool touches(std::uint32_t from, std::size_t count, std::uint32_t address, std::size_t length)
{
    // Both ranges are half-open: blockA ends before 0x0039, so a one-byte read at 0x0038 touches
    // it and one at 0x0039 does not.
    return from < address + length && address < from + count;
}

std::uint8_t lowByte(long value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// The values at time t: eight analog inputs as sines of different periods,
// output bytes as ramps, digital bits stepping once a second.
void writeBlocks(SimController& c, double t, bool parallel)
{
    std::array<std::uint8_t, 21> a{};
    for (int i = 0; i < 8; ++i) {
        const double amplitude = 32736.0 * (0.3 + 0.08 * i);
        // Amplitudes stay below 0.87 of 32736, so the value fits a signed 16-bit word, stored low
        // byte first; input 0 at t = 0.75 gives 9821, bytes 0x5D and 0x26.
        const long raw = std::lround(amplitude * std::sin(2 * M_PI * t / (3.0 + i)));
        a[static_cast<std::size_t>(2 * i)] = lowByte(raw);
        a[static_cast<std::size_t>(2 * i + 1)] = lowByte(raw >> 8);
    }
    a[16] = lowByte(std::lround(t * 7));
    for (int i = 17; i <= 20; ++i)
        a[static_cast<std::size_t>(i)] = lowByte(std::lround(127.5 + 127.5 * std::sin(2 * M_PI * t / (4.0 + i - 17))));
    c.poke(blockA, a);

    const auto step = static_cast<long>(t);
    const long word = std::lround(16000 * std::sin(2 * M_PI * t / 9));
    const std::array<std::uint8_t, 3> b{lowByte(0x35 ^ (step * 0x1B)), lowByte(word), lowByte(word >> 8)};
    c.poke(blockB, b);
    const std::array<std::uint8_t, 1> out{lowByte((step % 2 ? 0x02 : 0x00) | (step % 3 ? 0x10 : 0x00))};
    c.poke(outputs, out);
    if (parallel) {
        const std::array<std::uint8_t, 3> p{lowByte(0xF0 ^ step), lowByte(0x5A), lowByte(1 << (step % 8))};
        c.poke(ports, p);
    }
}

void addVoltmeterHook(SimController& c, bool parallel, const DemoClock& clock)
{
    // Fetched before setReadHook replaces it, or the earlier hook would be lost.
    auto previous = c.readHookForChaining();
    c.setReadHook([previous, parallel, clock](SimController& self, std::uint32_t from, std::size_t count) {
        if (previous)
            previous(self, from, count);
        if (touches(from, count, blockA, 21) || touches(from, count, blockB, 3) || touches(from, count, outputs, 1) ||
            (parallel && touches(from, count, ports, 3)))
            writeBlocks(self, clock(), parallel);
    });
    // Fills the blocks at once, so they hold values before the first read.
    writeBlocks(c, clock(), parallel);
}

}  // namespace

void populateVoltmeterBlocks(SimBus& bus, const DemoClock& clock)
{
    if (SimController* tov = bus.find('A'))
        addVoltmeterHook(*tov, true, clock);
    for (char station : {'B', 'E'})
        if (SimController* c = bus.find(station))
            addVoltmeterHook(*c, false, clock);
}

}  // namespace kvx::sim
