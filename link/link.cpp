#include "link/link.h"

#include <chrono>

#include "link/host.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "link/session_identity.h"
#include "link/wire_trace.h"

namespace kvx {

namespace {
constexpr std::uint8_t soh = 0x01;
// Nine-bit mode: the quiet time between the address byte and the rest of the frame.
constexpr std::chrono::microseconds addressPause{1000};
}

Link::Link(SerialPort& port, SerialSettings& settings, SessionIdentity& session, Host& host)
    : port_(port), settings_(settings), session_(session), host_(host), health_(ownHealth_)
{
}

Link::Link(Link& sibling, SessionIdentity& session)
    : port_(sibling.port_), settings_(sibling.settings_), session_(session), host_(sibling.host_),
      wireTrace_(sibling.wireTrace_), health_(sibling.health_)
{
}

ProtocolMode Link::mode() const
{
    return settings_.protocolMode;
}

std::span<const std::uint8_t> Link::buildFrame()
{
    const std::size_t length = request.length;
    if (length > 1) {
        std::uint8_t check = 0;
        for (std::size_t i = 0; i + 1 < length; ++i)
            check ^= request.bytes[i];
        request.bytes[length - 1] = check;
    }
    // In SOH mode every 0x01 after the leading one is sent twice, so that a
    // single 0x01 on the line always means "a frame starts".
    const bool doubleSoh = mode() == ProtocolMode::Soh;
    std::size_t size = 0;
    frame_[size++] = request.bytes[0];
    for (std::size_t i = 1; i < length && size < frame_.size(); ++i) {
        frame_[size++] = request.bytes[i];
        if (doubleSoh && request.bytes[i] == soh && size < frame_.size())
            frame_[size++] = soh;
    }
    return {frame_.data(), size};
}

bool Link::sendFrame(std::span<const std::uint8_t> frame)
{
    if (wireTrace_)
        wireTrace_->frameSent(requestStation(), frame);
    if (mode() == ProtocolMode::Soh)
        return port_.writeBytes(frame);
    // Nine-bit mode: the station byte alone with the ninth bit set, 1 ms of
    // quiet from its last stop bit (one deadline, not a second wait after the
    // first), then the rest with it clear. Each step must succeed: a byte sent
    // with the wrong ninth bit addresses the wrong station or none.
    if (!port_.setAddressParity(true) || !port_.writeByteThenPause(frame[0], addressPause))
        return false;
    return port_.setAddressParity(false) && port_.writeBytes(frame.subspan(1));
}

// The station byte follows the leading 0x01 in SOH mode and leads the frame in nine-bit mode.
char Link::requestStation() const
{
    return static_cast<char>(request.bytes[mode() == ProtocolMode::Soh ? 1 : 0]);
}

LinkError Link::sendFailure()
{
    return port_.deviceVanished() ? LinkError::Disconnected : LinkError::Transmit;
}

LinkError Link::receive(std::size_t answerLength)
{
    receivedCount_ = 0;
    const LinkError error = collectAnswer(answerLength);
    if (wireTrace_)
        wireTrace_->answerReceived(requestStation(), std::span(received_.data(), receivedCount_), error);
    return error;
}

LinkError Link::collectAnswer(std::size_t answerLength)
{
    const bool sohMode = mode() == ProtocolMode::Soh;
    bool sohPending = false;
    bool restAwaited = false;
    while (true) {
        std::uint8_t byte = 0;
        // A device that went away in the middle of the answer is no time-out.
        if (!port_.readByte(byte))
            return port_.deviceVanished() ? LinkError::Disconnected : LinkError::Timeout;
        if (receivedCount_ < received_.size())
            received_[receivedCount_++] = byte;
        // The answer has begun and its length is known: the rest is waited
        // for once, not byte by byte (a doubled 0x01 may make it longer).
        if (!restAwaited) {
            restAwaited = true;
            const bool startByte = sohMode && byte == soh;
            port_.awaitBytes(answerLength - (startByte ? 0 : 1));
        }
        // A single 0x01 starts the controller's answer and is dropped; a
        // doubled one is one data byte 0x01.
        if (sohMode && byte == soh && !sohPending) {
            sohPending = true;
            continue;
        }
        sohPending = false;
        answer.bytes[answer.count++] = byte;
        if (answer.count == answerLength) {
            if (answerLength == 1)
                return LinkError::None;
            std::uint8_t check = 0;
            for (std::size_t i = 0; i < answerLength; ++i)
                check ^= answer.bytes[i];
            return check == 0 ? LinkError::None : LinkError::Checksum;
        }
    }
}

LinkError Link::transact(std::size_t answerLength, int attempts)
{
    // An answer longer than the buffer is refused like an empty request: nothing is sent.
    if (request.length == 0 || answerLength > answer.bytes.size())
        return LinkError::EmptyRequest;
    const auto frame = buildFrame();
    const char station = requestStation();
    health_.requestSent(station);
    LinkError error = LinkError::None;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        error = this->attempt(frame, answerLength, station);
        if (error == LinkError::None)
            return error;
        ++failedAttempts;
        health_.attemptFailed(station, error, attempt + 1 < attempts);
        port_.flushInput();
    }
    return error;
}

// One attempt: the frame out, the answer in, its time taken from the end of
// the request to the last answer byte.
LinkError Link::attempt(std::span<const std::uint8_t> frame, std::size_t answerLength, char station)
{
    using Clock = std::chrono::steady_clock;
    answer.count = 0;
    port_.discardInput();
    if (!sendFrame(frame))
        return sendFailure();
    if (answerLength == 0)
        return LinkError::None;
    const auto sent = Clock::now();
    const LinkError error = receive(answerLength);
    if (error == LinkError::None)
        health_.answered(station, std::chrono::duration_cast<StationHealth::Duration>(Clock::now() - sent),
                         answerLength == 1 && answer.bytes[0] != acknowledgement);
    return error;
}

void showLinkError(Host& host, char stationId, LinkError code)
{
    host.ask(linkErrorMessage(stationId, code), "KVX COMMUNICATIONS", Buttons::Ok, Icon::Error,
             Modality::Task);
}

}  // namespace kvx
