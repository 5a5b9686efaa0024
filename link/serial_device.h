// The platform layer under the serial port: one device, opened exclusively,
// driven byte by byte. PosixSerialDevice drives a termios tty,
// NetworkSerialDevice a device server on the network; the simulated line of
// sim/ plugs in alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace kvx {

enum class Parity { None, Mark, Space };

struct LineSettings {
    std::uint32_t baud = 19200;
    Parity parity = Parity::None;
    bool checkParity = false;
};

enum class ReadStatus { Byte, Timeout, Gone };

// What an open device can tell about its path to the line, beyond its settings.
struct DeviceFacts {
    std::optional<unsigned> latencyTimerMs;               // a USB adapter's latency timer
    std::optional<std::chrono::microseconds> roundTrip;  // a network port's round trip time
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the device for exclusive use (8 data bits, 1 stop bit, raw).
    virtual bool open(const std::string& path) = 0;
    virtual void close() = 0;
    // Applies baud rate and parity once queued output has left with the old
    // settings; fails when the device refuses or silently drops a setting.
    virtual bool applyLine(const LineSettings& line) = 0;
    // Lets the kernel drive the transceiver's direction (RS-485 mode); false
    // when the port does not support it.
    virtual bool enableKernelRs485() = 0;
    // Writes every byte and returns once the last stop bit has left the
    // transmitter; false when not all bytes could be written.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Writes as write does, then keeps the line quiet until `pause` has passed
    // since the last stop bit left: one wait where the device knows when that was.
    virtual bool writeThenPause(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause)
    {
        if (!write(bytes))
            return false;
        std::this_thread::sleep_for(pause);
        return true;
    }
    virtual ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds timeout) = 0;
    // Bytes received and not read yet, as far as the device can tell without
    // waiting (0 when it cannot tell).
    virtual std::size_t bytesWaiting() const { return 0; }
    virtual void setRts(bool on) = 0;
    // Drops whatever has been received and not yet read.
    virtual void discardInput() = 0;
    // Why the last operation failed, in words for the user.
    virtual std::string errorText() const = 0;
    // What the user could do to make this open device answer faster (a USB
    // adapter's latency timer), or empty.
    virtual std::string latencyAdvice() const { return {}; }
    virtual DeviceFacts facts() const { return {}; }
    // True when the last open failed for a reason that may pass by itself (a
    // device server that refused the connection or did not answer): the port
    // then tries again at the next request, as with a re-plugged adapter.
    virtual bool openFailureMayPass() const { return false; }
};

// Makes the device behind a configured path ("sim", a network port or a tty path).
using DeviceFactory = std::function<std::unique_ptr<SerialDevice>(const std::string& path)>;

}  // namespace kvx
