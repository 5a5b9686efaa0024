// The simulated line itself: what a controller ignores, and the timing model.
#include <gtest/gtest.h>

#include "sim/sim_bus.h"
#include "support/soh_frames.h"

namespace kvx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

TEST(SimBusTest, ControllerIgnoresBadChecksOtherStationsAndUnknownCommands)
{
    sim::SimBus bus;
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    const auto now = sim::Clock::now();

    Bytes bad = sohRead('A', 0x7F00, 4);
    // Inverting the last byte spoils the check, so a correctly addressed read with a known command
    // must still go unanswered.
    bad.back() ^= 0xFF;
    bus.hostSends(bad, now);
    bus.hostSends(sohRead('B', 0x7F00, 4), now);
    bus.hostSends(Bytes{0x01, 'A', 'R', 0, 0, 1, 0, 4, 0}, now);  // wide read: older firmware knows no 'R'
    EXPECT_FALSE(bus.nextArrival());
    EXPECT_EQ(controller.requestsAnswered, 0u);

    // The first read again with its check intact. An answer now shows that the earlier silence
    // came from the frames themselves, and that ignored bytes do not stop the controller from
    // finding the next request.
    bus.hostSends(sohRead('A', 0x7F00, 4), now);
    EXPECT_TRUE(bus.nextArrival());
    EXPECT_EQ(controller.requestsAnswered, 1u);
}

// The address goes out low byte first, so 0x8100 is sent as 00 81. The length has one byte, which
// limits `data` to 255 bytes. The data must be in place before sohFrame completes the request.
Bytes sohWrite(char station, std::uint16_t address, const Bytes& data)
{
    Bytes request{0x01, static_cast<std::uint8_t>(station), '7', static_cast<std::uint8_t>(address),
                  static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(data.size())};
    request.insert(request.end(), data.begin(), data.end());
    return sohFrame(request);
}

Bytes sohShort(char station, char command, std::uint8_t argument)
{
    return sohFrame({0x01, static_cast<std::uint8_t>(station), static_cast<std::uint8_t>(command), argument});
}

// What a write leaves in memory, acknowledged each time.
TEST(SimBusTest, WritesThatDoNotTakeAreAcknowledgedAllTheSame)
{
    // `written` is sent to 0x8100 and `held` is what memory must show there afterwards; the size
    // of `held` sets how many bytes are compared.
    struct Case {
        const char* what;
        sim::Faults faults;
        bool mostSignificantFirst;
        Bytes written;
        Bytes held;
    };
    sim::Faults keepOld;
    keepOld.keepOld = true;
    sim::Faults clamp;
    clamp.clampLimit = 1000;
    // D0 07 is 0x07D0, 2000, which the limit of 1000 turns into 0x03E8, held as E8 03. 30 F8 is
    // 0xF830, -2000, and becomes 0xFC18, -1000. 20 03 is 800 and passes. In the 8-byte block the
    // pair 04 05 would be 1284 as a word, yet it stays.
    const std::vector<Case> cases = {
        {"kept", keepOld, false, {0xD0, 0x07}, {0x11, 0x22}},
        {"clamped, low byte first", clamp, false, {0xD0, 0x07}, {0xE8, 0x03}},
        {"clamped below", clamp, false, {0x30, 0xF8}, {0x18, 0xFC}},  // -2000 to -1000
        {"clamped, high byte first", clamp, true, {0x07, 0xD0}, {0x03, 0xE8}},
        {"within the limit", clamp, false, {0x20, 0x03}, {0x20, 0x03}},
        {"an 8-byte block is no value", clamp, false, {2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        // A new bus for each case keeps the faults and memory of one case out of the next.
        sim::SimBus bus;
        auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        controller.poke(0x8100, Bytes{0x11, 0x22});
        controller.faults = c.faults;
        controller.mostSignificantFirst = c.mostSignificantFirst;
        bus.hostSends(sohWrite('A', 0x8100, c.written), sim::Clock::now());
        // The acknowledgement is 0x01 and then 0x06 whether or not the write took, so only the
        // look into memory tells the cases apart.
        EXPECT_EQ(bus.takeForHost(sim::Clock::now()), 0x01) << c.what;
        EXPECT_EQ(bus.takeForHost(sim::Clock::now()), 0x06) << c.what;
        EXPECT_EQ(controller.peek(0x8100, c.held.size()), c.held) << c.what;
    }
}

TEST(SimBusTest, APowerCycleLosesWhatWasWrittenSinceTheLastStore)
{
    sim::SimBus bus;
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    controller.poke(0x8100, Bytes{0x11, 0x22, 0x33});
    const auto now = sim::Clock::now();
    // Without the fault a power cycle keeps everything.
    bus.hostSends(sohWrite('A', 0x8100, {0xAA}), now);
    bus.powerCycle();
    EXPECT_EQ(controller.peek(0x8100, 1), Bytes{0xAA});

    controller.faults.forgetUnstored = true;
    bus.hostSends(sohWrite('A', 0x8101, {0xBB}), now);
    bus.hostSends(sohShort('A', '2', 0xFF), now);  // stored
    // The store kept AA BB 33. These two writes overlap and leave AA CC EE, and the power cycle
    // must bring back the stored bytes, not just undo the last write.
    bus.hostSends(sohWrite('A', 0x8101, {0xCC, 0xDD}), now);
    bus.hostSends(sohWrite('A', 0x8102, {0xEE}), now);
    bus.hostSends(sohShort('A', '1', '0'), now);  // the reset code powers it off and on
    EXPECT_EQ(controller.peek(0x8100, 3), (Bytes{0xAA, 0xBB, 0x33}));
    // The store command's argument 0xFF is not recorded here; only the reset code is.
    EXPECT_EQ(controller.codesReceived, std::vector<char>{'0'});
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
    // The turnaround ends at 7.5 ms, but the first answer byte is complete only at 8.5 ms, so
    // nothing can be taken at 8 ms.
    EXPECT_FALSE(bus.takeForHost(start + 8ms));
    int arrived = 0;
    // The four bytes arrive at 8.5, 9.5, 10.5 and 11.5 ms. The time asked for is exactly the last
    // arrival, so a byte due at that very moment counts as arrived.
    while (bus.takeForHost(start + 7ms + 500us + 4ms))
        ++arrived;
    EXPECT_EQ(arrived, 4);

    bus.setHostLine({10000, Parity::Space, true});
    EXPECT_EQ(bus.byteTime(), 1100us) << "a parity bit makes 11 bits";
}

}  // namespace
}  // namespace kvx::test
