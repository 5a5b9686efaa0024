// A termios serial device: /dev/ttyS*, /dev/ttyUSB*, /dev/serial/by-id/*, or a
// pseudo-terminal. Non-blocking, raw 8-bit, every wait bounded by poll() against
// a monotonic deadline; a device that vanishes comes back as Gone, never a hang.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "link/read_ahead.h"
#include "link/serial_device.h"
#include "link/usb_latency.h"

namespace kvx {

class PosixSerialDevice final : public SerialDevice {
public:
    // `sysfsRoot` is where the adapter's latency timer is looked up.
    explicit PosixSerialDevice(std::filesystem::path sysfsRoot = defaultSysfsRoot)
        : sysfsRoot_(std::move(sysfsRoot))
    {
    }
    ~PosixSerialDevice() override;
    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    // Exclusive: TIOCEXCL and an flock on the device, so no two programs share it.
    // Failures say why: missing device, permission (the dialout group), busy.
    // Asks the driver for low latency where it offers that (a refusal is no
    // failure) and notes a USB adapter whose latency timer is above 1 ms.
    bool open(const std::string& path) override;
    void close() override;
    // Mark and space parity use CMSPAR; the settings are read back, and a
    // device that drops them (a pseudo-terminal, some adapters) is refused.
    bool applyLine(const LineSettings& line) override;
    bool enableKernelRs485() override;
    // Returns once the last byte has left: the output queue drained, then the
    // transmitter-empty bit where the driver reports it, else the frame time.
    bool write(std::span<const std::uint8_t> bytes) override;
    // Without the transmitter's state the pause runs from the frame time, in the same wait.
    bool writeThenPause(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause) override;
    ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override;
    // Those read ahead and those the driver holds.
    std::size_t bytesWaiting() const override;
    void setRts(bool on) override;
    void discardInput() override;
    std::string errorText() const override { return error_; }
    std::string latencyAdvice() const override { return latencyAdvice_; }
    DeviceFacts facts() const override { return {latencyTimerMs_, std::nullopt}; }

    int fd() const { return fd_; }

private:
    bool fail(const std::string& what);
    bool lockExclusively();
    bool makeRaw();
    void requestLowLatency();
    void checkLatencyTimer();
    bool send(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause);
    bool waitTransmitterEmpty(std::size_t byteCount, std::chrono::steady_clock::time_point writeStart,
                              std::chrono::microseconds pause);
    bool drainOutputQueue(std::chrono::steady_clock::time_point deadline);
    bool waitShiftRegisterEmpty(std::chrono::steady_clock::time_point deadline);
    ReadStatus fillReadAhead(std::chrono::steady_clock::time_point deadline);
    std::chrono::nanoseconds byteTime() const;

    std::filesystem::path sysfsRoot_;
    int fd_ = -1;
    std::string path_;
    std::string latencyAdvice_;
    std::optional<unsigned> latencyTimerMs_;
    LineSettings line_;
    std::string error_;
    // Bytes read from the device ahead of the caller; discardInput drops them too.
    ReadAhead<256> readAhead_;
};

// Makes a PosixSerialDevice for any path.
DeviceFactory posixDeviceFactory(const std::filesystem::path& sysfsRoot = defaultSysfsRoot);

}  // namespace kvx
