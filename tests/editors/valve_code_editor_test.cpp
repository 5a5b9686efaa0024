// The valve code library and the Valve Code dialog's logic against the
// simulated demo controllers: reading the library in blocks, its list and
// code texts, choosing and typing codes, and the load order by type.
#include <gtest/gtest.h>

#include "editors/valve_code_editor.h"
#include "editors/valve_library.h"
#include "link/memory_map.h"
#include "support/demo_session.h"

namespace kvx::test {
namespace {

// The word addresses the host wrote to, in order (SOH-mode writes: 01, station, '7', low, high).
std::vector<std::uint16_t> writtenAddresses(const sim::SimBus& bus, char station)
{
    // Holds what the host has sent since the wire was last cleared, so a test calls clearWire
    // before the command whose writes it wants to list.
    const std::vector<std::uint8_t> bytes = bus.hostBytes();
    std::vector<std::uint16_t> addresses;
    // Five bytes make up the part examined, hence i + 4. The bytes 01 'B' '7' 06 81 give 0x8106,
    // as the low address byte comes first.
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i)
        if (bytes[i] == 0x01 && bytes[i + 1] == std::uint8_t(station) && bytes[i + 2] == '7')
            addresses.push_back(std::uint16_t(bytes[i + 3] | bytes[i + 4] << 8));
    return addresses;
}

TEST(ValveLibraryTest, EntriesAndTheirTextsByType)
{
    std::array<std::uint8_t, valveEntrySize> bytes{};
    const std::string name = "ABCDEFGHIJKLMN";  // longer than the 11 characters kept
    // Fills the first 12 bytes with letters, so the twelfth, L, shows that the name is cut at 11.
    // The code follows in bytes 12 and 13.
    std::copy(name.begin(), name.begin() + 12, bytes.begin());
    bytes[12] = 0x05;
    bytes[13] = 0x01;
    EXPECT_EQ(valveEntryFrom(bytes, typeCodeSek).name, "ABCDEFGHIJK");
    EXPECT_EQ(valveEntryFrom(bytes, typeCodeSek).code, 0x0105);
    EXPECT_EQ(valveEntryFrom(bytes, typeCodeSzz).code, 0x0501);  // most significant byte first

    ValveLibrary library;
    // The four entries cover a named code 0, two ordinary valves and a blank entry. Code 0 is
    // listed for SZZ alone, and the blank entry is left out for both types.
    library.entries = {{"CUSTOM", 0, {}}, {"PV40-S", 12, {}}, {"", 0, {}}, {"HV25-F", 21, {}}};
    EXPECT_EQ(listedValveEntries(library, typeCodeSek), (std::vector<int>{1, 3}));
    EXPECT_EQ(listedValveEntries(library, typeCodeSzz), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(valveListLine(library.entries[1], typeCodeSek), "12 - PV40-S ");
    EXPECT_EQ(valveListLine(library.entries[1], typeCodeBir), "  012 - PV40-S ");
    EXPECT_EQ(currentValveCodeText(library, typeCodeSek, 12), "   012 - PV40-S  ");
    // Bit 15 is not part of the code: it is taken off before the library is searched and shown as
    // a trailing C.
    EXPECT_EQ(currentValveCodeText(library, typeCodeSek, 0x8000 | 21), "   021 - HV25-F C");
    // A code the library does not hold is shown as a bare number, without a name.
    EXPECT_EQ(currentValveCodeText(library, typeCodeSek, 40), "    40         ");
    EXPECT_EQ(currentValveCodeText(library, typeCodeSek, 0x8000 | 40), "    40  C      ");
    EXPECT_EQ(currentValveCodeText(library, typeCodeSzz, 0), "   000 - CUSTOM  ");
}

// There is no SetUp here: the tests need different controller types, so each one chooses its own
// and reads the values itself where it needs them.
class ValveCodeEditorTest : public ::testing::Test {
protected:
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    DemoShell shell;
    ControllerSession& s = shell.controllerSession;
};

TEST_F(ValveCodeEditorTest, TheLibraryIsReadIn64ByteBlocksWithTheWaitCursor)
{
    shell.use(demoSek);
    shell.readValues();
    // Reading the values may already have used requests, so only the difference made by opening
    // the editor is counted.
    const std::size_t before = shell.bus.find('B')->requestsAnswered;
    ValveCodeEditor editor(shell);
    // 43 full blocks of 64 bytes make 2752, and a 44th fetches the remaining 48.
    EXPECT_EQ(shell.bus.find('B')->requestsAnswered - before, 44u);  // 2800 bytes
    EXPECT_FALSE(shell.scriptedHost.waitCursorOn);
    EXPECT_EQ(editor.library().entries.size(), valveEntryCount);
    EXPECT_EQ(editor.codeLines(),
              (std::vector<std::string>{"12 - PV40-S ", "13 - PV63-S ", "21 - HV25-F ", "22 - HV10-F "}));
    EXPECT_EQ(editor.currentCodeText(), "   012 - PV40-S  ");
    // The pending code is 12, which is the first line of the list.
    EXPECT_EQ(editor.pendingLine(), 0);
    EXPECT_EQ(editor.currentNumber(0), "   2.5 ");
    EXPECT_EQ(editor.currentBitsText(ValveBits::Mode), "00");
    EXPECT_EQ(editor.currentBitsText(ValveBits::Solenoid), "Fast");
    EXPECT_EQ(editor.loopLabel(), "Driver Loop");
}

TEST_F(ValveCodeEditorTest, AFailedReadKeepsTheEntriesReadAndSaysSoOnce)
{
    shell.use(demoSek);
    sim::SimController& sek = *shell.bus.find('B');
    // Setting a hook replaces the one in place, so the earlier hook is kept and called first;
    // otherwise the simulation would lose what it does on a read.
    auto previous = sek.readHookForChaining();
    sek.setReadHook([previous](sim::SimController& self, std::uint32_t from, std::size_t count) {
        if (previous)
            previous(self, from, count);
        // The first two blocks, 128 bytes, are answered. From the third on the controller stays
        // silent, which the host sees as a timeout.
        if (from >= memory::valveLibrary + 128)
            self.faults.silent = true;
    });
    shell.scriptedHost.expect("Error reading 4 ", "Read Error");
    ValveCodeEditor editor(shell);
    EXPECT_EQ(editor.library().error, LinkError::Timeout);
    EXPECT_LE(editor.library().entries.size(), 6u);
    // The count is given as a range around what two blocks can hold; the four named valves lie
    // within it, so the list is still complete.
    EXPECT_GE(editor.library().entries.size(), 4u);
    EXPECT_EQ(editor.codeLines().size(), 4u);
    // The failed read takes the session offline, refreshes the title once and leaves Load
    // unavailable.
    EXPECT_FALSE(s.identity.online);
    EXPECT_EQ(shell.titleRefreshes, 1);
    EXPECT_FALSE(editor.enabled(sekcmd::load));
}

TEST_F(ValveCodeEditorTest, ChoosingOrTypingACodeAppliesItsEntry)
{
    shell.use(demoSek);
    shell.readValues();
    ValveCodeEditor editor(shell);
    // Choosing a line fills in the whole entry: parameter 3 takes the code, 4 to 7 its numbers,
    // and the words 0 and 1 its bits.
    editor.selectLine(2);  // 21 - HV25-F
    EXPECT_EQ(s.pendingValues[3].bits, 21u);
    EXPECT_FLOAT_EQ(s.pendingValues[4].asFloat(), 0.0f);
    EXPECT_FLOAT_EQ(s.pendingValues[5].asFloat(), 1.0f);
    EXPECT_FLOAT_EQ(s.pendingValues[6].asFloat(), 90.0f);
    EXPECT_FLOAT_EQ(s.pendingValues[7].asFloat(), 0.5f);
    EXPECT_EQ(s.pendingValues[0].bits, 0x0019u);
    EXPECT_EQ(s.pendingValues[1].bits, 0x2130u);  // bits 12-14 cleared, then the mode word added
    EXPECT_EQ(editor.pendingNumber(2), "  90.0 ");
    EXPECT_TRUE(editor.flags().editedNotLoaded);
    EXPECT_TRUE(s.fileModified);

    // The number at the start of the text counts, after leading blanks: "12abc" gives 12 and a
    // full list line gives its code. An unknown 99 is stored although no line is selected, whereas
    // "abc" and "0" change nothing.
    struct Typed {
        const char* text;
        bool selects;
        unsigned code;
    };
    // A code the library does not hold becomes the pending code as typed.
    const Typed typed[] = {{"12abc", true, 12}, {"  22", true, 22}, {"99", false, 99}, {"abc", false, 99},
                           {"0", false, 99},    {"13 - PV63-S ", true, 13}};
    // The rows build on each other in one editor: the 99 expected for "abc" and "0" is what the
    // row before them left.
    for (const Typed& t : typed) {
        EXPECT_EQ(editor.typeCode(t.text), t.selects) << t.text;
        EXPECT_EQ(s.pendingValues[3].bits, t.code) << t.text;
    }
    EXPECT_EQ(editor.codeText(), "13 - PV63-S ");

    // Get Defaults puts the entry's mode bits in, as choosing does: the
    // application's bits of parameter 1 stay.
    s.pendingValues[1] = ValueCell::fromInt(0x0FFF);
    editor.getDefaults();
    EXPECT_EQ(s.pendingValues[1].bits, 0x1FFFu);
    EXPECT_FLOAT_EQ(s.pendingValues[4].asFloat(), 3.0f);

    editor.setNumber(0, "55");  // held within the overlap's limits
    EXPECT_FLOAT_EQ(s.pendingValues[4].asFloat(), 20.0f);
    // Choice 2 sets both bits of the mask 0x8004 and choice 0 clears both. The mask keeps the
    // other bits of the word out of the comparison.
    editor.chooseBits(ValveBits::Solenoid, 2);
    EXPECT_EQ(s.pendingValues[0].bits & 0x8004u, 0x8004u);
    editor.chooseBits(ValveBits::Solenoid, 0);
    EXPECT_EQ(s.pendingValues[0].bits & 0x8004u, 0u);
}

// Get Defaults applies the entry the list shows: the pending code's, right
// after opening as after a Read that brought another code back.
TEST_F(ValveCodeEditorTest, GetDefaultsAppliesTheEntryTheListShows)
{
    shell.use(demoSek);
    shell.readValues();
    ValveCodeEditor editor(shell);
    // Moves two numbers away from the entry's 2.5 and 100, so that Get Defaults has something
    // visible to restore.
    s.pendingValues[4] = ValueCell::fromFloat(7.0f);
    s.pendingValues[6] = ValueCell::fromFloat(80.0f);
    editor.getDefaults();  // 12 - PV40-S
    EXPECT_FLOAT_EQ(s.pendingValues[4].asFloat(), 2.5f);
    EXPECT_FLOAT_EQ(s.pendingValues[6].asFloat(), 100.0f);
    EXPECT_TRUE(editor.flags().editedNotLoaded);

    // Makes 21 the last line chosen. Read then brings back the controller's 12, so defaults taken
    // from the last choice instead of the pending code would give 90 below.
    editor.selectLine(2);  // 21 - HV25-F
    shell.scriptedHost.expect("Read successful.", "Read successful");
    ASSERT_TRUE(editor.run(sekcmd::read));
    ASSERT_EQ(editor.pendingLine(), 0);
    // Another number put off its default, to prove that the command applies the entry and does not
    // merely keep what Read brought.
    s.pendingValues[7] = ValueCell::fromFloat(-3.0f);
    ASSERT_TRUE(editor.run(sekcmd::defaults));
    EXPECT_EQ(s.pendingValues[3].bits, 12u);
    EXPECT_FLOAT_EQ(s.pendingValues[6].asFloat(), 100.0f);  // PV40-S's, not HV25-F's 90
    EXPECT_FLOAT_EQ(s.pendingValues[7].asFloat(), 0.0f);
    EXPECT_EQ(s.pendingValues[0].bits, 0x0015u);
    EXPECT_EQ(s.pendingValues[1].bits, 0x1130u);  // the application's bits kept, PV40-S's mode added
}

TEST_F(ValveCodeEditorTest, LoadWarnsThenWritesTheScreensParametersInOrderAndReadsThemBack)
{
    shell.use(demoSek);
    shell.readValues();
    ValveCodeEditor editor(shell);
    editor.selectLine(3);  // 22 - HV10-F
    // Drops the traffic of reading the library, so the addresses below come from the load alone.
    shell.bus.clearWire();
    shell.scriptedHost.expect("Please Note:  Only the values on this screen will be loaded.", "WARNING");
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    ASSERT_TRUE(editor.run(sekcmd::load));
    // A parameter's address is 0x8100 plus twice its number. The code, parameter 3, goes first at
    // 0x8106, followed by 0, 1 and 4 to 7.
    EXPECT_EQ(writtenAddresses(shell.bus, 'B'),
              (std::vector<std::uint16_t>{0x8106, 0x8100, 0x8102, 0x8108, 0x810A, 0x810C, 0x810E}));
    EXPECT_EQ(shell.controllerBytes(3, 2), (std::vector<std::uint8_t>{22, 0}));
    EXPECT_EQ(editor.currentCodeText(), "   022 - HV10-F  ");
    EXPECT_EQ(s.currentValues[4], s.pendingValues[4]);
    // Answering No to the save question leaves the loaded values marked as not saved.
    EXPECT_TRUE(editor.flags().loadedNotSaved);
}

TEST_F(ValveCodeEditorTest, SejHasNoGammaCorrectionToLoadOrReadBack)
{
    shell.use(demoSej);
    shell.readValues();
    ValveCodeEditor editor(shell);
    EXPECT_EQ(editor.codeLines(), (std::vector<std::string>{"7 - PV40-S ", "8 - PV63-S "}));
    EXPECT_FALSE(editor.gammaShown());
    // Kept to show that choosing a valve leaves parameter 5 alone on this type.
    const ValueCell gamma = s.pendingValues[5];
    editor.selectLine(1);
    EXPECT_EQ(s.pendingValues[5], gamma);
    // A marker in the current value only. The controller was never given it, so reading parameter
    // 5 back would overwrite it.
    s.currentValues[5] = ValueCell::fromFloat(1.75f);
    shell.bus.clearWire();
    shell.scriptedHost.expect("Please Note:  Only the values on this screen will be loaded.", "WARNING");
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    editor.loadAll();
    // The same order as for SEK, but without 0x810A, the address of parameter 5.
    EXPECT_EQ(writtenAddresses(shell.bus, 'E'),
              (std::vector<std::uint16_t>{0x8106, 0x8100, 0x8102, 0x8108, 0x810C, 0x810E}));
    EXPECT_FLOAT_EQ(s.currentValues[5].asFloat(), 1.75f);  // not read back
}

TEST_F(ValveCodeEditorTest, SzzListsItsCustomEntryAndLeavesTheModeBitsAlone)
{
    shell.use(demoSzz);
    shell.readValues();
    ValveCodeEditor editor(shell);
    EXPECT_EQ(editor.codeLines(),
              (std::vector<std::string>{"  000 - CUSTOM ", "  005 - SV16-P ", "  006 - SV32-P "}));
    EXPECT_EQ(editor.currentCodeText(), "   005 - SV16-P  ");
    EXPECT_FALSE(editor.modeBitsShown());
    EXPECT_EQ(editor.loopLabel(), "Valve Loop");
    EXPECT_EQ(editor.currentBitsText(ValveBits::Mode), "");
    // This type has no mode bits, so the choice must leave parameter 1 as it was read.
    editor.chooseBits(ValveBits::Mode, 3);
    EXPECT_EQ(s.pendingValues[1], s.currentValues[1]);
    editor.chooseBits(ValveBits::Loop, 1);  // the valve loop is bit 2 of the first word
    EXPECT_EQ(s.pendingValues[0].bits, 0x0025u);
    // The entry sets the first word too: bit 2, just switched on by the loop choice, is off again,
    // and 0x0025 becomes 0x0021.
    editor.selectLine(2);
    EXPECT_FLOAT_EQ(s.pendingValues[4].asFloat(), 1.0f);
    EXPECT_EQ(s.pendingValues[0].bits, 0x0021u);
}

}  // namespace
}  // namespace kvx::test
