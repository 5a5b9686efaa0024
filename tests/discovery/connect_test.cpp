// The connect window's logic against the simulated demo line: connecting,
// searching, stepping, identification, offline setups and the page it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "discovery/connect.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// Station B of the demo line: a SEK (type code 2), letter B, ES 2044, v2.05.
constexpr const char* sekSetupName = "SEKB2044v205.ini";
// A bit pattern planted in value cells before an action. Finding it afterwards proves the action
// left the cell alone, and its absence proves the cell was written.
constexpr std::uint32_t untouched = 0xDEADBEEF;

// The main window as a screen sees it, over a simulated line, counting what
// the screen asks of it.
using FakeShell = SimShell;

// Gives each test an open simulated line with no stations on it, a session at station A and an
// empty working folder. A test that needs an answering controller calls populateDemoBus, and one
// that needs a setup file calls copyDemo.
class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.serial.ports[0].devicePath = "sim";
        // Kept short because silent stations are asked on purpose: a search without a controller
        // waits for 36 ids in turn.
        settings.serial.replyTimeoutMs = 5;
        settings.workingDirectory = dir.path();
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1')) << shell.serialPort.lastError();
        session.identity.stationId = 'A';
    }
    // Messages announced with host.expect are checked here, so a test need not verify on its own
    // that they appeared.
    void TearDown() override { host.verifyAllShown(); }

    void copyDemo(const std::string& name)
    {
        // The target is the session's working directory. copy_file throws if the file already
        // exists, so copy a given name only once per test.
        std::filesystem::copy_file(std::filesystem::path(KVX_DEMO_DIR) / name, dir / name);
    }
    // The session names the SEK of station B without being online.
    void sessionIsSek()
    {
        // Station, type letter, type code, ES number, firmware version, online. Version 100
        // differs on purpose from the 205 of the demo setup, so a test can tell whether the setup
        // was loaded.
        session.identity = {'B', 'B', 2, 2044, 100, false};
        session.device.stationId = 'B';
    }
    // True if the action sent no byte from the host. The wire is cleared first so that earlier
    // traffic does not count.
    bool lineSilentDuring(const std::function<void()>& action)
    {
        bus.clearWire();
        action();
        return bus.hostBytes().empty();
    }

    // Must stay the first member: the references below bind to its parts, and members are
    // initialised in declaration order.
    FakeShell shell;
    sim::SimBus& bus = shell.bus;
    HostSettings& settings = shell.hostSettings;
    ControllerSession& session = shell.controllerSession;
    ScriptedHost& host = shell.scriptedHost;
    TempDir dir;
};

TEST_F(ConnectTest, OpensOnTheSessionsStationAndAnInvalidOneBecomesZero)
{
    session.identity.stationId = 'C';
    EXPECT_EQ(ConnectLogic(shell).station(), 'C');
    // A lower-case letter in the session is not folded to upper case but replaced by '0', unlike
    // one passed to selectId, where 'k' selects 'K'.
    session.identity.stationId = 'c';
    EXPECT_EQ(ConnectLogic(shell).station(), '0');
}

TEST_F(ConnectTest, StepsWrapAndTypedIdsSelect)
{
    // The ids form a ring of 36, the digits followed by the letters: '9' steps on to 'A', and 'Z'
    // wraps round to '0'.
    struct Step {
        char from;
        bool next;
        char to;
    };
    for (const Step step : {Step{'0', false, 'Z'}, Step{'9', true, 'A'}, Step{'Z', true, '0'}, Step{'A', false, '9'},
                            Step{'5', true, '6'}, Step{'K', false, 'J'}}) {
        ConnectLogic logic(shell);
        ASSERT_TRUE(logic.selectId(step.from));
        step.next ? logic.nextId() : logic.previousId();
        EXPECT_EQ(logic.station(), step.to) << step.from << (step.next ? " next" : " previous");
    }
    ConnectLogic logic(shell);
    EXPECT_TRUE(logic.selectId('k'));
    EXPECT_EQ(logic.station(), 'K');
    // A refused id returns false and leaves the earlier selection, here 'K'.
    EXPECT_FALSE(logic.selectId('#'));
    EXPECT_EQ(logic.station(), 'K');
}

TEST_F(ConnectTest, PageShowsTheStationsDescriptionAndItsTypesName)
{
    // The two rows are joined through the type letter: station B is listed with letter C, and the
    // type name listed under C supplies "Main press", although the numbers beside the letters, 0
    // and 4, differ.
    settings.names.stations.push_back({'B', 'C', 0, "Press 2"});
    settings.names.typeNames.push_back({'C', 4, "Main press"});
    ConnectLogic logic(shell);

    logic.selectId('B');
    EXPECT_EQ(logic.page().rowText(ConnectLogic::idRow), "   ID: B - Press 2");
    EXPECT_EQ(logic.page().rowText(ConnectLogic::typeRow), " TYPE: C - Main press");

    logic.selectId('F');
    EXPECT_EQ(logic.page().rowText(ConnectLogic::idRow), "   ID: F - NO DESCRIPTION");
    EXPECT_EQ(logic.page().rowText(ConnectLogic::typeRow), " TYPE: ? - NO DESCRIPTION");
}

