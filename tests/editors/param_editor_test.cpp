// The parameter editor's logic against the simulated demo line with the SEK
// setup of station B: committing typed values, red marking, moving between
// rows, the controller commands with their boxes and bytes, stepping values,
// command enabling and the closing questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "editors/param_editor.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/values.h"
#include "sim/demo_bus.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/param_rows.h"
#include "support/scripted_host.h"
#include "support/sim_shell.h"

namespace kvx::test {
namespace {

// The editor tests work at level 1 and count a controller that is not online as offline.
class FakeShell final : public SimShell {
public:
    FakeShell() { level = 1; }
    // Derived from the identity, so a test that sets session.identity.online switches the shell's
    // offline state and the session's together.
    bool offline() const override { return !controllerSession.identity.online; }
};

// Caption of the link's own boxes, and also of the editor's boxes that report a failed read, load
// or save.
constexpr const char* comms = "KVX COMMUNICATIONS";

// The editor runs here against a simulated bus behind a real SerialPort object. The setup comes
// from the demo file and the identity is filled in by hand, so no test depends on the
// identification exchange. The cells are not read from the controller in SetUp; a test that needs
// them calls readValues first.
class ParamEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(bus);
        // Path and timeout have to be in place before openPort. The 5 ms timeout keeps the tests
        // with a silent station short.
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1')) << shell.serialPort.lastError();
        // The type code is in the high byte and the type letter in the low byte: 2 and 'B' (0x42)
        // give 0x0242.
        const std::uint16_t identityWord = (2 << 8) | 'B';
        ASSERT_TRUE(readSetupFile(session, identityWord, std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini",
                                  SetupForm::Plain, host));
        // Type 2, number 2044 and version 205 repeat what the setup's file name says; the final
        // true puts the session online.
        session.identity = {'B', 'B', 2, 2044, 205, true};
        // Starts the record of sent bytes afresh, so an empty hostBytes() later means that the
        // test itself sent nothing.
        bus.clearWire();
    }
    void TearDown() override { host.verifyAllShown(); }

