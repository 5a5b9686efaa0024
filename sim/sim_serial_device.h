// The in-process line to a simulated bus, as a serial device. It carries the
// ninth bit, so nine-bit mode runs for real; with the bus's timing model on,
// writes and reads take the time the wire would.
#pragma once

#include "link/serial_device.h"
#include "sim/sim_bus.h"

namespace kvx::sim {

class SimSerialDevice final : public SerialDevice {
public:
    explicit SimSerialDevice(SimBus& bus) : bus_(bus) {}
    ~SimSerialDevice() override { close(); }

    bool open(const std::string& path) override;
    void close() override;
    bool applyLine(const LineSettings& line) override;
    bool enableKernelRs485() override { return true; }
    bool write(std::span<const std::uint8_t> bytes) override;
    bool writeThenPause(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause) override;
    ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override;
    std::size_t bytesWaiting() const override;
    void setRts(bool on) override { bus_.hostRts(on); }
    void discardInput() override { bus_.discardHostInput(); }
    std::string errorText() const override { return error_; }

private:
    bool send(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause);

    SimBus& bus_;
    bool open_ = false;
    std::string error_;
};

// A device factory that gives the simulated line for the path "sim" and the
// host's device (a network port or a termios tty) for every other path.
DeviceFactory simOrHostFactory(SimBus& bus);

}  // namespace kvx::sim
