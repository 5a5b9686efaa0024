// Framing and transactions: one request, one answer of a known length, an XOR
// check byte, retries; and the one message box that shows a link error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/line_health.h"
#include "link/link_error.h"
#include "link/protocol_mode.h"

namespace kvx {

class Host;
class SerialPort;
class WireTrace;
struct SerialSettings;
struct SessionIdentity;

// The answer of an acknowledged command that took it.
inline constexpr std::uint8_t acknowledgement = 0x06;

struct RequestBuffer {
    std::array<std::uint8_t, 256> bytes{};
    std::uint8_t length = 0;  // includes the check byte, which transact fills
};

struct AnswerBuffer {
    // A read of 255 bytes answers 256: its data and the check byte.
    std::array<std::uint8_t, 256> bytes{};
    std::size_t count = 0;
};

// The link to the controllers: the port, the settings it runs with, the
// session whose station and type the commands address, and the user interface
// that link errors are shown on.
class Link {
public:
    Link(SerialPort& port, SerialSettings& settings, SessionIdentity& session, Host& host);
    // A link that addresses another session over `sibling`'s port, settings
    // and host, reporting to its wire trace and counting in its line health,
    // so that a run beside the program's session shows in both.
    Link(Link& sibling, SessionIdentity& session);
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends the request in `request` (bytes 0..length-2; the check byte is
    // added here) and collects an answer of `answerLength` bytes (at most 256)
    // into `answer`, making up to `attempts` attempts. Whatever waited in the
    // input before a request is dropped, so that a late or repeated answer is
    // never taken for this one.
    LinkError transact(std::size_t answerLength, int attempts);

    RequestBuffer request;
    AnswerBuffer answer;
    // Attempts that ended in an error, for the block tools' error count.
    std::uint32_t failedAttempts = 0;

    // Every transaction's outcome, by station.
    LineHealth& health() { return health_; }
    const LineHealth& health() const { return health_; }

    ProtocolMode mode() const;
    SerialPort& port() { return port_; }
    SerialSettings& settings() { return settings_; }
    SessionIdentity& session() { return session_; }
    Host& host() { return host_; }

    // Where every frame sent and every answer byte received is reported;
    // nullptr (the default) traces nothing. The trace must outlive its use here.
    void setWireTrace(WireTrace* trace) { wireTrace_ = trace; }

private:
    std::span<const std::uint8_t> buildFrame();
    bool sendFrame(std::span<const std::uint8_t> frame);
    LinkError receive(std::size_t answerLength);
    LinkError collectAnswer(std::size_t answerLength);
    LinkError attempt(std::span<const std::uint8_t> frame, std::size_t answerLength, char station);
    char requestStation() const;
    LinkError sendFailure();

    SerialPort& port_;
    SerialSettings& settings_;
    SessionIdentity& session_;
    Host& host_;
    std::array<std::uint8_t, 256> frame_{};
    WireTrace* wireTrace_ = nullptr;
    LineHealth ownHealth_;
    LineHealth& health_;
    // The answer's bytes as they came off the line, for the wire trace: at
    // most a start byte and every data byte doubled.
    std::array<std::uint8_t, 2 * 256> received_{};
    std::size_t receivedCount_ = 0;
};

// Shows "KVX B: TIMEOUT"-style texts in a task-modal error box captioned
// "KVX COMMUNICATIONS", and returns when the user has closed it.
void showLinkError(Host& host, char stationId, LinkError code);

}  // namespace kvx