    // Gives the index into session.params and the value cells, searching both sets. This is not an
    // editor row: rows start at the first shown parameter, and editor.paramIndex() converts them.
    // A miss is reported and yields 0.
    int indexNamed(std::string_view name) const
    {
        for (int i = 0; i < session.paramCount; ++i)
            if (session.params[i].name == name)
                return i;
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    // The bytes in the simulated controller at a parameter's address.
    std::vector<std::uint8_t> controllerBytes(int index, std::size_t count) const
    {
        // Looks at station B whatever station the session has moved to, which lets a test see what
        // reached B before a change of station.
        return bus.find('B')->peek(paramAddress(session, index), count);
    }
    // The box is announced first, because read() shows it before returning. Afterwards the pending
    // cells equal the current ones, so no row is red.
    void readValues(ParamEditor& editor)
    {
        host.expect("Read successful.", "Read successful");
        editor.read();
    }

    // The three references below point into this object, so it has to stay the first member.
    FakeShell shell;
    sim::SimBus& bus = shell.bus;
    ControllerSession& session = shell.controllerSession;
    ScriptedHost& host = shell.scriptedHost;
};

TEST_F(ParamEditorTest, RowsOfBothSetsAndTheirTexts)
{
    ParamEditor editor(shell, 1);
    // Set 1 begins at firstShownParam and not at 0, which is why row numbers and parameter indices
    // differ.
    ASSERT_EQ(editor.rowCount(), session.mainSetCount - session.firstShownParam);
    const int heading = rowNamed(editor, "Pressure Loop");
    EXPECT_TRUE(editor.isHeading(heading));
    EXPECT_EQ(editor.pendingText(heading), "");
    // Names are right-aligned in 32 columns: "Pressure Loop" has 13 characters and gets 19 blanks
    // in front.
    EXPECT_EQ(editor.description(heading), std::string(32 - 13, ' ') + "Pressure Loop");
    const int setpoint = rowNamed(editor, "Pressure Setpoint");
    EXPECT_EQ(editor.unitsText(setpoint), " bar        ");
    const int station = rowNamed(editor, "Station Id");
    // The editor writes the addressed station into the station id cells on opening.
    EXPECT_EQ(editor.pendingText(station), "       B     ");
    EXPECT_EQ(editor.currentText(station), "       B     ");
    EXPECT_EQ(editor.statusText(station), "ID field:  0-9, A-Z");
    // The limits go through the same formatter as the row's values, here with one decimal for 0
    // and 350.
    EXPECT_EQ(editor.statusText(setpoint), "Pressure Setpoint:    min=" + formatLimit(ValueCell::fromFloat(0), 1, 'I') +
                                               "    max=" + formatLimit(ValueCell::fromFloat(350), 1, 'I'));
    // Hexadecimal limits are shown as integers in hexadecimal.
    EXPECT_EQ(editor.statusText(rowNamed(editor, "Application Word 0")),
              "Application Word 0:    min=" + formatLimit(ValueCell::fromInt(0), -4, 'W') +
                  "    max=" + formatLimit(ValueCell::fromInt(65535), -4, 'W'));
    // A newly opened editor stands on a row that can be edited.
    EXPECT_FALSE(editor.isHeading(editor.currentRow()));

    ParamEditor second(shell, 2);
    ASSERT_EQ(second.rowCount(), 2);
    EXPECT_NE(second.description(0).find("Ramp Up"), std::string::npos);
    EXPECT_NE(second.description(1).find("Ramp Down"), std::string::npos);
    // Writing the station id on opening touches only the session's cells; neither editor has sent
    // a byte.
    EXPECT_TRUE(bus.hostBytes().empty());
}

TEST_F(ParamEditorTest, CommittingFollowsTheRowsRules)
{
    const int filter = indexNamed("Filter Constant");
    // Negative precision means hexadecimal digits. It is changed before the editor is opened, so
    // the editor never sees the old value.
    session.params[filter].precision = -2;  // a B row shown in two hexadecimal digits
    ParamEditor editor(shell, 1);
    // Integer cells are compared by bits and float cells by value; isFloat says which of the two
    // expected fields counts and the other is left 0.
    struct Case {
        const char* row;
        const char* typed;
        std::uint32_t bits;
        bool isFloat;
        float value;
    };
    // Typed text is brought into the row's range, not refused. 1FF is 511 and becomes 255, 12345
    // in hexadecimal becomes FFFF, Overlap stops at 20 and -20, and Trim at -128. "junk" gives
    // Gamma Correction its minimum 0.5, and 12.9 loses its fraction. A station id takes the first
    // character that is not blank, in upper case. "#" follows a case that left 'Z', so the 'A' is
    // a fallback and not the old value.
    const Case cases[] = {
        {"Station Id", "q", 'Q', false, 0},
        {"Station Id", "  z9", 'Z', false, 0},
        {"Station Id", "#", 'A', false, 0},
        {"Station Id", "", 'A', false, 0},
        {"Filter Constant", "1FF", 255, false, 0},
        {"Filter Constant", "7f", 0x7F, false, 0},
        {"Application Word 0", "12345", 0xFFFF, false, 0},
        {"Application Word 1", "abc", 0xABC, false, 0},
        {"Overlap", "25", 0, true, 20.0f},
        {"Overlap", "-33.3", 0, true, -20.0f},
        {"Gamma Correction", "1.234", 0, true, 1.234f},
        {"Gamma Correction", "junk", 0, true, 0.5f},
        {"Trim", "-200", static_cast<std::uint32_t>(-128), false, 0},
        {"Trim", "12.9", 12, false, 0},
        {"Operating Hours", "2000000", 1000000, false, 0},
    };
    // The cases run in sequence on one editor, so a row typed into twice starts from the result of
    // the case before.
    for (const Case& c : cases) {
        const int row = rowNamed(editor, c.row);
        type(editor, row, c.typed);
        const ValueCell cell = session.pendingValues[editor.paramIndex(row)];
        if (c.isFloat)
            EXPECT_FLOAT_EQ(cell.asFloat(), c.value) << c.row << " <- " << c.typed;
        else
            EXPECT_EQ(cell.bits, c.bits) << c.row << " <- " << c.typed;
        // After a commit the edit field shows the stored value in its formatted form, no longer
        // what was typed.
        EXPECT_EQ(editor.editText(), editor.pendingText(row)) << c.row;
    }
    EXPECT_EQ(editor.pendingText(rowNamed(editor, "Filter Constant")), "        7F   ");
    // The same limit seen in the text: 511 is cut to 255 and shown as FF, in the two digits of
    // precision -2.
    type(editor, rowNamed(editor, "Filter Constant"), "1FF");
    EXPECT_EQ(editor.pendingText(rowNamed(editor, "Filter Constant")), "        FF   ");
    // Committing changes pending cells only; nothing goes to the controller until a load command.
    EXPECT_TRUE(bus.hostBytes().empty());
}

TEST_F(ParamEditorTest, TypingMarksRedAndModifiedAndAnUntouchedRowKeepsItsCell)
{
    ParamEditor editor(shell, 1);
    readValues(editor);
    const int hours = rowNamed(editor, "Operating Hours");
    // A D value above 16 bits is shown in part; moving across it must not cut it.
    session.pendingValues[editor.paramIndex(hours)] = ValueCell::fromInt(0x12345);
    // Four hexadecimal digits cannot show 0x12345 in full. Were the shown text parsed again on
    // leaving the row, the cell would lose its upper digit.
    session.params[editor.paramIndex(hours)].precision = -4;
    editor.moveTo(hours);
    editor.key(RowKey::Next);
    EXPECT_EQ(session.pendingValues[editor.paramIndex(hours)].bits, 0x12345u);
    // Passing over a row without typing is no edit: neither the editor's flag nor the file's is
    // set.
    EXPECT_FALSE(editor.editedNotLoaded());
    EXPECT_FALSE(session.fileModified);

    const int gain = rowNamed(editor, "Proportional Gain");
    EXPECT_FALSE(editor.pendingRed(gain));
    editor.moveTo(gain);
    // Changes the edit text without storing it. The row is red already, so the colour follows the
    // text being typed as well as the cell.
    editor.setEditText("3.5");
    EXPECT_TRUE(editor.pendingRed(gain));  // red while typing
    editor.commit();
    EXPECT_TRUE(editor.pendingRed(gain));
    EXPECT_TRUE(editor.editedNotLoaded());
    EXPECT_TRUE(session.fileModified);
    // Red is kept per row; a neighbour that was not edited stays as it was.
    EXPECT_FALSE(editor.pendingRed(rowNamed(editor, "Flow Gain")));
}

TEST_F(ParamEditorTest, KeysMoveAcrossHeadingsAndWrap)
{
    ParamEditor editor(shell, 1);
    // Looks the row up by name on each call, so the test does not depend on row numbers.
    const auto row = [&](const char* name) { return rowNamed(editor, name); };
    const int last = editor.rowCount() - 1;
    editor.moveTo(row("Symmetry"));
    editor.key(RowKey::Next);
    EXPECT_EQ(editor.currentRow(), row("Pressure Setpoint"));  // over the heading
    editor.key(RowKey::Previous);
    EXPECT_EQ(editor.currentRow(), row("Symmetry"));
    // Wrapping is checked both ways: Next on the last row gives row 0, and Previous from there
    // gives the last row again.
    editor.moveTo(last);
    editor.key(RowKey::Next);
    EXPECT_EQ(editor.currentRow(), 0);
    editor.key(RowKey::Previous);
    EXPECT_EQ(editor.currentRow(), last);

    editor.moveTo(row("Overlap"));
    // PageDown goes to the first row below the next heading, so from Overlap it lands on Pressure
    // Setpoint, under "Pressure Loop".
    editor.key(RowKey::PageDown);
    EXPECT_EQ(editor.currentRow(), row("Pressure Setpoint"));
    editor.key(RowKey::PageDown);
    EXPECT_EQ(editor.currentRow(), row("Flow Setpoint"));
    editor.moveTo(last);  // the last group wraps to the first
    editor.key(RowKey::PageDown);
    EXPECT_EQ(editor.currentRow(), row("Pressure Setpoint"));
    editor.moveTo(row("Flow Gain"));
    editor.key(RowKey::PageUp);  // from two rows up: the heading of its own group
    EXPECT_EQ(editor.currentRow(), row("Flow Setpoint"));
    // Now the cursor is on the first row of its group, so PageUp goes on to the group before.
    editor.key(RowKey::PageUp);
    EXPECT_EQ(editor.currentRow(), row("Pressure Setpoint"));

    // A heading named with blanks only is passed over.
    session.params[editor.paramIndex(row("Flow Loop"))].name = FixedText<39>("   ");
    // Proportional Gain is in the pressure group. With the name of "Flow Loop" blanked, PageDown
    // no longer stops at Flow Setpoint but goes to the group that starts with Station Id.
    editor.moveTo(row("Proportional Gain"));
    editor.key(RowKey::PageDown);
    EXPECT_EQ(editor.currentRow(), row("Station Id"));
}

TEST_F(ParamEditorTest, ReadCopiesTheControllerIntoPendingOrSaysWhyNot)
{
    ParamEditor editor(shell, 1);
    const int setpoint = indexNamed("Pressure Setpoint");
    // A value the controller does not hold, so that the read has something to overwrite.
    session.pendingValues[setpoint] = ValueCell::fromFloat(1.0f);

    session.identity.online = false;
    host.expect("NOT ONLINE", "Read");
    editor.read();
    // The refusal comes before any traffic.
    EXPECT_TRUE(bus.hostBytes().empty());

    session.identity.online = true;
    readValues(editor);
    EXPECT_FALSE(bus.hostBytes().empty());
    EXPECT_FLOAT_EQ(session.pendingValues[setpoint].asFloat(), 125.0f);  // 1250 raw / scale 10
    // A read replaces all pending cells, edited ones included, not just those that differ.
    EXPECT_EQ(session.pendingValues, session.currentValues);
    EXPECT_NE(editor.pendingText(rowNamed(editor, "Pressure Setpoint")).find("125.0"), std::string::npos);
    // The success box is not task modal, unlike the failure box checked at the end of this test.
    EXPECT_FALSE(host.shown.back().modality == Modality::Task);

    // From here the station stays on the bus but no longer answers. Two boxes follow in fixed
    // order: the link reports the timeout, then the editor reports the failed read.
    bus.find('B')->faults.silent = true;
    host.expect("KVX B: TIMEOUT", comms);
    host.expect("Error reading controller.", comms);
    editor.read();
    EXPECT_EQ(host.shown.back().icon, Icon::Error);
    EXPECT_EQ(host.shown.back().modality, Modality::Task);
}

TEST_F(ParamEditorTest, LoadAllWritesThePendingValuesAndOffersToSave)
{
    ParamEditor editor(shell, 1);
    readValues(editor);
    const int filterRow = rowNamed(editor, "Filter Constant");
    // One pending value is made to differ, so that the load has a visible effect in the controller
    // and in the red marking.
    type(editor, filterRow, "42");
    const int filter = editor.paramIndex(filterRow);

    session.identity.online = false;
    host.expect("NOT ONLINE", "Load");
    editor.loadAll();
    session.identity.online = true;

    bus.clearWire();
    // Answering Yes starts the store, which ends with a box of its own; answering No, further
    // below, leaves that box out.
    host.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::Yes);
    host.expect("Load to memory successful.", "Load Successful");
    editor.loadAll();
    // The value is checked in the controller's memory and then in currentValues: after a load the
    // session must agree with what was written.
    EXPECT_EQ(controllerBytes(filter, 1), std::vector<std::uint8_t>{42});
    EXPECT_EQ(session.currentValues[filter].bits, 42u);
    // The store asks for the first parameter's number minus one.
    ASSERT_FALSE(bus.find('B')->storesReceived.empty());
    EXPECT_EQ(bus.find('B')->storesReceived.back(), static_cast<std::uint8_t>(session.params[0].number - 1));
    // Load and store are tracked by separate flags. The load clears the first, the store clears
    // the second, and red disappears because pending and current are equal again.
    EXPECT_FALSE(editor.editedNotLoaded());
    EXPECT_FALSE(editor.loadedNotSaved());
    EXPECT_FALSE(editor.pendingRed(filterRow));

