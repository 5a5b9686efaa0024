// The status screen's logic against a simulated line (timing model off): the
// reads and block layouts per controller type, the state words, fault over
// warning, redraw only on change, the station switch, the reset rules and
// bytes, and closing from a tick after a link error or a close request.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/link.h"
#include "link/link_error.h"
#include "monitor/status.h"
#include "setup/trace.h"
#include "sim/demo_bus.h"
#include "sim/demo_status.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// Caption expected on the dialogs that report a link error; the tests pair it with the text from
// linkErrorMessage().
constexpr const char* comms = "KVX COMMUNICATIONS";

// One controller of the given type at station B (and optionally more), a
// session online with it, and named status bits.
class Rig {
public:
    Rig(std::uint8_t typeCode, ProtocolMode mode = ProtocolMode::Soh,
        const std::vector<std::pair<int, const char*>>& names = {{0, "Feedback Lost"}, {5, "Over Force"}, {15, "Supply Low"}})
    {
        ControllerSession& session = shell.controllerSession;
        // Must come before addStation(), which reads typeCode from the session to choose the
        // controller's generation.
        session.identity = {'B', 'A', typeCode, 0, 100, true};
        addStation('B', mode);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        shell.hostSettings.serial.protocolMode = mode;
        // EXPECT rather than ASSERT, because ASSERT returns from the function and gtest does not
        // allow that in a constructor.
        EXPECT_TRUE(shell.serialPort.openPort(19200, '1')) << shell.serialPort.lastError();
        for (const auto& [bit, name] : names)
            session.faults[static_cast<std::size_t>(bit)].name = name;
        // The screen takes only named bits and stops after faultCount of them, so names and count
        // have to be set together. A smaller count would hide rows.
        session.faultCount = static_cast<std::int32_t>(names.size());
        // Level 2 is the lowest that may reset, so reset tests pass the password check unless they
        // lower it.
        shell.level = 2;
    }
    // An expected dialog that was not shown fails the test when the rig goes out of scope. Where
    // the rig is built inside a loop, that check is made for each case.
    ~Rig() { shell.scriptedHost.verifyAllShown(); }

    // Type codes from 9 up, and any station in nine-bit mode, get the newer generation; the rest
    // get the older one. The type comes from the session at the time of the call, so a second
    // station is built for the same type as the first unless the identity is changed in between.
    sim::SimController& addStation(char id, ProtocolMode mode)
    {
        const bool wide = shell.controllerSession.identity.typeCode >= 9 || mode == ProtocolMode::NineBit;
        return shell.bus.add(id, 19200, mode, wide ? sim::Generation::Newer : sim::Generation::Older);
    }

    // Puts fault and warning words into a controller in its type's layout.
    void setWords(std::uint32_t fault, std::uint32_t warning, char id = 'B')
    {
        const std::uint8_t type = shell.controllerSession.identity.typeCode;
        std::vector<std::uint8_t> block;
        std::uint32_t address = 0x0054;
        // Types 9 and 10 hold two 32-bit words, warning first and high byte first. With warning
        // 0x8001 and fault 0x0021 the block is 00 00 80 01 00 00 00 21.
        if (type == 9 || type == 10) {
            address = type == 9 ? 0x10F000 : 0x108000;
            for (std::uint32_t word : {warning, fault})
                for (int shift = 24; shift >= 0; shift -= 8)
                    block.push_back(static_cast<std::uint8_t>(word >> shift));
        } else {
            // The other types hold two 16-bit words at 0x0054, fault first and low byte first. The
            // same values give 21 00 01 80; bits above 15 do not fit and are dropped.
            block = {static_cast<std::uint8_t>(fault), static_cast<std::uint8_t>(fault >> 8),
                     static_cast<std::uint8_t>(warning), static_cast<std::uint8_t>(warning >> 8)};
        }
        shell.bus.find(id)->poke(address, block);
    }

