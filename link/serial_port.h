// The one serial port through which the program talks to its controllers:
// opening with the echo probe, direction control around every send, removal of
// our own echo on a two-wire line, address parity for nine-bit mode.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "link/serial_device.h"
#include "link/serial_settings.h"

namespace kvx {

class SerialPort {
public:
    static constexpr std::size_t transmitCapacity = 128;  // no write may be longer
    static constexpr std::size_t echoCapacity = 256;
    static constexpr std::uint32_t minimumReplyTimeoutMs = 60;

    // The settings are shared with the rest of the program: opening raises a
    // reply timeout below 60 ms to 60 in them.
    SerialPort(SerialSettings& settings, DeviceFactory factory);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens port '1'..'8' through its configured device; any other character
    // fails. A port already open is closed first.
    bool openPort(std::uint32_t baud, char port);
    void closePort(char port);
    // Mark parity (true) or space parity (false), with parity checking on.
    bool setAddressParity(bool mark);

    bool writeByte(std::uint8_t byte);
    bool writeBytes(std::span<const std::uint8_t> bytes);
    // Writes one byte, then keeps the line quiet until `pause` has passed
    // since it left (nine-bit mode's pause after the address byte).
    bool writeByteThenPause(std::uint8_t byte, std::chrono::microseconds pause);
    // True when a byte arrived within the reply timeout.
    bool readByte(std::uint8_t& byte);
    // The rest of an answer, `count` bytes, is on its way: sleeps until all
    // but its last byte can have arrived at the line's rate, less what has
    // arrived already, and at most one reply timeout, so that reading it
    // wakes the thread twice rather than once a byte. The next read waits for
    // its byte no longer than the reply timeout from before the sleep, so that
    // the timeouts stay what they are without it.
    void awaitBytes(std::size_t count);
    // One character on the line at the open settings: start, data, parity and stop bits.
    std::chrono::nanoseconds byteTime() const;
    // The number of bytes received before the first timeout.
    std::size_t readBytes(std::span<std::uint8_t> bytes);
    // Reads and drops bytes until one reply timeout passes without a byte.
    void flushInput();
    // Drops what has arrived and not been read, without waiting.
    void discardInput();

    // Whether a request may go out: true while open, and after a device that
    // vanished (a USB adapter pulled out, a lost connection to a device
    // server) could be opened again. A reopen that failed only after waiting
    // (a server that does not answer) is not tried again before as long again
    // has passed, so that a dead server cannot hold the program most of the time.
    bool readyForRequest();

    // '0' while closed, else the open port's character.
    char openPortChar() const { return openPort_; }
    bool isOpen() const { return openPort_ != '0'; }
    // True while the device that was open has gone away (a USB adapter
    // pulled out) and could not be opened again.
    bool deviceVanished() const { return lostPort_ != '0'; }
    bool echoOn() const { return echoOn_; }
    // Why the last open failed, or why the device was lost, in words.
    const std::string& lastError() const { return lastError_; }
    // How the open device could answer faster (a USB adapter's latency timer
    // above 1 ms, with the command that lowers it), or empty.
    const std::string& latencyAdvice() const { return latencyAdvice_; }
    const SerialSettings& settings() const { return settings_; }
    // The open device's path, empty while closed; its baud rate; what it
    // says about its way to the line.
    const std::string& devicePath() const { return devicePath_; }
    std::uint32_t baud() const { return line_.baud; }
    DeviceFacts deviceFacts() const;
    // How long a read waits for each byte: the reply timeout, plus the
    // network allowance of a network port.
    std::chrono::milliseconds replyTimeout() const;

private:
    bool configure(std::uint32_t baud, const PortMapping& mapping);
    bool send(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause = {});
    void removeEcho(std::size_t count);
    void deviceLost();
    void checkDevicePresent();
    bool openFailed(char port, std::uint32_t baud, bool mayPass, std::chrono::steady_clock::time_point started);

    SerialSettings& settings_;
    DeviceFactory factory_;
    std::unique_ptr<SerialDevice> device_;
    DirectionControl direction_ = DirectionControl::Rts;
    std::chrono::milliseconds networkAllowance_{0};
    std::string devicePath_;
    LineSettings line_;
    char openPort_ = '0';
    // Slept by awaitBytes, taken off the next read's timeout.
    std::chrono::nanoseconds slept_{};
    // The port and baud rate of a device that vanished, to reopen when it is back.
    char lostPort_ = '0';
    std::uint32_t lostBaud_ = 0;
    std::chrono::steady_clock::time_point retryNotBefore_{};
    bool echoOn_ = false;
    std::array<std::uint8_t, echoCapacity> echoBuffer_{};
    std::string lastError_;
    std::string latencyAdvice_;
};

}  // namespace kvx