    // Answered No: the values wait to be saved.
    host.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    editor.loadAll();
    // With No the values are in the controller but not stored, and the editor remembers it for the
    // question on closing.
    EXPECT_TRUE(editor.loadedNotSaved());
}

TEST_F(ParamEditorTest, APendingStationIdIsAskedAboutAndThenFollowed)
{
    ParamEditor editor(shell, 1);
    readValues(editor);
    const int stationRow = rowNamed(editor, "Station Id");
    // The lower-case letter is stored as 'F'.
    type(editor, stationRow, "f");

    host.expect("The pending station id is different from the current station id.  Would you like to continue "
                "with this load?",
                "", Answer::No);
    bus.clearWire();
    editor.loadAll();
    // The question comes before the first byte, so No leaves the controller, the session's station
    // and the line untouched.
    EXPECT_TRUE(bus.hostBytes().empty());
    EXPECT_EQ(session.identity.stationId, 'B');

    // A controller answers at F once the station id was written. (Here that
    // is a second, empty controller where a real one keeps its memory, so
    // the Load check would find the values written before the move missing.)
    bus.add('F', 19200, ProtocolMode::Soh, sim::Generation::Newer);
    shell.hostSettings.loadCheck = false;
    host.expect("The pending station id is different from the current station id.  Would you like to continue "
                "with this load?",
                "", Answer::Yes);
    host.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    // Taken just before the load, since earlier steps may have refreshed the title already.
    const int refreshes = shell.titleRefreshes;
    editor.loadAll();
    // Once loaded, the session itself has moved: identity, current text and caption all name F.
    // The last check compares Operating Hours at F and B; F holds the number only because the load
    // wrote it there, while B still has the value read at the start.
    EXPECT_EQ(session.identity.stationId, 'F');
    EXPECT_GT(shell.titleRefreshes, refreshes);
    EXPECT_EQ(editor.currentText(stationRow), "       F     ");
    EXPECT_NE(editor.caption().find('F'), std::string::npos);
    // The parameters after the station id went to the new station.
    EXPECT_EQ(bus.find('F')->peek(paramAddress(session, indexNamed("Operating Hours")), 4),
              bus.find('B')->peek(paramAddress(session, indexNamed("Operating Hours")), 4));
}

