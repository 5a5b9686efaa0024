// What the Line window shows, without a window: a row of figures for every
// station the program has sent requests to, and the facts of the port the
// line runs through (device, baud rate, framing, a USB adapter's latency
// timer, a network port's round trip).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "link/line_health.h"

namespace kvx {

class SerialPort;
struct SerialSettings;

inline constexpr std::array<std::string_view, 11> lineColumns{
    "Station", "Requests", "Answers", "Retries", "Time-outs", "Check errors", "NAKs",
    "Last ms", "Min ms",   "Mean ms", "Max ms",
};

struct LineRow {
    char station = '0';
    std::array<std::string, lineColumns.size()> cells;
};

// One row per station with a request, in station order.
std::vector<LineRow> lineRows(const LineHealth& health);

// An answer time in milliseconds with one decimal ("3.6"); "-" for none.
std::string answerTimeText(const std::optional<StationHealth::Duration>& time);

struct PortFact {
    std::string name;
    std::string value;
};

// "Device", "Baud", "Framing", "Reply timeout", then "Latency timer" for a
// USB adapter or "Network round trip" for a network port, when known.
std::vector<PortFact> portFacts(const SerialPort& port, const SerialSettings& settings);

}  // namespace kvx
