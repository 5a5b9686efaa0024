// What a main window is built on in window tests: a working directory, the
// demo line's simulated controllers, and the settings, session, scripted
// host, port and link over them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "setup/session.h"
#include "shell/main_window.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace kvx::test {

struct MainWindowWorld {
    MainWindowWorld()
    {
        sim::populateDemoBus(bus);
        settings.workingDirectory = dir.path();
    }
    // PELORIN.INI as given, and the sample project's setup file `setup` beside it.
    void writeWorkingDirectory(const std::string& configuration, const char* setup)
    {
        dir.write("PELORIN.INI", configuration);
        std::filesystem::copy_file(std::filesystem::path(KVX_DEMO_DIR) / setup, dir / setup);
    }
    std::unique_ptr<TMainwin> makeMainWindow()
    {
        return std::make_unique<TMainwin>(settings, session, port, link, host);
    }

    TempDir dir;
    sim::SimBus bus;
    HostSettings settings;
    ControllerSession session;
    ScriptedHost host;
    SerialPort port{settings.serial, sim::simOrHostFactory(bus)};
    Link link{port, settings.serial, session.identity, host};
};

}  // namespace kvx::test