TEST_F(ConnectTest, ConnectGoesOnlineAndCopiesTheReadValuesIntoPending)
{
    sim::populateDemoBus(bus);
    copyDemo(sekSetupName);
    // Starts out set, so that the check below shows connect clearing it.
    shell.offlineFlag = true;
    ConnectLogic logic(shell);
    logic.selectId('B');
    session.pendingValues[0].bits = untouched;

    EXPECT_EQ(logic.connect(), ConnectOutcome::Close);
    EXPECT_TRUE(session.identity.online);
    EXPECT_FALSE(shell.offlineFlag);
    EXPECT_EQ(session.identity.stationId, 'B');
    EXPECT_EQ(session.identity.esNumber, 2044);
    EXPECT_GT(session.paramCount, 10);
    EXPECT_GE(shell.menuRebuilds, 1);
    EXPECT_GE(shell.titleRefreshes, 1);
    EXPECT_EQ(session.pendingValues, session.currentValues);
    EXPECT_NE(session.pendingValues[0].bits, untouched);
    // Stops the test before a negative index could read outside the values.
    ASSERT_GE(session.stationIdParam, 0);
    // The station id is held as text, the letter followed by a zero byte.
    EXPECT_EQ(session.pendingValues[session.stationIdParam].byte(0), 'B');
    EXPECT_EQ(session.pendingValues[session.stationIdParam].byte(1), 0);
}

TEST_F(ConnectTest, ConnectToAnAbsentStationStaysOpenAndOffline)
{
    // The bus is left unpopulated, so nobody answers. A failed connect must not touch the pending
    // values, which the marker in cell 0 proves.
    ConnectLogic logic(shell);
    logic.selectId('F');
    session.pendingValues[0].bits = untouched;
    host.expect("KVX F: TIMEOUT", "KVX COMMUNICATIONS");

    EXPECT_EQ(logic.connect(), ConnectOutcome::Stay);
    EXPECT_FALSE(session.identity.online);
    EXPECT_EQ(session.pendingValues[0].bits, untouched);
}

TEST_F(ConnectTest, SearchFromAFindsTheNextAnsweringStationAndConnects)
{
    sim::populateDemoBus(bus);
    copyDemo(sekSetupName);
    ConnectLogic logic(shell);
    session.pendingValues[0].bits = untouched;

    // Starting a search already steps to the next id, from the session's A to B. The id shown is
    // then the one the next tick asks.
    logic.toggleSearch();
    EXPECT_TRUE(logic.searching());
    EXPECT_EQ(logic.station(), 'B');
    EXPECT_EQ(shell.screenChanges, 1);  // the timer starts

    host.expect("Successful", "Connect");
    logic.tick();
    EXPECT_FALSE(logic.searching());
    EXPECT_EQ(shell.screenChanges, 2);  // and stops
    EXPECT_EQ(logic.station(), 'B');
    EXPECT_TRUE(session.identity.online);
    EXPECT_EQ(session.identity.stationId, 'B');
    EXPECT_EQ(session.pendingValues, session.currentValues);
    EXPECT_NE(session.pendingValues[0].bits, untouched);
    // A further tick asks nobody.
    EXPECT_TRUE(lineSilentDuring([&] { logic.tick(); }));
    // Closing keeps the found station.
    EXPECT_TRUE(logic.cancel());
    EXPECT_EQ(logic.station(), 'B');
}

