// The benchmarks' stand-in for the main window: a simulated bus, the
// settings, session, port and link over it, a quiet host and a registry, at
// access level 3. The bus is empty; the benchmark puts its controllers on it.
#pragma once

#include "bench/quiet_host.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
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

    sim::SimBus bus;
    HostSettings hostSettings;
    ControllerSession controllerSession;
    QuietHost quietHost;
    SerialPort serialPort{hostSettings.serial, sim::simOrPosixFactory(bus)};
    Link serialLink{serialPort, hostSettings.serial, controllerSession.identity, quietHost};
    WindowRegistry windows;
};

}  // namespace kvx::bench
