// A serial line reached through a device server on the network: the bytes go
// over a TCP connection, raw ("tcp://HOST:PORT") or as telnet with the COM port
// option of RFC 2217 ("rfc2217://HOST:PORT"), which also sets the server's baud
// rate and framing. Non-blocking, every wait bounded by poll() against a
// monotonic deadline; a refused or lost connection comes back as an error in
// words (a read reports Gone), never a hang.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/network_address.h"
#include "link/poll_wait.h"
#include "link/read_ahead.h"
#include "link/rfc2217.h"
#include "link/serial_device.h"

struct addrinfo;

namespace kvx {

struct NetworkTiming {
    // Connecting, over every address the name has.
    std::chrono::milliseconds connect{3000};
    // How long the server's answer to a COM port command is awaited; a
    // server that never answers one (ser2net for DTR on some devices) is
    // tolerated once it has passed.
    std::chrono::milliseconds optionAnswer{250};
};

class NetworkSerialDevice final : public SerialDevice {
public:
    explicit NetworkSerialDevice(NetworkTiming timing = {}) : timing_(timing) {}
    ~NetworkSerialDevice() override;
    NetworkSerialDevice(const NetworkSerialDevice&) = delete;
    NetworkSerialDevice& operator=(const NetworkSerialDevice&) = delete;

    // Connects (TCP_NODELAY); for RFC 2217 negotiates the COM port option, and
    // fails when the server refuses it or does not answer within the connect
    // time-out. DTR is raised as on a local port.
    bool open(const std::string& path) override;
    void close() override;
    // RFC 2217: sends baud rate, 8 data bits, the parity and 1 stop bit, and
    // fails when the server answers other values. Raw TCP sends nothing: the
    // server's own settings apply. Mark and space parity are refused on both:
    // nine-bit mode needs the parity switched within every request, which a
    // device server cannot be relied on to do.
    bool applyLine(const LineSettings& line) override;
    // The device server switches the transceiver, not this computer's kernel.
    bool enableKernelRs485() override;
    // Returns once the bytes are handed to the connection (0xFF doubled for RFC 2217).
    bool write(std::span<const std::uint8_t> bytes) override;
    ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override;
    // Those read ahead and those the connection holds (for RFC 2217 its
    // escapes and option replies count too).
    std::size_t bytesWaiting() const override;
    // RTS belongs to the device server's end of the line.
    void setRts(bool) override {}
    void discardInput() override;
    std::string errorText() const override { return error_; }
    DeviceFacts facts() const override;
    bool openFailureMayPass() const override { return failureMayPass_; }

private:
    bool fail(std::string why);
    ReadStatus lose(std::string why);
    bool connectTo(const NetworkAddress& address);
    bool connectOne(const addrinfo& candidate, PollClock::time_point deadline, int& error);
    void tuneSocket();
    bool startComPort();
    bool sendRaw(std::span<const std::uint8_t> bytes, PollClock::time_point deadline);
    bool awaitAnswers(std::span<const ComPortCommand> commands, PollClock::time_point deadline);
    bool checkAnswer(ComPortCommand command, std::uint32_t wanted, const std::string& what);
    ReadStatus fillReadAhead(PollClock::time_point deadline);
    ReadStatus takeInput();
    bool rfc2217() const { return address_ && address_->protocol == NetworkProtocol::Rfc2217; }
    std::string serverName() const;

    NetworkTiming timing_;
    int fd_ = -1;
    std::optional<NetworkAddress> address_;
    Rfc2217Codec codec_;
    std::string error_;
    bool gone_ = false;
    bool failureMayPass_ = false;
    // What came off the connection, and the data bytes among it not yet read.
    std::array<std::uint8_t, 512> received_{};
    ReadAhead<512> readAhead_;
    std::vector<std::uint8_t> outgoing_;
    std::vector<std::uint8_t> replies_;
};

}  // namespace kvx
