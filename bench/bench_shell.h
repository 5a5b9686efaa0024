// The benchmarks' stand-in for the main window: a simulated bus, the settings,
// session, port and link over it, a quiet host and a registry, at access level 3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/quiet_host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"

namespace kvx::bench {

class BenchShell final : public ShellServices {
public:
    HostSettings& settings() override { return hostSettings; }
    ControllerSession& session() override { return controllerSession; }
    SerialPort& port() override { return serialPort; }
    Link& link() override { return serialLink; }
    Host& host() override { return quietHost; }
    WindowRegistry& registry() override { return windows; }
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
    HostSettings hostSettings;
    ControllerSession controllerSession;
    QuietHost quietHost;
    SerialPort serialPort{hostSettings.serial, sim::simOrHostFactory(bus)};
    Link serialLink{serialPort, hostSettings.serial, controllerSession.identity, quietHost};
    WindowRegistry windows;
};

#ifdef KVX_DEMO_DIR
// The demo line with SEK B at `baud` and the line's timing model on, its setup
// read and the port open; null (and why) on failure.
inline std::unique_ptr<BenchShell> makeShell(std::uint32_t baud, std::string& error)
{
    auto shell = std::make_unique<BenchShell>();
    sim::populateDemoBus(shell->bus);
    if (sim::SimController* sek = shell->bus.find('B'))
        sek->setBaud(baud);
    shell->bus.timingModel = true;
    if (!shell->openSimLine(baud, 50, error))
        return nullptr;
    if (!readSetupFile(shell->controllerSession, 2 << 8 | 'B', std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini",
                       SetupForm::Plain, shell->quietHost)) {
        error = "cannot read the demo setup";
        return nullptr;
    }
    shell->controllerSession.identity = {'B', 'B', 2, 2044, 205, true};
    return shell;
}
#endif

}  // namespace kvx::bench
