// The active list against the simulated line: scans across baud rates and
// framings, the found list and its page, auto-connect, connecting by key with
// the values read, and the close refusal while a scan runs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "discovery/active_list.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/demo_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// The main window as a screen sees it, over the simulated line on COM1.
std::string padded(std::string text)
{
    text.resize(32, ' ');
    return text;
}

class ActiveListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.hostSettings.workingDirectory = KVX_DEMO_DIR;
        shell.offlineFlag = true;
        sim::populateDemoBus(bus);
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // Leaves only the given stations answering.
    void onlyAnswering(std::string_view stations)
    {
        for (auto& c : bus.controllers())
            c.faults.silent = stations.find(c.station()) == std::string_view::npos;
    }
    // Ticks until the search ends (or a bound that no search reaches).
    void runSearch(ActiveList& list)
    {
        for (int i = 0; i < 1000 && list.scanning(); ++i)
            list.tick();
        ASSERT_FALSE(list.scanning());
    }
    std::string foundIds(const ActiveList& list) const
    {
        std::string ids;
        for (const auto& f : list.found())
            ids += ActiveList::idOrder[static_cast<std::size_t>(f.index)];
        return ids;
    }

    SimShell shell;
    sim::SimBus& bus = shell.bus;
};

TEST_F(ActiveListTest, OneScanListsTheAnsweringStationsAndPreselectsTheSessionsOne)
{
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    shell.session().identity.stationId = 'B';
    ActiveList list(shell, false);
    list.search();
    runSearch(list);

    // D listens in nine-bit mode and E at 9600: neither answers this scan.
    EXPECT_EQ(foundIds(list), "ABC");
    EXPECT_EQ(list.scansStarted(), 1);
    EXPECT_EQ(list.selection(), 1);
    EXPECT_EQ(list.result(11).esNumber, 2044);
    EXPECT_FALSE(list.closeRequested());
    EXPECT_EQ(shell.scriptedHost.beeps, 1);

    const TextPage& page = list.page();
    EXPECT_EQ(page.rowText(0), std::string(29, ' ') + "Searching: Done Protocol: SOH   Baud: 19200");
    // Row of id A (index 10): the id at column 1, its description padded to
    // 32 at column 3, then id S of the second column at 37.
    EXPECT_EQ(page.rowText(11), " A " + padded("Actuator position loop") + "  S");
    EXPECT_EQ(page.rowText(12), " B " + padded("Pump pressure and flow") + "  T");
    EXPECT_EQ(page.rowText(13), " C " + padded("Press axis, two loops") + "  U");
    EXPECT_EQ(page.rowText(1), " 0" + std::string(35, ' ') + "I");
    // Only the selection is highlighted, across its 32 cells.
    EXPECT_EQ(page.cell(3, 12).background, PageColour::Green);
    EXPECT_EQ(page.cell(34, 12).background, PageColour::Green);
    EXPECT_EQ(page.cell(3, 11).background, PageColour::White);
    // Asking who a station is leaves the session's own firmware version alone.
    EXPECT_EQ(shell.session().identity.firmwareVersion, 100);

    // Up and Down wrap; a click selects the found station under it.
    list.selectPrevious();
    EXPECT_EQ(list.selection(), 0);
    list.selectPrevious();
    EXPECT_EQ(list.selection(), 2);
    list.selectNext();
    EXPECT_EQ(list.selection(), 0);
    EXPECT_EQ(page.cell(3, 11).background, PageColour::Green);
    list.clickAt(2, 13);
    EXPECT_EQ(list.selection(), 2);
    list.clickAt(2, 14);  // D: not found, selection kept
    EXPECT_EQ(list.selection(), 2);
}

TEST_F(ActiveListTest, PointsOnThePageMapToIds)
{
    const std::vector<std::pair<std::pair<int, int>, std::optional<int>>> cases = {
        {{1, 1}, 0},   {{35, 1}, 0},   {{1, 18}, 17}, {{37, 1}, 18},          {{69, 18}, 35},
        {{0, 1}, {}},  {{36, 5}, {}},  {{70, 5}, {}}, {{5, 0}, {}} /*heading*/, {{5, 19}, {}},
    };
    for (const auto& [cell, index] : cases)
        EXPECT_EQ(ActiveList::indexAt(cell.first, cell.second), index) << cell.first << "," << cell.second;
}