TEST_F(ParamEditorTest, ALinkFailingMidLoadKeepsTheCurrentValues)
{
    ParamEditor editor(shell, 1);
    readValues(editor);
    // A full copy, because the check below is on all the cells and not just on the one edited.
    const auto before = session.currentValues;
    type(editor, rowNamed(editor, "Filter Constant"), "99");
    // The station id points to a station nobody answers at: the load breaks
    // at the first parameter after it.
    type(editor, rowNamed(editor, "Station Id"), "G");
    host.expect("The pending station id is different from the current station id.  Would you like to continue "
                "with this load?",
                "", Answer::Yes);
    // The timeout names G: the link has already followed the new station id when the next write
    // fails.
    host.expect("KVX G: TIMEOUT", comms);
    host.expect("Load to controller failed.", comms);
    editor.loadAll();
    EXPECT_EQ(host.shown.back().modality, Modality::Task);
    // A broken load leaves currentValues as they were, although part of the values did arrive. The
    // rows stay marked as edited, so the load can be repeated.
    EXPECT_EQ(session.currentValues, before);
    EXPECT_TRUE(editor.editedNotLoaded());
    EXPECT_FALSE(editor.loadedNotSaved());
    // Filter Constant comes before Station Id in the load order, so its 99 had reached B before
    // the link moved to G.
    EXPECT_EQ(controllerBytes(indexNamed("Filter Constant"), 1), std::vector<std::uint8_t>{99});
}