    // Needs open() to have been called, since monitor is null until then.
    std::vector<std::string> rowTexts() const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < monitor->rowCount(); ++row)
            texts.push_back(monitor->page().rowText(row));
        return texts;
    }

    // Declared before monitor, which is built on it. Members are destroyed in reverse order, so
    // the screen goes first and the shell outlives it.
    SimShell shell;
    std::unique_ptr<StatusMonitor> monitor;

    // Builds a new screen and clears the recorded wire, so hostBytes() afterwards holds only what
    // was sent from here on. Calling it again destroys the previous screen and leaves earlier
    // references to it dangling.
    StatusMonitor& open()
    {
        monitor = std::make_unique<StatusMonitor>(shell);
        shell.bus.clearWire();
        return *monitor;
    }
};

TEST(StatusTest, ReadsAndDecodesTheBlockOfEachTypeAndShowsItsStateWords)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        ProtocolMode mode;
        // In SOH framing the address follows the code lowest byte first and the length comes last:
        // 54 00 then 04 for type 1. The nine-bit frame puts the length first and the address
        // highest byte first: 08, then 10 80 00.
        std::vector<std::uint8_t> request;  // the read as it leaves the host (without its check byte)
        std::vector<std::string> rows;
    };
    // Bit 0 faults and warns at once, bit 5 faults, bit 15 warns.
    const std::vector<Case> cases = {
        {"TOV", 1, ProtocolMode::Soh, {0x01, 'B', '4', 0x54, 0x00, 0x04},
         {"    FAIL-- Feedback Lost", "    FAIL-- Over Force", " WARNING-- Supply Low"}},
        {"SZZ", 9, ProtocolMode::Soh, {0x01, 'B', 'R', 0x00, 0xF0, 0x10, 0x00, 0x08},
         {"    FAIL-- Feedback Lost", "    FAIL-- Over Force", " WARNING-- Supply Low"}},
        {"BIR", 10, ProtocolMode::NineBit, {'B', 'R', 0x08, 0x10, 0x80, 0x00},
         {"SHUTDOWN-- Feedback Lost", "SHUTDOWN-- Over Force", "   ALERT-- Supply Low"}},
        {"BIR in SOH framing", 10, ProtocolMode::Soh, {0x01, 'B', 'R', 0x00, 0x80, 0x10, 0x00, 0x08},
         {"SHUTDOWN-- Feedback Lost", "SHUTDOWN-- Over Force", "   ALERT-- Supply Low"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.type, c.mode);
        rig.setWords(0x0021, 0x8001);
        StatusMonitor& status = rig.open();
        EXPECT_EQ(rig.rowTexts(), (std::vector<std::string>{"        -- Feedback Lost", "        -- Over Force",
                                                            "        -- Supply Low"}))
            << "state words wait for the first tick";
        status.tick();
        const std::vector<std::uint8_t> sent = rig.shell.bus.hostBytes();
        // Guards the next line, which would run past the end of a shorter recording. Only the
        // front is compared, because the check byte follows it.
        ASSERT_GE(sent.size(), c.request.size());
        EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + static_cast<long>(c.request.size())),
                  c.request);
        EXPECT_EQ(rig.rowTexts(), c.rows);
        EXPECT_EQ(status.rowState(0), StatusState::Fault) << "fault wins over warning";

        // With both words cleared the rows must fall back to OK, which shows that a state is not
        // held once it has been seen.
        rig.setWords(0, 0);
        status.tick();
        EXPECT_EQ(rig.rowTexts()[1], "      OK-- Over Force");
    }
}

