/*
 * Passes the serial device calls of a host on to a simulated bus in the same process. The bus's
 * timing model decides whether they wait: with it on, writes sleep until the bytes have left and
 * reads until a byte arrives; with it off, the bus is asked about the latest possible time and
 * nothing sleeps. An unplugged bus makes line changes, writes and reads fail with an error text.
 */
#include "sim/sim_serial_device.h"

#include <thread>

#include "link/device_factory.h"

namespace kvx::sim {

bool SimSerialDevice::open(const std::string& path)
{
    if (!bus_.claim()) {
        error_ = "The serial device " + path + " is in use by another program.";
        return false;
    }
    open_ = true;
    error_.clear();
    return true;
}

void SimSerialDevice::close()
{
    // Only a claim this device holds is released, so closing twice, or destroying a device that
    // failed to open, does not free another's claim.
    if (open_)
        bus_.release();
    open_ = false;
}

bool SimSerialDevice::applyLine(const LineSettings& line)
{
    if (bus_.unplugged) {
        error_ = "The simulated line was disconnected.";
        return false;
    }
    if (bus_.parityStuck && line.parity != bus_.hostLine().parity) {
        error_ = "The simulated line did not take the parity.";
        return false;
    }
    bus_.setHostLine(line);
    return true;
}

bool SimSerialDevice::write(std::span<const std::uint8_t> bytes)
{
    return send(bytes, {});
}

bool SimSerialDevice::writeThenPause(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause)
{
    return send(bytes, pause);
}

// The line knows when the last stop bit leaves: one wait to then and the pause after it.
bool SimSerialDevice::send(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause)
{
    if (bus_.unplugged) {
        error_ = "The simulated line was disconnected.";
        return false;
    }
    const auto sent = bus_.hostSends(bytes, Clock::now());
    if (bus_.timingModel)
        std::this_thread::sleep_until(sent + pause);
    return true;
}

std::size_t SimSerialDevice::bytesWaiting() const
{
    return bus_.arrivedForHost(bus_.timingModel ? Clock::now() : Clock::time_point::max());
}

ReadStatus SimSerialDevice::readByte(std::uint8_t& byte, std::chrono::milliseconds timeout)
{
    if (bus_.unplugged) {
        error_ = "The simulated line was disconnected.";
        return ReadStatus::Gone;
    }
    if (!bus_.timingModel) {
        // Without the timing model a silent line times out at once.
        const auto taken = bus_.takeForHost(Clock::time_point::max());
        if (!taken)
            return ReadStatus::Timeout;
        byte = *taken;
        return ReadStatus::Byte;
    }
    const auto deadline = Clock::now() + timeout;
    const auto next = bus_.nextArrival();
    // A byte due after the deadline is not taken, so it stays on the bus for a later read.
    if (!next || *next > deadline) {
        std::this_thread::sleep_until(deadline);
        return ReadStatus::Timeout;
    }
    std::this_thread::sleep_until(*next);
    byte = *bus_.takeForHost(*next);
    return ReadStatus::Byte;
}

DeviceFactory simOrHostFactory(SimBus& bus)
{
    // The bus is captured by reference and must outlive both the factory and the devices it makes.
    // The host factory is made once and kept inside the lambda.
    return [&bus, host = hostDeviceFactory()](const std::string& path) -> std::unique_ptr<SerialDevice> {
        if (path == "sim")
            return std::make_unique<SimSerialDevice>(bus);
        return host(path);
    };
}

}  // namespace kvx::sim