TEST_F(ConnectTest, SearchWithNoControllerTriesEveryIdOnceThenGivesUp)
{
    ConnectLogic logic(shell);
    // Starting at Y makes the search wrap at once: Z is tried first, then 0, and Y itself comes
    // last.
    logic.selectId('Y');
    logic.toggleSearch();

    std::string tried;
    for (int i = 0; i < ConnectLogic::searchTries - 1; ++i) {
        // Noted before the tick, because a tick without an answer moves on to the next id.
        tried += logic.station();
        logic.tick();
        ASSERT_TRUE(logic.searching()) << "after " << tried;
    }
    tried += logic.station();
    host.expect("KVX not found", "Search");
    logic.tick();

    EXPECT_EQ(tried, "Z0123456789ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_FALSE(logic.searching());
    // Giving up resets the selection to '0' instead of returning to the starting id Y.
    EXPECT_EQ(logic.station(), '0');
    EXPECT_FALSE(session.identity.online);
    EXPECT_EQ(shell.screenChanges, 2);
}

TEST_F(ConnectTest, EveryRequestDuringASearchStopsItAtTheNextTickLeavingTheId)
{
    // While searching, none of these does its usual work. It only asks the search to stop, so
    // connect and offline return Stay and selectId('C') does not move the id.
    const std::vector<std::function<void(ConnectLogic&)>> requests = {
        [](ConnectLogic& l) { l.selectId('C'); },
        [](ConnectLogic& l) { l.nextId(); },
        [](ConnectLogic& l) { l.previousId(); },
        [](ConnectLogic& l) { EXPECT_EQ(l.connect(), ConnectOutcome::Stay); },
        [](ConnectLogic& l) { EXPECT_EQ(l.offline(), ConnectOutcome::Stay); },
        [](ConnectLogic& l) { l.info(); },
        [](ConnectLogic& l) { l.toggleSearch(); },
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        ConnectLogic logic(shell);
        logic.toggleSearch();
        const char searched = logic.station();
        const int beeps = host.beeps;
        EXPECT_TRUE(lineSilentDuring([&] { requests[i](logic); })) << i;
        EXPECT_EQ(logic.station(), searched) << i;
        // The search still counts as running until the tick, and until then the window may neither
        // close nor cancel.
        EXPECT_TRUE(logic.searching()) << i;
        EXPECT_FALSE(logic.mayClose()) << i;
        EXPECT_FALSE(logic.cancel()) << i;

        // This tick ends the search without asking the id shown, which an ordinary search tick
        // would do.
        EXPECT_TRUE(lineSilentDuring([&] { logic.tick(); })) << i;
        EXPECT_FALSE(logic.searching()) << i;
        EXPECT_EQ(logic.station(), searched) << i;
        EXPECT_GT(host.beeps, beeps) << i;
    }
}

TEST_F(ConnectTest, InfoShowsTheIdentificationOrNotOnlineAndKeepsTheFirmwareVersion)
{
    sim::populateDemoBus(bus);
    DeviceIdentity expected;
    // Identifies station B directly over the same line, to get the text that info must show.
    ASSERT_EQ(identifyController(shell.link(), 'B', expected), LinkError::None);
    // Differs from station B's v2.05, so finding 123 at the end shows that info did not store the
    // version it read.
    session.identity.firmwareVersion = 123;
    ConnectLogic logic(shell);

    logic.selectId('B');
    host.expect(identityText(expected), "KVX Stats");
    logic.info();
    EXPECT_EQ(logic.identity().esNumber, 2044);
    EXPECT_EQ(logic.identity().typeCode, 2);

    logic.selectId('F');
    host.expect("KVX not online", "KVX Stats");
    logic.info();
    EXPECT_EQ(session.identity.firmwareVersion, 123);
    EXPECT_FALSE(session.identity.online);
}

TEST_F(ConnectTest, OfflineLoadsTheNewestOfflineSetupWithClearedValues)
{
    copyDemo(sekSetupName);
    sessionIsSek();
    // Set to the opposite of the expected result, so the check below sees offline clear it.
    session.identity.online = true;
    session.pendingValues[0].bits = untouched;
    session.currentValues[0].bits = untouched;
    ConnectLogic logic(shell);

    EXPECT_EQ(logic.offline(), ConnectOutcome::Close);
    EXPECT_TRUE(shell.offlineFlag);
    EXPECT_FALSE(session.identity.online);
    EXPECT_EQ(session.identity.firmwareVersion, 205);
    EXPECT_GT(session.paramCount, 10);
    EXPECT_EQ(session.currentValues[0].bits, 0u);
    // Both sets agree although the pending one carries station id B, so the current set holds the
    // id as well; it is the exception to the cleared values.
    EXPECT_EQ(session.pendingValues, session.currentValues);
    EXPECT_GE(shell.menuRebuilds, 1);
    // The offline set belongs to the station picked, as a connected one would:
    // a controller file saved from it names that station.
    ASSERT_GE(session.stationIdParam, 0);
    EXPECT_EQ(session.pendingValues[session.stationIdParam].byte(0), 'B');
    EXPECT_FALSE(session.fileNameKnown);
}

TEST_F(ConnectTest, OfflineWithoutASetupOrTypeGoesToTheDeviceList)
{
    sessionIsSek();
    shell.offlineFlag = true;
    // With no setup file in the folder the lookup fails, which resets the type code to 0 and
    // clears the offline flag. The second half of the test relies on that 0.
    ConnectLogic noSetup(shell);
    EXPECT_EQ(noSetup.offline(), ConnectOutcome::CloseAndOpenDeviceList);
    EXPECT_EQ(session.identity.typeCode, 0);
    EXPECT_FALSE(shell.offlineFlag);

    // A type code of 0 needs no lookup, even with a setup at hand.
    copyDemo(sekSetupName);
    // Set again so that an unchanged 100 proves the v205 setup, now in the folder, was not loaded.
    session.identity.firmwareVersion = 100;
    ConnectLogic noType(shell);
    EXPECT_EQ(noType.offline(), ConnectOutcome::CloseAndOpenDeviceList);
    EXPECT_EQ(session.identity.firmwareVersion, 100);
    EXPECT_EQ(session.paramCount, 0);
}

TEST_F(ConnectTest, CancelGoesBackToTheSessionsStation)
{
    session.identity.stationId = 'D';
    ConnectLogic logic(shell);
    // Stepping changes only the window's selection. The session stays at D, which is what cancel
    // returns to.
    logic.nextId();
    ASSERT_EQ(logic.station(), 'E');
    EXPECT_TRUE(logic.cancel());
    EXPECT_EQ(logic.station(), 'D');
    EXPECT_EQ(session.identity.stationId, 'D');
}

}  // namespace
}  // namespace kvx::test
