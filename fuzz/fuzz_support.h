// What the fuzz targets share: a host that answers every box without a
// window, a work folder of their own (in memory where /dev/shm exists), the
// input written to a file there, and a stand-in for the main window's
// services over the simulated line for the targets that drive a screen's logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "link/host.h"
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

namespace kvx::fuzz {

// Answers every box at once. Agreeing: OK (or Yes) to everything; otherwise
// the cautious choice (No, Cancel). Every file dialog is cancelled.
class QuietHost final : public Host {
public:
    explicit QuietHost(bool agreeing = true) : agreeing_(agreeing) {}
    Answer ask(std::string_view, std::string_view, Buttons buttons, Icon, Modality) override
    {
        if (buttons == Buttons::Ok || (agreeing_ && buttons == Buttons::OkCancel))
            return Answer::Ok;
        if (agreeing_ && (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel))
            return Answer::Yes;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    void beep() override {}
    void waitCursor(bool) override {}
    void processEvents() override {}
    std::optional<std::string> chooseOpenFile(std::string_view, std::string_view, std::string_view) override
    {
        return std::nullopt;
    }

private:
    bool agreeing_;
};

// A folder of this process's own for the files a target reads and writes.
inline const std::filesystem::path& workDirectory()
{
    static const std::filesystem::path directory = [] {
        const auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kvx-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return directory;
}

// The input as the file `name` of the work folder.
inline std::filesystem::path writeInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const auto path = workDirectory() / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline std::string readBack(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The main window's services for a screen's logic: settings whose working
// folder is the work folder, a session, the simulated line, a quiet host.
class FuzzShell final : public ShellServices {
public:
    FuzzShell() { hostSettings.workingDirectory = workDirectory(); }
    HostSettings& settings() override { return hostSettings; }
    ControllerSession& session() override { return controllerSession; }
    SerialPort& port() override { return serialPort; }
    Link& link() override { return serialLink; }
    Host& host() override { return quietHost; }
    WindowRegistry& registry() override { return windows; }
    void refreshTitle() override {}
    void rebuildMenu() override {}
    void screensChanged() override {}
    int accessLevel() const override { return 2; }
    void setAccessLevel(int) override {}
    bool offline() const override { return !controllerSession.identity.online; }
    void setOffline(bool) override {}

    // Reads a sample project's setup (`file` in the demo folder), puts the
    // demo controllers on the line, opens it at their baud rate and
    // framing, and addresses `identity`.
    void use(const char* file, const SessionIdentity& identity, std::uint32_t baud = 19200,
             ProtocolMode mode = ProtocolMode::Soh)
    {
        sim::populateDemoBus(bus);
        bus.recording = false;  // the wire log would grow with every run
        hostSettings.serial.ports[0].devicePath = "sim";
        hostSettings.serial.baud = baud;
        hostSettings.serial.protocolMode = mode;
        hostSettings.serial.replyTimeoutMs = 5;
        const auto word = static_cast<std::uint16_t>(identity.typeCode << 8 | std::uint8_t(identity.typeLetter));
        QuietHost quiet;
        if (!serialPort.openPort(baud, hostSettings.serial.port) ||
            !readSetupFile(controllerSession, word, std::filesystem::path(KVX_DEMO_DIR) / file, SetupForm::Plain,
                           quiet))
            std::abort();
        controllerSession.identity = identity;
    }

    sim::SimBus bus;
    HostSettings hostSettings;
    ControllerSession controllerSession;
    QuietHost quietHost;
    SerialPort serialPort{hostSettings.serial, sim::simOrHostFactory(bus)};
    Link serialLink{serialPort, hostSettings.serial, controllerSession.identity, quietHost};
    WindowRegistry windows;
};

}  // namespace kvx::fuzz
