#include "sim/demo_status.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kvx::sim {

namespace {

// The demo's status bits walk through the bits its setup file names: every two
// seconds the next bit shows a warning, then a fault on the next pass; the
// first bit warns and faults at once now and then (the fault must win).
struct StatusPattern {
    std::uint32_t address;
    bool wide;  // 8 bytes, big-endian, warning word first
    std::vector<int> bits;
};

std::pair<std::uint32_t, std::uint32_t> wordsAt(const std::vector<int>& bits, double seconds)
{
    if (bits.empty() || seconds < 0)
        return {0, 0};
    const auto step = static_cast<std::uint64_t>(seconds / 2);
    const std::size_t count = bits.size();
    const std::uint32_t mask = std::uint32_t{1} << bits[step % count];
    std::uint32_t fault = 0;
    std::uint32_t warning = 0;
    if ((step / count) % 2 == 0)
        warning = mask;
    else
        fault = mask;
    if (step % 7 == 6) {
        const std::uint32_t first = std::uint32_t{1} << bits.front();
        fault |= first;
        warning |= first;
    }
    return {fault, warning};
}

void addStatusBlock(SimController& controller, StatusPattern pattern, const DemoClock& clock)
{
    auto previous = controller.readHookForChaining();
    controller.setReadHook([previous, pattern = std::move(pattern), clock](SimController& self, std::uint32_t from,
                                                                           std::size_t count) {
        if (previous)
            previous(self, from, count);
        const std::uint32_t length = pattern.wide ? 8 : 4;
        if (from >= pattern.address + length || from + count <= pattern.address)
            return;
        const double t = clock();
        const auto [fault, warning] = wordsAt(pattern.bits, t);
        std::vector<std::uint8_t> block;
        if (pattern.wide) {
            for (std::uint32_t word : {warning, fault})
                for (int shift = 24; shift >= 0; shift -= 8)
                    block.push_back(static_cast<std::uint8_t>(word >> shift));
        } else {
            for (std::uint32_t word : {fault, warning}) {
                block.push_back(static_cast<std::uint8_t>(word));
                block.push_back(static_cast<std::uint8_t>(word >> 8));
            }
        }
        self.poke(pattern.address, block);
    });
}

}  // namespace

void populateStatusBlocks(SimBus& bus, const DemoClock& clock)
{
    // The bits each station's setup file in demo/ names.
    const std::vector<std::pair<char, StatusPattern>> stations = {
        {'A', {0x0054, false, {0, 1, 2, 3}}},
        {'B', {0x0054, false, {0, 1, 2, 3}}},
        {'C', {0x10F000, true, {0, 5, 12, 17, 24, 31}}},
        {'D', {0x108000, true, {0, 8, 20, 31}}},
        {'E', {0x0054, false, {0, 1}}},
        {'H', {0x0054, false, {0, 1, 2}}},
    };
    for (const auto& [station, pattern] : stations)
        if (SimController* controller = bus.find(station))
            addStatusBlock(*controller, pattern, clock);
}

}  // namespace kvx::sim