TEST_F(ParamEditorTest, LoadParameterWritesOneValueAndReadsItBack)
{
    ParamEditor editor(shell, 1);
    readValues(editor);
    const int row = rowNamed(editor, "Pressure Setpoint");
    // type() leaves the editor on this row, and loadParameter() works on the current row.
    type(editor, row, "200");
    bus.clearWire();
    editor.loadParameter();
    const int index = editor.paramIndex(row);
    // The raw value is 200 times the scale of 10, so 2000 or 0x07D0, and lies in memory with the
    // low byte first.
    EXPECT_EQ(controllerBytes(index, 2), (std::vector<std::uint8_t>{0xD0, 0x07}));  // 2000 raw
    EXPECT_FLOAT_EQ(session.currentValues[index].asFloat(), 200.0f);
    // The current cell holds what was read back. Both cells are compared so that a value rounded
    // on its way through the raw form cannot leave the row red.
    EXPECT_EQ(session.pendingValues[index], session.currentValues[index]);
    // A single loaded parameter also waits to be stored; loading alone does not make it permanent.
    EXPECT_TRUE(editor.loadedNotSaved());
    EXPECT_FALSE(editor.editedNotLoaded());
    EXPECT_FALSE(editor.pendingRed(row));

    session.identity.online = false;
    host.expect("NOT ONLINE", "Load");
    editor.loadParameter();
}

