// The editors' tests work on the sample projects against the simulated demo
// line: a shell whose session holds one demo controller's setup and
// addresses it, online or not.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "setup/setup_reader.h"
#include "setup/values.h"
#include "sim/demo_bus.h"
#include "support/sim_shell.h"

namespace kvx::test {

struct DemoController {
    char station;
    const char* file;
    SessionIdentity identity;
    std::uint32_t baud;
    ProtocolMode mode;
};

inline const DemoController demoTov{'A', "TOVA1021v123.ini", {'A', 'A', typeCodeTov, 1021, 123, true}, 19200,
                                    ProtocolMode::Soh};
inline const DemoController demoSek{'B', "SEKB2044v205.ini", {'B', 'B', typeCodeSek, 2044, 205, true}, 19200,
                                    ProtocolMode::Soh};
inline const DemoController demoSzz{'C', "SZZA3107v140.ini", {'C', 'A', typeCodeSzz, 3107, 140, true}, 19200,
                                    ProtocolMode::Soh};
inline const DemoController demoBir{'D', "BIRC4210v310.ini", {'D', 'C', typeCodeBir, 4210, 310, true}, 19200,
                                    ProtocolMode::NineBit};
inline const DemoController demoSej{'E', "SEJA1530v107.ini", {'E', 'A', typeCodeSej, 1530, 107, true}, 9600,
                                    ProtocolMode::Soh};
inline const DemoController demoHoy{'H', "HOYA1740v112.ini", {'H', 'A', typeCodeHoy, 1740, 112, true}, 9600,
                                    ProtocolMode::Soh};

// A shell at level 2 (the level the sample projects ask for writing) over the demo line.
class DemoShell : public SimShell {
public:
    DemoShell() { level = 2; }

    // Reads the controller's setup (or the setup file `setup` in its place),
    // opens the line at its baud rate and framing and addresses it; `online`
    // as given. The wire log starts empty.
    void use(const DemoController& demo, bool online = true, const std::filesystem::path& setup = {})
    {
        if (!bus.find('A'))
            sim::populateDemoBus(bus);
        hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(openSimLine(demo.baud, demo.mode)) << serialPort.lastError();
        const std::uint16_t word = static_cast<std::uint16_t>(demo.identity.typeCode << 8 |
                                                              static_cast<std::uint8_t>(demo.identity.typeLetter));
        const std::filesystem::path file = setup.empty() ? std::filesystem::path(KVX_DEMO_DIR) / demo.file : setup;
        ASSERT_TRUE(readSetupFile(controllerSession, word, file, SetupForm::Plain, scriptedHost)) << file;
        controllerSession.identity = demo.identity;
        controllerSession.identity.online = online;
        bus.clearWire();
    }

    // What connecting leaves: the controller's values, current and pending. The wire log starts empty.
    void readValues()
    {
        ASSERT_TRUE(readAll(serialLink, controllerSession, scriptedHost));
        controllerSession.pendingValues = controllerSession.currentValues;
        bus.clearWire();
    }

    // The bytes the simulated controller holds at a parameter's word address.
    std::vector<std::uint8_t> controllerBytes(int index, std::size_t count)
    {
        const auto& s = controllerSession;
        const auto address = static_cast<std::uint32_t>(s.paramBaseAddress + 2 * s.params[std::size_t(index)].number);
        return bus.find(s.identity.stationId)->peek(address & 0xFFFF, count);
    }
};

}  // namespace kvx::test
