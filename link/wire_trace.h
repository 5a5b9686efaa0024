// The wire trace: every frame the link sends and every byte that comes back,
// handed to a sink as it happens. WireTraceWriter turns them into lines such as
// "2024-05-01 12:34:56.123456 B > 01 42 34 00 7F 10 1B".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "link/link_error.h"

namespace kvx {

class WireTrace {
public:
    virtual ~WireTrace() = default;
    // A frame for `station` as it goes on the line (0x01 doubling done).
    virtual void frameSent(char station, std::span<const std::uint8_t> frame) = 0;
    // The bytes received for that frame exactly as they came (start byte and
    // doubled 0x01 included), and how the answer ended.
    virtual void answerReceived(char station, std::span<const std::uint8_t> bytes, LinkError result) = 0;
};

// Writes one line per frame ('>') and per answer ('<') to a line sink; an
// answer that failed carries the error's text at the end.
class WireTraceWriter final : public WireTrace {
public:
    using LineSink = std::function<void(std::string_view line)>;
    explicit WireTraceWriter(LineSink sink) : sink_(std::move(sink)) {}

    void frameSent(char station, std::span<const std::uint8_t> frame) override;
    void answerReceived(char station, std::span<const std::uint8_t> bytes, LinkError result) override;

private:
    LineSink sink_;
};

enum class WireDirection : char { Sent = '>', Received = '<' };

// "YYYY-MM-DD hh:mm:ss.uuuuuu S > 01 42 ..." in local time.
std::string wireTraceLine(std::chrono::system_clock::time_point when, char station, WireDirection direction,
                          std::span<const std::uint8_t> bytes);

}  // namespace kvx