TEST_F(ParamEditorTest, SaveInControllerWaitsAndReports)
{
    ParamEditor editor(shell, 1);
    session.identity.online = false;
    host.expect("NOT ONLINE", "Save to memory");
    editor.saveInController();
    session.identity.online = true;

    host.expect("Load to memory successful.", "Load Successful");
    editor.saveInController();
    // Exactly one store: the refused attempt while offline did not reach the controller.
    EXPECT_EQ(bus.find('B')->storesReceived.size(), 1u);
    EXPECT_EQ(host.shown.back().icon, Icon::Information);

    bus.find('B')->faults.silent = true;
    // As with a failed read, the link's box comes first and the editor's after it.
    host.expect("KVX B: TIMEOUT", comms);
    host.expect("Save to memory failed.", comms);
    editor.saveInController();
}

// The pause after the store is the "Y;ms" setting of PELORIN.INI.
TEST_F(ParamEditorTest, SaveInControllerWaitsTheConfiguredStoreDelay)
{
    // Set before the editor is made and before the store is requested, so the pause under test is
    // this one.
    shell.hostSettings.storeDelayMs = 900;
    ParamEditor editor(shell, 1);
    host.expect("Load to memory successful.", "Load Successful");
    // The steady clock cannot be set back during the wait. Only the lower bound is checked, as a
    // busy machine may take longer; the test itself lasts at least 900 ms.
    const auto start = std::chrono::steady_clock::now();
    editor.saveInController();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(ParamEditorTest, IncreaseAndDecreaseStopAtTheLimits)
{
    ParamEditor editor(shell, 1);
    readValues(editor);
    // The kind of cell decides which start field is used. The online flag decides where the result
    // is looked for: online a step changes the controller and the current cell, offline only the
    // pending cell.
    struct Case {
        const char* row;
        float start;      // float cells
        int startInt;     // integer cells
        bool up;
        bool online;
        double expected;
    };
    // Each row is stepped by one unit of its last shown digit: with two decimals 1.0 becomes 1.01
    // and 0.9 becomes 0.89, while an integer goes from 7 to 6. A start at a limit stays there: 2.0
    // and 0.5 for Gamma Correction, 255 and 0 for Filter Constant, 0xFFFF for the application
    // word.
    const Case cases[] = {
        {"Gamma Correction", 1.0f, 0, true, false, 1.01},
        {"Gamma Correction", 2.0f, 0, true, false, 2.0},
        {"Gamma Correction", 0.5f, 0, false, false, 0.5},
        {"Gamma Correction", 0.9f, 0, false, true, 0.89},
        {"Filter Constant", 0, 255, true, false, 255},
        {"Filter Constant", 0, 0, false, false, 0},
        {"Filter Constant", 0, 7, false, true, 6},
        {"Application Word 1", 0, 0xFFFF, true, true, 0xFFFF},
    };
    for (const Case& c : cases) {
        session.identity.online = c.online;
        const int row = rowNamed(editor, c.row);
        editor.moveTo(row);
        const int i = editor.paramIndex(row);
        ValueCell start = holdsFloat(session, i) ? ValueCell::fromFloat(c.start) : ValueCell::fromInt(c.startInt);
        // Both cells get the same start, so the case is independent of the one before, and a
        // change offline in the current cell would be seen.
        session.pendingValues[i] = start;
        session.currentValues[i] = start;
        // The cells were changed behind the editor's back; without this its edit text would still
        // show the old value.
        editor.refreshFromSession();
        bus.clearWire();
        c.up ? editor.increase() : editor.decrease();
        const ValueCell& changed = c.online ? session.currentValues[i] : session.pendingValues[i];
        const double value = holdsFloat(session, i) ? changed.asFloat() : changed.asInt();
        EXPECT_NEAR(value, c.expected, 1e-5) << c.row << (c.up ? " up" : " down");
        // Bytes are sent exactly when online, even for 0xFFFF, which is at its limit already.
        EXPECT_EQ(bus.hostBytes().empty(), !c.online) << c.row;
        if (c.online)
            EXPECT_EQ(session.pendingValues[i], session.currentValues[i]);
        else
            EXPECT_EQ(session.currentValues[i], start);
    }
    // Online at the minimum: nothing changes, the value is written all the same.
    session.identity.online = true;
    const int filterRow = rowNamed(editor, "Filter Constant");
    editor.moveTo(filterRow);
    session.currentValues[editor.paramIndex(filterRow)] = ValueCell::fromInt(0);
    // The controller gets a 5 that the session does not know of. Finding 0 there afterwards proves
    // that decrease() wrote the value although it did not change it.
    bus.find('B')->poke(paramAddress(session, editor.paramIndex(filterRow)), std::vector<std::uint8_t>{5});
    editor.decrease();
    EXPECT_EQ(controllerBytes(editor.paramIndex(filterRow), 1), std::vector<std::uint8_t>{0});
    EXPECT_TRUE(editor.loadedNotSaved());
    // The station id row is never stepped.
    editor.moveTo(rowNamed(editor, "Station Id"));
    bus.clearWire();
    // Online and with the row selected, the step is still ignored; a station id changed this way
    // would move the controller to another address.
    editor.increase();
    EXPECT_TRUE(bus.hostBytes().empty());
}

TEST_F(ParamEditorTest, CommandsFollowTheLevelAndTheOnlineState)
{
    ParamEditor editor(shell, 1);
    // The table below assumes that editing needs level 1, so the setup's entry is checked first.
    ASSERT_EQ(session.screenLevels[parameterScreenEntry].editLevel, 1);
    struct Case {
        int level;
        bool online;
        bool read, step, load;
    };
    // Reading needs only the online state, stepping only the level, and loading or saving in the
    // controller needs both. The four cases are all combinations of the two.
    for (const Case c : {Case{0, false, false, false, false}, Case{0, true, true, false, false},
                         Case{1, false, false, true, false}, Case{1, true, true, true, true}}) {
        // Level and online state are changed under an open editor, so enabled() has to look at
        // them on each call and must not remember them from opening.
        shell.level = c.level;
        session.identity.online = c.online;
        EXPECT_EQ(editor.enabled(paramcmd::read), c.read) << c.level << c.online;
        EXPECT_EQ(editor.enabled(paramcmd::increase), c.step) << c.level << c.online;
        EXPECT_EQ(editor.enabled(paramcmd::decrease), c.step) << c.level << c.online;
        for (int command : {paramcmd::loadAll, paramcmd::loadParam, paramcmd::saveInController})
            EXPECT_EQ(editor.enabled(command), c.load) << command << " " << c.level << c.online;
        for (int command : {paramcmd::open, paramcmd::save, paramcmd::saveAs, paramcmd::remove, paramcmd::print,
                            paramcmd::calc, paramcmd::exit, paramcmd::connect})
            EXPECT_TRUE(editor.enabled(command)) << command;
        // Stays disabled in all four combinations.
        EXPECT_FALSE(editor.enabled(paramcmd::generateHex));
    }
    // A disabled command does nothing however it arrives.
    shell.level = 0;
    session.identity.online = true;
    bus.clearWire();
    // run() checks enabled() itself and answers false, so a shortcut or a late message cannot get
    // past a greyed menu entry.
    EXPECT_FALSE(editor.run(paramcmd::loadAll));
    EXPECT_FALSE(editor.run(paramcmd::increase));
    EXPECT_TRUE(bus.hostBytes().empty());
}

TEST_F(ParamEditorTest, ClosingAsksToLoadOrToSave)
{
    {
        // The three blocks each open an editor of their own on the same session, so the cells left
        // by one block are the starting point of the next.
        ParamEditor editor(shell, 1);
        readValues(editor);
        type(editor, rowNamed(editor, "Flow Gain"), "3");
        host.expect("Would you like to load the parameter changes to the controller before exiting?", "load changes",
                    Answer::Yes);
        // Yes runs the normal load with its own question about storing. Here that is answered No,
        // and closing() asks nothing further.
        host.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
        editor.closing();
        // The typed 3 is now in the current cell, so the load was really carried out.
        EXPECT_FLOAT_EQ(session.currentValues[indexNamed("Flow Gain")].asFloat(), 3.0f);
    }
    {
        ParamEditor editor(shell, 1);
        editor.moveTo(rowNamed(editor, "Filter Constant"));
        // Online, a step writes the value at once. Nothing is left to load, only to store, and
        // closing() therefore asks its other question.
        editor.increase();
        host.expect("Would you like to save your changes to memory before exiting?", "load changes", Answer::No);
        editor.closing();
    }
    {
        ParamEditor editor(shell, 1);
        // An edited value is pending, but it could not be loaded without a connection.
        type(editor, rowNamed(editor, "Flow Gain"), "4");
        session.identity.online = false;
        editor.closing();  // offline: no question
    }
}

TEST_F(ParamEditorTest, CaptionFollowsTheSessionsFile)
{
    ParamEditor editor(shell, 1);
    // rfind with position 0 tests for a prefix: the result is 0 only if the caption begins with
    // this text.
    EXPECT_EQ(editor.caption().rfind("Parameters for", 0), 0u);
    session.fileName = "/tmp/B240315.SEK";
    session.fileNameKnown = true;
    session.fileModified = true;
    // The caption has the file's name without its directory checked here, together with the mark
    // for unsaved changes.
    EXPECT_NE(editor.caption().find("B240315.SEK"), std::string::npos);
    EXPECT_NE(editor.caption().find("modified"), std::string::npos);

    // A setup without a second set closes the second editor.
    ParamEditor second(shell, 2);
    // Two changes are made at once, as if another controller had been connected: the second set is
    // gone and the station is C.
    session.secondSetCount = 0;
    session.identity.stationId = 'C';
    // The result says whether the editor still has rows to show: false for set 2, which is now
    // empty, and true for set 1.
    EXPECT_FALSE(second.refreshFromSession());
    EXPECT_TRUE(editor.refreshFromSession());
    // A refresh also repeats what opening does and writes the new station into the pending station
    // id cell.
    EXPECT_EQ(session.pendingValues[session.stationIdParam].byte(0), 'C');
}

}  // namespace
}  // namespace kvx::test