TEST(StatusTest, WideBlocksCarryThirtyTwoBitsWarningFirst)
{
    Rig rig(9, ProtocolMode::Soh, {{0, "Force Sensor Lost"}, {17, "Pressure Low"}, {31, "Emergency Stop"}});
    // Fault 0x80000000 is bit 31; warning 0x00020001 is bits 17 and 0. Two of the three lie above
    // bit 15, and if the words were taken in the wrong order FAIL and WARNING would change places.
    rig.setWords(0x80000000u, 0x00020001u);
    StatusMonitor& status = rig.open();
    status.tick();
    EXPECT_EQ(rig.rowTexts(), (std::vector<std::string>{" WARNING-- Force Sensor Lost", " WARNING-- Pressure Low",
                                                        "    FAIL-- Emergency Stop"}));
}

TEST(StatusTest, ShowsOnlyNamedBitsAndAtMostTheStatusBitCount)
{
    Rig rig(1, ProtocolMode::Soh, {{1, "One"}, {4, "Four"}, {6, "Six"}});
    // Three bits have names but the count is 2, so the rows end after bits 1 and 4, the lowest
    // named ones.
    rig.shell.controllerSession.faultCount = 2;
    EXPECT_EQ(rig.open().rows(), (std::vector<int>{1, 4}));

    rig.shell.controllerSession.faultCount = 5;  // a bit declared twice: more count than names
    EXPECT_EQ(rig.open().rows(), (std::vector<int>{1, 4, 6}));

    rig.shell.controllerSession.faultCount = 0;
    EXPECT_TRUE(rig.open().empty());
}

TEST(StatusTest, RedrawsOnlyRowsWhoseStateChanged)
{
    Rig rig(1);
    rig.setWords(0, 0);
    StatusMonitor& status = rig.open();
    status.tick();
    // All three rows go from blank to OK on the first tick, and each counts as one drawn state
    // word.
    EXPECT_EQ(status.stateWordsDrawn(), 3);
    // Clears the page's changed flag, so the check after the next ticks reports only what those
    // ticks did.
    status.page().markPainted();

    status.tick();
    status.tick();
    EXPECT_EQ(status.stateWordsDrawn(), 3) << "unchanged bits are drawn once";
    EXPECT_FALSE(status.page().changed());

    // 0x0020 is bit 5, the second row. Only that row differs, so the count goes from 3 to 4.
    rig.setWords(0, 0x0020);
    status.tick();
    EXPECT_EQ(status.stateWordsDrawn(), 4);
    EXPECT_TRUE(status.page().changed());
    EXPECT_EQ(rig.rowTexts()[1], " WARNING-- Over Force");

    rig.setWords(0x0020, 0x0020);
    status.tick();
    EXPECT_EQ(status.stateWordsDrawn(), 5) << "warning to fault is a change";

    // Blanks the state words and forgets what was drawn, so the next tick draws all three rows: 5
    // + 3 is 8.
    status.redrawAll();
    EXPECT_EQ(rig.rowTexts()[1], "        -- Over Force");
    status.tick();
    EXPECT_EQ(status.stateWordsDrawn(), 8) << "after a full redraw every state word is drawn again";
}

TEST(StatusTest, PollsNothingOfflineOrWhilePollingIsOff)
{
    Rig rig(1);
    StatusMonitor& status = rig.open();
    rig.shell.controllerSession.identity.online = false;
    status.tick();
    // Put back online before polling is turned off, so that the second tick is held back by the
    // polling switch alone.
    rig.shell.controllerSession.identity.online = true;
    status.setPolling(false);
    status.tick();
    EXPECT_TRUE(rig.shell.bus.hostBytes().empty());
    EXPECT_EQ(status.rowState(0), StatusState::Unknown);
}

