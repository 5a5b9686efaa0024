// A controller with a drawn table on the simulated line and the setup that
// describes it: 50 entries of type I at 0x9000, values 0 to 100 (scale 1),
// 10 seconds at one scan per point, the scans per point in parameter 21.
// Laid out at 201 x 226 pixels with 8 x 16 characters, the plot is 100 pixels
// wide from x = 53 and 101 rows high from y = 20: row 20 is 100, row 120 is 0,
// and entry i stands in column 53 + i.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/controller_types.h"
#include "setup/session.h"
#include "sim/sim_bus.h"
#include "support/sim_shell.h"

namespace kvx::test {

class TableFixture : public ::testing::Test {
protected:
    static constexpr std::uint16_t tableAddress = 0x9000;
    static constexpr int points = 50;
    static constexpr int clientWidth = 201;
    static constexpr int clientHeight = 226;
    static constexpr int plotLeft = 53;
    static constexpr int plotTop = 20;
    static constexpr int scansParamNumber = 21;

    void SetUp() override
    {
        controller = &shell.bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.openSimLine());
        ControllerSession& s = shell.controllerSession;
        s.identity = {'A', 'A', typeCodeTov, 1021, 123, true};
        s.paramCount = 1;
        ParamDescriptor& spp = s.params[0];
        spp.number = scansParamNumber;
        spp.kind = 'B';
        spp.name = "Scans per Point";
        spp.maximum = 255;
        spp.minimum = 1;
        s.pendingValues[0] = s.currentValues[0] = ValueCell::fromInt(1);
        s.tablePresent = true;
        TableDef& t = s.table;
        t.typeLetter = 'I';
        t.name = "Position";
        t.address = tableAddress;
        t.pointCount = points;
        t.decimals = 1;
        t.scale = 1;
        t.valueMax = 100;
        t.valueMin = 0;
        t.scansPerPointParam = 0;
        t.timeSpan = 10;
        pokeTable({});
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // The controller's table: these raw words, then the end mark.
    void pokeTable(const std::vector<std::int16_t>& words)
    {
        std::vector<std::uint8_t> bytes;
        for (const std::int16_t w : words) {
            bytes.push_back(static_cast<std::uint8_t>(w));
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(w) >> 8));
        }
        bytes.push_back(0x00);
        bytes.push_back(0x80);
        controller->poke(tableAddress, bytes);
    }
    // The controller's table words, whatever they hold.
    std::vector<std::uint16_t> tableWords(int count) const
    {
        const auto bytes = controller->peek(tableAddress, 2 * static_cast<std::size_t>(count));
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            words.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return words;
    }
    // Column and row of entry i at value v.
    static int column(int index) { return plotLeft + index; }
    static int row(double value) { return plotTop + static_cast<int>(100 - value); }

    SimShell shell;
    sim::SimController* controller = nullptr;
};

}  // namespace kvx::test
