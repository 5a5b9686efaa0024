// The main window's services for every test of a screen or its logic: a
// simulated bus, the settings, session, port and link over it, a scripted host
// and a registry, with counters of what the screen asked the main window to
// do. The tests' one stand-in for the main window.
#pragma once

#include <cstdint>
#include <vector>

#include "link/link.h"
#include "link/protocol_mode.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/frame_clock.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"

namespace kvx::test {

// The tests' frame clock: each request is shown at once, as if a frame came
// after every tick; with `held` set, requests wait for the test's showFrame().
class TestFrames final : public FrameClock {
public:
    bool held = false;

protected:
    void frameWanted() override
    {
        if (!held)
            showFrame();
    }
};

class SimShell : public ShellServices {
public:
    HostSettings& settings() override { return hostSettings; }
    ControllerSession& session() override { return controllerSession; }
    SerialPort& port() override { return serialPort; }
    Link& link() override { return serialLink; }
    Host& host() override { return scriptedHost; }
    WindowRegistry& registry() override { return windows; }
    FrameClock& frames() override { return testFrames; }
    void refreshTitle() override { ++titleRefreshes; }
    void rebuildMenu() override { ++menuRebuilds; }
    void screensChanged() override { ++screenChanges; }
    int accessLevel() const override { return level; }
    void setAccessLevel(int value) override { level = value; }
    bool offline() const override { return offlineFlag; }
    void setOffline(bool offline) override { offlineFlag = offline; }
    void forwardToMain(int command) override { forwarded.push_back(command); }

    // Opens COM1 on the simulated line at `baud` in `mode`.
    bool openSimLine(std::uint32_t baud = 19200, ProtocolMode mode = ProtocolMode::Soh)
    {
        hostSettings.serial.ports[0].devicePath = "sim";
        hostSettings.serial.baud = baud;
        hostSettings.serial.protocolMode = mode;
        return serialPort.openPort(baud, hostSettings.serial.port);
    }

    sim::SimBus bus;
    HostSettings hostSettings;
    ControllerSession controllerSession;
    ScriptedHost scriptedHost;
    SerialPort serialPort{hostSettings.serial, sim::simOrHostFactory(bus)};
    Link serialLink{serialPort, hostSettings.serial, controllerSession.identity, scriptedHost};
    TestFrames testFrames;
    WindowRegistry windows;
    int titleRefreshes = 0;
    int menuRebuilds = 0;
    int screenChanges = 0;
    int level = 0;
    bool offlineFlag = false;
    std::vector<int> forwarded;  // commands handed to the main window
};

}  // namespace kvx::test