TEST(StatusTest, AStationSwitchIsCapturedByOneTickAndPolledByTheNext)
{
    Rig rig(1);
    rig.addStation('C', ProtocolMode::Soh);
    // Only station C has a fault, so the first row tells which station an answer came from: OK for
    // B, FAIL for C.
    rig.setWords(0, 0, 'B');
    rig.setWords(0x0001, 0, 'C');
    StatusMonitor& status = rig.open();
    status.tick();
    EXPECT_EQ(rig.rowTexts()[0], "      OK-- Feedback Lost");

    rig.shell.controllerSession.identity.stationId = 'C';
    rig.shell.bus.clearWire();
    status.tick();
    EXPECT_EQ(status.station(), 'C');
    EXPECT_TRUE(rig.shell.bus.hostBytes().empty()) << "the capturing tick sends nothing";

    status.tick();
    const std::vector<std::uint8_t> sent = rig.shell.bus.hostBytes();
    ASSERT_GE(sent.size(), 2u);
    // Byte 0 is the 0x01 that opens an SOH frame; the station letter follows it.
    EXPECT_EQ(sent[1], 'C');
    EXPECT_EQ(rig.rowTexts()[0], "    FAIL-- Feedback Lost");
}

TEST(StatusTest, ResetIsRefusedOnTypeSevenAndBelowLevelTwo)
{
    struct Case {
        std::uint8_t type;
        int level;
        std::string text;
        std::string caption;
    };
    // The type is checked before the password: type 7 at level 0 fails both rules and still gets
    // the text about the type.
    const std::vector<Case> cases = {
        {7, 2, std::string(statusResetTypeText), std::string(statusResetTypeCaption)},
        {7, 0, std::string(statusResetTypeText), std::string(statusResetTypeCaption)},
        {1, 1,
         "You must input a password of at least level 2 in order to reset the controller from this screen.",
         "Password Required"},
        {10, 0,
         "You must input a password of at least level 2 in order to reset the controller from this screen.",
         "Password Required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " level " << c.level);
        Rig rig(c.type);
        rig.shell.level = c.level;
        StatusMonitor& status = rig.open();
        rig.shell.scriptedHost.expect(c.text, c.caption);
        status.reset();
        // A refusal sends nothing and leaves the screen open. The dialog itself is checked when
        // the rig is destroyed.
        EXPECT_TRUE(rig.shell.bus.hostBytes().empty());
        EXPECT_FALSE(status.closePending());
    }
}

TEST(StatusTest, ResetSendsTheResetOfEachType)
{
    {
        Rig rig(1);
        rig.open().reset();
        // Type 1 takes the reset as a single code, '0'.
        EXPECT_EQ(rig.shell.bus.find('B')->codesReceived, std::vector<char>{'0'});
    }
    // Types 9 and 10 take the reset as a byte, 0x80, written where their status block starts. The
    // station must therefore hold that byte in memory and have received no code.
    for (const auto& [type, mode, address] :
         {std::tuple{std::uint8_t{9}, ProtocolMode::Soh, 0x10F000u},
          std::tuple{std::uint8_t{10}, ProtocolMode::NineBit, 0x108000u}}) {
        SCOPED_TRACE(int(type));
        Rig rig(type, mode);
        StatusMonitor& status = rig.open();
        status.reset();
        EXPECT_EQ(rig.shell.bus.find('B')->peek(address, 1), std::vector<std::uint8_t>{0x80});
        EXPECT_TRUE(rig.shell.bus.find('B')->codesReceived.empty());
        EXPECT_FALSE(status.closePending());
    }
}

TEST(StatusTest, ALinkErrorIsShownOnceAndTheScreenClosesOnTheNextTick)
{
    Rig rig(1);
    StatusMonitor& status = rig.open();
    // The station stays on the bus but gives no answer, so the read runs into the 5 ms reply
    // timeout.
    rig.shell.bus.find('B')->faults.silent = true;
    rig.shell.scriptedHost.expect(linkErrorMessage('B', LinkError::Timeout), comms);
    status.tick();
    EXPECT_EQ(status.lastError(), LinkError::Timeout);
    EXPECT_TRUE(status.closePending());
    // Closing takes two steps: the failing tick only marks the close as pending, and the next tick
    // makes it due, clears active() and sends nothing.
    EXPECT_FALSE(status.closeDue()) << "the failing tick does not close";

    rig.shell.bus.clearWire();
    status.tick();
    EXPECT_TRUE(status.closeDue());
    EXPECT_FALSE(status.active());
    EXPECT_TRUE(rig.shell.bus.hostBytes().empty()) << "the closing tick does not poll again";
    EXPECT_EQ(rig.shell.scriptedHost.shown.size(), 1u);
}

TEST(StatusTest, AFailedResetAndACloseRequestBothCloseFromTheNextTick)
{
    {
        Rig rig(1);
        StatusMonitor& status = rig.open();
        // A refused command, unlike silence, comes back as AckNotReceived. An error in reset()
        // leads to the same delayed close as one in tick().
        rig.shell.bus.find('B')->faults.nak = true;
        rig.shell.scriptedHost.expect(linkErrorMessage('B', LinkError::AckNotReceived), comms);
        status.reset();
        EXPECT_TRUE(status.closePending());
        status.tick();
        EXPECT_TRUE(status.closeDue());
    }
    {
        Rig rig(1);
        StatusMonitor& status = rig.open();
        EXPECT_FALSE(status.requestClose()) << "a live screen defers the close";
        EXPECT_FALSE(status.closeDue());
        // The tick that carries out the close does so before any poll, which is why the wire is
        // still empty at the end.
        status.tick();
        EXPECT_TRUE(status.closeDue());
        EXPECT_TRUE(status.requestClose()) << "once the tick cleared `active` the close goes through";
        EXPECT_TRUE(rig.shell.bus.hostBytes().empty());
    }
}

TEST(StatusTest, TracesEachTickAndTheWideReadAndItsFailure)
{
    TempDir dir;
    // The trace setting is not tied to an object here and would outlast the test, so it is
    // switched off again below, before the file is read and the directory goes away.
    configureTrace(dir.path(), true);
    {
        Rig rig(9);
        StatusMonitor& status = rig.open();
        status.tick();
        rig.shell.bus.find('B')->faults.silent = true;
        rig.shell.scriptedHost.expect(linkErrorMessage('B', LinkError::Timeout), comms);
        status.tick();
        status.tick();
    }
    configureTrace(dir.path(), false);
    // One group per tick. A good tick writes a and b; the failing one has already written b when
    // the error comes; the closing tick stops after a, before the read.
    EXPECT_EQ(dir.read(traceFileName),
              "status update_window a\nstatus update_window b\n"
              "status update_window a\nstatus update_window b\nstatus update_window error\n"
              "status update_window a\n");
}

TEST(StatusTest, TheDemoLineShowsMovingStatusWords)
{
    // The demo's status words are a function of time; over a few seconds of
    // reads every demo station shows something other than all OK at least once.
    SimShell shell;
    sim::populateDemoBus(shell.bus);
    sim::populateStatusBlocks(shell.bus);
    shell.hostSettings.serial.ports[0].devicePath = "sim";
    shell.hostSettings.serial.replyTimeoutMs = 5;
    ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
    ControllerSession& session = shell.controllerSession;
    session.identity = {'C', 'A', 9, 0, 100, true};
    // Bits from both halves of the 32-bit words get names, since a moving bit without a name would
    // have no row to show it.
    for (int bit : {0, 5, 12, 17, 24, 31})
        session.faults[static_cast<std::size_t>(bit)].name = "bit";
    session.faultCount = 6;
    StatusMonitor status(shell);
    status.tick();
    int notOk = 0;
    // Each comparison adds 1 for a row that is not OK. The words depend on the moment of the read,
    // so the test asks for at least one such row and not for particular ones.
    for (int row = 0; row < status.rowCount(); ++row)
        notOk += status.rowState(row) != StatusState::Ok;
    EXPECT_GE(notOk, 1) << "one bit warns or faults at any time";
    EXPECT_TRUE(shell.scriptedHost.shown.empty());
}

}  // namespace
}  // namespace kvx::test
