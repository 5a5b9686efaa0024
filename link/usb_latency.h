// USB serial adapters hold received bytes back for their latency timer (16 ms
// by default on many), which adds that much to every answer. The timer sits in
// sysfs on the adapter's port or interface, reached from the tty's device link.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kvx {

inline constexpr const char* defaultSysfsRoot = "/sys";

struct LatencyTimer {
    std::filesystem::path file;  // the sysfs file that sets it
    unsigned milliseconds = 0;
};

// The latency timer of the adapter behind `devicePath` (a /dev/ttyUSB0 or a
// /dev/serial/by-id/ link to it) under `sysfsRoot`; nothing for a device
// without one (a built-in port, a pseudo-terminal) or a file that cannot be read.
std::optional<LatencyTimer> findLatencyTimer(const std::filesystem::path& sysfsRoot, const std::string& devicePath);

// The advice for a timer above 1 ms, with the command that lowers it; empty
// when the timer is fine.
std::string latencyAdvice(const std::string& devicePath, const LatencyTimer& timer);

}  // namespace kvx