TEST_F(ActiveListTest, AStationAt38400IsFoundOnTheThirdScan)
{
    onlyAnswering("B");
    bus.find('B')->setBaud(38400);
    ASSERT_TRUE(shell.openSimLine(9600, ProtocolMode::Soh));
    ActiveList list(shell, false);
    list.search();
    runSearch(list);

    EXPECT_EQ(list.scansStarted(), 3);
    EXPECT_EQ(foundIds(list), "B");
    EXPECT_EQ(shell.settings().serial.baud, 38400u);
    EXPECT_EQ(bus.hostLine().baud, 38400u);
    EXPECT_EQ(shell.settings().serial.protocolMode, ProtocolMode::Soh);
    EXPECT_EQ(shell.scriptedHost.beeps, 3);  // one per scan
    EXPECT_EQ(list.page().rowText(0).substr(29), "Searching: Done Protocol: SOH   Baud: 38400");
    // Not opened at start: a lone station is selected, not connected.
    EXPECT_FALSE(list.closeRequested());
    EXPECT_FALSE(shell.session().identity.online);
}

TEST_F(ActiveListTest, AFruitlessSearchTriesFourRatesInEachFramingAndKeepsTheLast)
{
    onlyAnswering("");
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList list(shell, false);
    list.search();
    std::vector<std::pair<std::uint32_t, ProtocolMode>> scans;
    for (int i = 0; i < 1000 && list.scanning(); ++i) {
        if (static_cast<int>(scans.size()) < list.scansStarted())
            scans.emplace_back(bus.hostLine().baud, shell.settings().serial.protocolMode);
        list.tick();
    }
    ASSERT_FALSE(list.scanning());

    const std::vector<std::pair<std::uint32_t, ProtocolMode>> expected = {
        {19200, ProtocolMode::Soh},     {9600, ProtocolMode::Soh},     {38400, ProtocolMode::Soh},
        {57600, ProtocolMode::Soh},     {19200, ProtocolMode::NineBit}, {9600, ProtocolMode::NineBit},
        {38400, ProtocolMode::NineBit}, {57600, ProtocolMode::NineBit},
    };
    EXPECT_EQ(scans, expected);
    EXPECT_EQ(shell.scriptedHost.beeps, 8);
    EXPECT_TRUE(list.found().empty());
    EXPECT_EQ(list.selection(), -1);
    EXPECT_EQ(shell.settings().serial.baud, 57600u);
    EXPECT_EQ(shell.settings().serial.protocolMode, ProtocolMode::NineBit);
    EXPECT_EQ(list.page().rowText(0).substr(29), "Searching: Done Protocol: 9 BIT Baud: 57600");
    EXPECT_TRUE(shell.scriptedHost.shown.empty());  // the search shows no link errors

    // A new search starts from the rate and framing the last one left.
    list.search();
    EXPECT_TRUE(list.scanning());
    EXPECT_EQ(list.scansStarted(), 9);
}

TEST_F(ActiveListTest, ANineBitStationIsFoundAfterTheFramingSwitch)
{
    onlyAnswering("D");
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList list(shell, false);
    list.search();
    runSearch(list);
    EXPECT_EQ(list.scansStarted(), 5);
    EXPECT_EQ(foundIds(list), "D");
    EXPECT_EQ(shell.settings().serial.protocolMode, ProtocolMode::NineBit);
    EXPECT_EQ(shell.settings().serial.baud, 19200u);
}

TEST_F(ActiveListTest, OpenedAtStartItConnectsToALoneStationAndReadsItsValues)
{
    onlyAnswering("B");
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ControllerSession& session = shell.session();
    session.pendingValues[0] = ValueCell::fromInt(0x5A5A);
    ActiveList list(shell, true);
    list.search();
    runSearch(list);

    EXPECT_TRUE(list.closeRequested());
    EXPECT_TRUE(session.identity.online);
    EXPECT_FALSE(shell.offline());
    EXPECT_EQ(session.identity.stationId, 'B');
    EXPECT_EQ(session.identity.esNumber, 2044);
    EXPECT_GT(session.paramCount, 0);
    ASSERT_GE(session.stationIdParam, 0);
    EXPECT_EQ(session.currentValues[static_cast<std::size_t>(session.stationIdParam)].asInt(), 'B');
    EXPECT_EQ(session.pendingValues, session.currentValues);
    EXPECT_EQ(session.currentValues[0].asInt(), 0x0015);  // read from the controller
    EXPECT_GT(shell.menuRebuilds, 0);
    EXPECT_GT(shell.titleRefreshes, 0);
}

TEST_F(ActiveListTest, SeveralFoundAreNotConnectedByThemselves)
{
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList list(shell, true);
    list.search();
    runSearch(list);
    EXPECT_EQ(list.found().size(), 3u);
    EXPECT_FALSE(list.closeRequested());
    EXPECT_FALSE(shell.session().identity.online);
}

