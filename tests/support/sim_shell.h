// The main window's services for screen tests: a simulated bus, the settings,
// session, port and link over it, a scripted host and a registry, with counters
// of what the screen asked the main window to do.
#pragma once

#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"

namespace kvx::test {

class SimShell : public ShellServices {
public:
    HostSettings& settings() override { return hostSettings; }
    ControllerSession& session() override { return controllerSession; }
    SerialPort& port() override { return serialPort; }
    Link& link() override { return serialLink; }
    Host& host() override { return scriptedHost; }
    WindowRegistry& registry() override { return windows; }
    void refreshTitle() override { ++titleRefreshes; }
    void rebuildMenu() override { ++menuRebuilds; }
    void screensChanged() override { ++screenChanges; }
    int accessLevel() const override { return level; }
    void setAccessLevel(int value) override { level = value; }
    bool offline() const override { return offlineFlag; }
    void setOffline(bool offline) override { offlineFlag = offline; }

    sim::SimBus bus;
    HostSettings hostSettings;
    ControllerSession controllerSession;
    ScriptedHost scriptedHost;
    SerialPort serialPort{hostSettings.serial, sim::simOrPosixFactory(bus)};
    Link serialLink{serialPort, hostSettings.serial, controllerSession.identity, scriptedHost};
    WindowRegistry windows;
    int titleRefreshes = 0;
    int menuRebuilds = 0;
    int screenChanges = 0;
    int level = 0;
    bool offlineFlag = false;
};

}  // namespace kvx::test
