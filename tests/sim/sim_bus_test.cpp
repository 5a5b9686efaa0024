// The simulated line itself: what a controller ignores, and the timing model.
#include <gtest/gtest.h>

#include "sim/sim_bus.h"

namespace kvx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

Bytes sohRead(char station, std::uint16_t address, std::uint8_t count)
{
    Bytes frame{0x01, static_cast<std::uint8_t>(station), '4', static_cast<std::uint8_t>(address),
                static_cast<std::uint8_t>(address >> 8), count};
    std::uint8_t check = 0;
    for (auto b : frame)
        check ^= b;
    frame.push_back(check);
    return frame;
}

TEST(SimBusTest, ControllerIgnoresBadChecksOtherStationsAndUnknownCommands)
{
    sim::SimBus bus;
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    const auto now = sim::Clock::now();

    Bytes bad = sohRead('A', 0x7F00, 4);
    bad.back() ^= 0xFF;
    bus.hostSends(bad, now);
    bus.hostSends(sohRead('B', 0x7F00, 4), now);
    bus.hostSends(Bytes{0x01, 'A', 'R', 0, 0, 1, 0, 4, 0}, now);  // wide read: older firmware knows no 'R'
    EXPECT_FALSE(bus.nextArrival());
    EXPECT_EQ(controller.requestsAnswered, 0u);

    bus.hostSends(sohRead('A', 0x7F00, 4), now);
    EXPECT_TRUE(bus.nextArrival());
    EXPECT_EQ(controller.requestsAnswered, 1u);
}

TEST(SimBusTest, TimingModelChargesEveryByteItsBitTime)
{
    sim::SimBus bus;
    bus.timingModel = true;
    bus.turnaround = 500us;
    bus.add('A', 10000, ProtocolMode::Soh, sim::Generation::Older);
    bus.setHostLine({10000, Parity::None, false});
    const auto start = sim::Clock::now();
    // 7 request bytes at 1 ms each (10 bits at 10000 baud).
    const auto sent = bus.hostSends(sohRead('A', 0x7F00, 2), start);
    EXPECT_EQ(sent - start, 7ms);
    // Answer: 0x01, 2 data bytes and the check byte, after the turnaround.
    EXPECT_EQ(*bus.nextArrival() - start, 7ms + 500us + 1ms);
    EXPECT_FALSE(bus.takeForHost(start + 8ms));
    int arrived = 0;
    while (bus.takeForHost(start + 7ms + 500us + 4ms))
        ++arrived;
    EXPECT_EQ(arrived, 4);

    bus.setHostLine({10000, Parity::Space, true});
    EXPECT_EQ(bus.byteTime(), 1100us) << "a parity bit makes 11 bits";
}

}  // namespace
}  // namespace kvx::test