TEST_F(ActiveListTest, AKeyConnectsToAFoundStationAndReadsAllValues)
{
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList list(shell, false);
    list.search();
    runSearch(list);
    ControllerSession& session = shell.session();

    // Keys of stations that were not found change nothing and send nothing.
    bus.clearWire();
    EXPECT_FALSE(list.quickConnect('D'));
    EXPECT_FALSE(list.quickConnect('#'));
    EXPECT_TRUE(bus.hostBytes().empty());
    EXPECT_FALSE(list.closeRequested());

    session.pendingValues[0] = ValueCell::fromInt(0x5A5A);
    EXPECT_TRUE(list.quickConnect('c'));
    EXPECT_TRUE(list.closeRequested());
    EXPECT_TRUE(session.identity.online);
    EXPECT_EQ(session.identity.stationId, 'C');
    EXPECT_EQ(session.identity.typeCode, 9);
    ASSERT_GE(session.stationIdParam, 0);
    EXPECT_EQ(session.currentValues[static_cast<std::size_t>(session.stationIdParam)].asInt(), 'C');
    EXPECT_EQ(session.currentValues[0].asInt(), 0x0021);
    EXPECT_EQ(session.pendingValues, session.currentValues);
}

// Connected to the SZZ at C, a new scan still finds the older TOV at A: each
// generation is asked in its own form, not in the session controller's.
TEST_F(ActiveListTest, AnOlderControllerIsFoundAfterConnectingToAnSzz)
{
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList first(shell, false);
    first.search();
    runSearch(first);
    ASSERT_TRUE(first.quickConnect('C'));
    ASSERT_EQ(shell.session().identity.typeCode, 9);

    ActiveList again(shell, false);
    again.search();
    runSearch(again);
    EXPECT_EQ(foundIds(again), "ABC");
    EXPECT_EQ(again.result(10).esNumber, 1021);
}

TEST_F(ActiveListTest, ConnectWhenTheSetupIsMissingClosesOffline)
{
    onlyAnswering("E");
    ASSERT_TRUE(shell.openSimLine(9600, ProtocolMode::Soh));
    const TempDir empty;
    shell.settings().workingDirectory = empty.path();
    ActiveList list(shell, false);
    list.search();
    runSearch(list);
    ASSERT_EQ(foundIds(list), "E");
    ControllerSession& session = shell.session();
    // Without its setup file the reader offers to browse; the user declines.
    shell.scriptedHost.expect("SEJA1530v107.set NOT FOUND. Would you like to browse for this file?", "KVX SETUP",
                       Answer::No);
    list.connectSelected();
    EXPECT_TRUE(list.closeRequested());
    EXPECT_FALSE(session.identity.online);
}

// A close during a scan stops it at the next tick and then goes ahead: no
// list cut short stays on the screen, and nothing connects by itself.
TEST_F(ActiveListTest, CloseIsRefusedWhileScanningThenCarriedOutWhenTheScanStops)
{
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList list(shell, true);
    list.search();
    for (int i = 0; i < 11; ++i)  // up to A, found
        list.tick();
    EXPECT_FALSE(list.mayClose());
    EXPECT_TRUE(list.scanning());
    // Connecting is refused with a beep while the scan runs.
    list.connectSelected();
    EXPECT_FALSE(list.closeRequested());
    EXPECT_EQ(shell.scriptedHost.beeps, 1);

    list.tick();  // B, then the stop
    EXPECT_FALSE(list.scanning());
    EXPECT_EQ(list.scansStarted(), 1);
    EXPECT_TRUE(list.closeRequested());
    EXPECT_TRUE(list.mayClose());
    EXPECT_FALSE(shell.session().identity.online);
}

// S during a scan stops it with a beep and shows what was found so far.
TEST_F(ActiveListTest, SearchDuringAScanStopsItAndShowsTheStationsFound)
{
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList list(shell, true);
    list.search();
    for (int i = 0; i < 11; ++i)  // up to A, found
        list.tick();
    list.search();
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    list.tick();  // B, then the stop
    EXPECT_FALSE(list.scanning());
    EXPECT_EQ(list.scansStarted(), 1);
    EXPECT_EQ(foundIds(list), "AB");
    EXPECT_EQ(list.page().rowText(0).substr(29, 15), "Searching: Done");
    // Stopped early with two found: no connection by itself.
    EXPECT_FALSE(list.closeRequested());
}

TEST_F(ActiveListTest, ARightClickShowsWhatTheStationSays)
{
    ASSERT_TRUE(shell.openSimLine(19200, ProtocolMode::Soh));
    ActiveList list(shell, false);
    shell.scriptedHost.expect("Id: B  Type: SEK-B\nVersion: ES2044 v2.05    \nDate: 30 Jun 2021\nDesc: " +
                           padded("Pump pressure and flow"),
                       "KVX Stats");
    list.statsAt(1, 12);
    shell.scriptedHost.expect("KVX not online", "KVX Stats");
    list.statsAt(1, 14);  // D: nine-bit, silent here
}

}  // namespace
}  // namespace kvx::test
