// The benchmarks' stand-in for the main window: a simulated bus, the settings,
// session, port and link over it, a quiet host and a registry, at access level 3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "bench/quiet_host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/frame_clock.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"

namespace kvx::bench {

// What went through the serial device: requests written, answer bytes read,
// and the reads asked for (each one a wake-up when its byte is not there yet).
struct LineCounts {
    std::uint64_t writes = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t reads = 0;
};

// A device that counts what passes through the one it wraps.
class CountingDevice final : public SerialDevice {
public:
    CountingDevice(std::unique_ptr<SerialDevice> inner, LineCounts& counts) : inner_(std::move(inner)), counts_(counts) {}

    bool open(const std::string& path) override { return inner_->open(path); }
    void close() override { inner_->close(); }
    bool applyLine(const LineSettings& line) override { return inner_->applyLine(line); }
    bool enableKernelRs485() override { return inner_->enableKernelRs485(); }
    bool write(std::span<const std::uint8_t> bytes) override
    {
        ++counts_.writes;
        counts_.bytesOut += bytes.size();
        return inner_->write(bytes);
    }
    bool writeThenPause(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause) override
    {
        ++counts_.writes;
        counts_.bytesOut += bytes.size();
        return inner_->writeThenPause(bytes, pause);
    }
    std::size_t bytesWaiting() const override { return inner_->bytesWaiting(); }
    ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override
    {
        ++counts_.reads;
        const ReadStatus status = inner_->readByte(byte, timeout);
        if (status == ReadStatus::Byte)
            ++counts_.bytesIn;
        return status;
    }
    void setRts(bool on) override { inner_->setRts(on); }
    void discardInput() override { inner_->discardInput(); }
    std::string errorText() const override { return inner_->errorText(); }
    std::string latencyAdvice() const override { return inner_->latencyAdvice(); }
    DeviceFacts facts() const override { return inner_->facts(); }
    bool openFailureMayPass() const override { return inner_->openFailureMayPass(); }

private:
    std::unique_ptr<SerialDevice> inner_;
    LineCounts& counts_;
};

class BenchShell final : public ShellServices {
public:
    HostSettings& settings() override { return hostSettings; }
    ControllerSession& session() override { return controllerSession; }
    SerialPort& port() override { return serialPort; }
    Link& link() override { return serialLink; }
    Host& host() override { return quietHost; }
    WindowRegistry& registry() override { return windows; }
    FrameClock& frames() override { return *frameClock; }
    void refreshTitle() override {}
    void rebuildMenu() override {}
    void screensChanged() override {}
    int accessLevel() const override { return 3; }
    void setAccessLevel(int) override {}
    bool offline() const override { return false; }
    void setOffline(bool) override {}

    // Opens COM1 on the simulated line; false with the reason in `error`.
    bool openSimLine(std::uint32_t baud, std::uint32_t replyTimeoutMs, std::string& error)
    {
        hostSettings.serial.ports[0].devicePath = "sim";
        hostSettings.serial.replyTimeoutMs = replyTimeoutMs;
        if (serialPort.openPort(baud, '1'))
            return true;
        error = "cannot open the simulated line: " + serialPort.lastError();
        return false;
    }

    sim::SimBus bus;
    LineCounts lineCounts;
    HostSettings hostSettings;
    ControllerSession controllerSession;
    QuietHost quietHost;
    SerialPort serialPort{hostSettings.serial, [this](const std::string& path) -> std::unique_ptr<SerialDevice> {
                              return std::make_unique<CountingDevice>(sim::simOrHostFactory(bus)(path), lineCounts);
                          }};
    Link serialLink{serialPort, hostSettings.serial, controllerSession.identity, quietHost};
    // Every change shown at once, unless a benchmark sets the program's frame clock.
    FramesAtOnce framesAtOnce;
    FrameClock* frameClock = &framesAtOnce;
    WindowRegistry windows;
};

#ifdef KVX_DEMO_DIR
// A controller of the demo line and the setup file of its project.
struct DemoStation {
    char station = 'B';
    std::uint8_t typeCode = 2;
    char typeLetter = 'B';
    std::uint16_t esNumber = 2044;
    std::uint16_t version = 205;
    const char* setupFile = "SEKB2044v205.ini";
};
inline constexpr DemoStation demoSek{};
inline constexpr DemoStation demoSzz{'C', 9, 'A', 3107, 140, "SZZA3107v140.ini"};

// The demo line with `controller` at `baud` and the line's timing model on,
// its setup read and the port open; null (and why) on failure.
inline std::unique_ptr<BenchShell> makeShell(std::uint32_t baud, std::string& error,
                                             const DemoStation& controller = demoSek)
{
    auto shell = std::make_unique<BenchShell>();
    sim::populateDemoBus(shell->bus);
    if (sim::SimController* station = shell->bus.find(controller.station))
        station->setBaud(baud);
    shell->bus.timingModel = true;
    if (!shell->openSimLine(baud, 50, error))
        return nullptr;
    if (!readSetupFile(shell->controllerSession, controller.typeCode << 8 | controller.typeLetter,
                       std::filesystem::path(KVX_DEMO_DIR) / controller.setupFile, SetupForm::Plain,
                       shell->quietHost)) {
        error = "cannot read the demo setup";
        return nullptr;
    }
    shell->controllerSession.identity = {controller.station, controller.typeLetter, controller.typeCode,
                                         controller.esNumber, controller.version, true};
    return shell;
}
#endif

}  // namespace kvx::bench
