// kvxsim's command line: the simulated line's timing and echo, a pulled
// adapter, and faults of single stations, so that a bad line can be rehearsed
// without hardware.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/protocol_mode.h"
#include "sim/flash_receiver.h"

namespace kvx {

namespace sim {
class SimBus;
}

enum class StationFaultKind {
    Silent, BadCheck, Truncate, Nak, SingleSoh, Stray, ListenBaud, ListenMode, KeepOld, Clamp, ForgetUnstored
};

struct StationFault {
    StationFaultKind kind;
    std::string stations;  // station letters, or "*" for every station
    std::vector<std::uint8_t> stray;
    std::uint32_t baud = 0;
    ProtocolMode mode = ProtocolMode::Soh;
    std::int32_t limit = 0;  // Clamp
};

struct KvxsimOptions {
    bool help = false;
    bool version = false;
    bool timing = false;
    bool echo = false;
    std::chrono::microseconds turnaround{0};
    std::string link;
    // Where to serve the line over raw TCP as well ("tcp://127.0.0.1:4001"), or empty.
    std::string listen;
    std::optional<std::size_t> unplugAfterAnswers;
    std::vector<StationFault> faults;
    // How the controller in its boot loader answers a program upload; nothing
    // keeps the demo's schedule, and `flashOff` takes the receiver off the line.
    std::optional<sim::FlashSchedule> flash;
    bool flashOff = false;
};

extern const char* const kvxsimUsage;

// False, with the reason in `error`, on an argument that makes no sense.
bool parseKvxsimOptions(const std::vector<std::string>& args, KvxsimOptions& options, std::string& error);

// Sets the line and the stations' faults on the bus. False, with the reason,
// when a fault names a station that is not on the line.
bool applyKvxsimOptions(const KvxsimOptions& options, sim::SimBus& bus, std::string& error);

}  // namespace kvx
