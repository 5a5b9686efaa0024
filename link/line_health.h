// The health of the line, station by station: how many requests went out and
// how many were answered, how many attempts had to be repeated and why, and
// how long the answers took, from the end of the request to the last answer
// byte. The link records every transaction here; windows and tools read it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/link_error.h"

namespace kvx {

struct StationHealth {
    using Duration = std::chrono::microseconds;

    std::uint64_t requests = 0;     // transactions sent
    std::uint64_t answers = 0;      // transactions that got a whole, correct answer
    std::uint64_t retries = 0;      // attempts after the first of a transaction
    std::uint64_t timeouts = 0;     // attempts that ended without a complete answer
    std::uint64_t checkErrors = 0;  // attempts whose answer failed its check byte
    std::uint64_t naks = 0;         // answers to acknowledged commands that were not ACK
    std::optional<Duration> lastAnswerTime;
    Duration minAnswerTime{0};
    Duration maxAnswerTime{0};
    Duration totalAnswerTime{0};

    // The mean of the answer times, nothing before the first answer.
    std::optional<Duration> meanAnswerTime() const;
};

class LineHealth {
public:
    // The stations in their order: "0".."9", "A".."Z".
    static constexpr std::size_t stationCount = 36;
    static char stationAt(std::size_t index);

    // The figures of a station id; nothing for a character that is no station id.
    const StationHealth* station(char id) const;
    void reset();
    // Grows with every change, so that a window redraws only when something changed.
    std::uint64_t revision() const { return revision_; }

    // What the link reports of a transaction to `id` (other characters are not kept).
    void requestSent(char id);
    // `retried`: another attempt follows.
    void attemptFailed(char id, LinkError error, bool retried);
    void answered(char id, StationHealth::Duration time, bool notAcknowledged);

private:
    StationHealth* slot(char id);

    std::array<StationHealth, stationCount> stations_{};
    std::uint64_t revision_ = 0;
};

}  // namespace kvx
