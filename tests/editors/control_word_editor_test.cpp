// The control word editor's logic: the field coding by choice count, which
// cells hold the words by type, the Reserved refusal, the texts offline and
// without a control word, and the commands against the simulated demo line.
#include <gtest/gtest.h>

#include "editors/control_word_editor.h"
#include "editors/control_word_fields.h"
#include "support/demo_session.h"

namespace kvx::test {
namespace {

// All choices carry the same text, since the coding tests depend on the count alone: it decides
// how many bits the field takes. With 8 choices the loop fills indexes 0 to 7.
ControlWordField fieldWith(int choiceCount)
{
    ControlWordField field;
    field.name = "Field";
    field.choiceCount = choiceCount;
    for (int k = 0; k < choiceCount; ++k)
        field.choices[std::size_t(k)] = "             Choice";
    return field;
}

// The index modulo 16 gives the field's lowest bit, so index 17 means bit 1. Up to 2 choices take
// one bit, 3 or 4 take two, 5 to 8 take three. A one-bit field is inverted: a set bit is choice 0
// and a clear bit choice 1. Wider fields hold the choice number itself, lowest bit first.
TEST(ControlWordFieldsTest, AChoiceTakesOneTwoOrThreeBitsAndLosesThosePastBit15)
{
    struct Case {
        int choices, index;
        std::uint16_t word;
        int choice;
    };
    // The fifth-from-last kind of case matters to callers: a five-choice field over 0x0060 gives
    // 6, past its last choice, because the raw bits are returned without a check against the
    // choice count.
    const Case cases[] = {
        {2, 17, 0x0002, 0},  // index 17: bit 1 of word 1; set is choice 0 ("ON")
        {2, 17, 0xFFFD, 1},
        {1, 0, 0x0001, 0},
        {3, 6, 0x0080, 2},
        {4, 6, 0x00C0, 3},
        {5, 4, 0x0060, 6},   // bits 5 and 6 set, bit 4 clear
        {8, 4, 0x0070, 7},
        {8, 14, 0xC000, 3},  // bits 14 and 15; bit 16 is lost
        {4, 47, 0x8000, 1},  // bit 15 of word 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldChoice(fieldWith(c.choices), c.index, c.word), c.choice)
            << c.choices << " choices at " << c.index << " in " << std::hex << c.word;

    struct Write {
        int choices, index;
        std::uint16_t before;
        int choice;
        std::uint16_t after;
    };
    // A write has to clear the field's old bits before it sets the new ones: choice 0 over 0x0003
    // in a three-choice field must give 0x0000. Choice 6 at index 4 sets bits 5 and 6, so 0x8001
    // becomes 0x8061 with bits 0 and 15 kept.
    const Write writes[] = {
        {2, 17, 0x0000, 0, 0x0002},
        {2, 17, 0xFFFF, 1, 0xFFFD},
        {5, 4, 0x8001, 6, 0x8061},  // only bits 4-6 change
        {8, 14, 0x0000, 7, 0xC000}, // the third bit would be bit 16
        {3, 0, 0x0003, 0, 0x0000},
    };
    for (const Write& w : writes)
        EXPECT_EQ(withFieldChoice(fieldWith(w.choices), w.index, w.before, w.choice), w.after)
            << w.choices << " choices at " << w.index;
}

// Types with fixed places use the first two or three cells whatever controlWordParam says, which
// is why it is set to 7 here. The other types use the one cell that controlWordParam names.
TEST(ControlWordFieldsTest, TheWordsLiveInCellsByType)
{
    ControllerSession s;
    s.paramCount = 10;
    s.controlWordParam = 7;
    const std::pair<std::uint8_t, std::vector<int>> cases[] = {
        {typeCodeSek, {0, 1, 2}}, {typeCodeSzz, {0, 1, 2}}, {typeCodeBir, {0, 1, 2}}, {typeCodeQor, {0, 1}},
        {typeCodeTov, {7}},       {typeCodeSej, {7}},       {typeCodeLuf, {7}},
    };
    for (const auto& [type, cells] : cases) {
        s.identity.typeCode = type;
        EXPECT_EQ(controlWordCells(s), cells) << int(type);
    }
    s.identity.typeCode = typeCodeTov;
    // A negative parameter number means the setup names no control word, and the cell list must
    // then be empty instead of holding -1 as an index.
    s.controlWordParam = -1;
    EXPECT_TRUE(controlWordCells(s).empty());
    s.identity.typeCode = typeCodeSek;
    // Two parameters leave no room for cell 2, and the answer is no cells at all, not the two that
    // would fit.
    s.paramCount = 2;  // a setup shorter than its words
    EXPECT_TRUE(controlWordCells(s).empty());
}

class ControlWordEditorTest : public ::testing::Test {
protected:
    // A box that a test expected but the editor did not show fails the test here, so the tests
    // need no check of their own at the end.
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    DemoShell shell;  // before the reference into it
    ControllerSession& s = shell.controllerSession;
};

TEST_F(ControlWordEditorTest, AFieldAtIndex17OnType2TogglesBit1OfCell1)
{
    // Passing false keeps the shell offline, so the choices below may change the pending cells but
    // must send nothing on the bus.
    shell.use(demoSek, false);
    ControlWordField& field = s.controlWordFields[17];
    field.name = "Hold";
    field.choiceCount = 2;
    field.choices[0] = "                 ON";
    field.choices[1] = "                OFF";
    // A field becomes a row through its entry in definedFields. This one is appended after the
    // demo's own fields, so it is the last row of the editor opened below.
    s.definedFields[std::size_t(s.definedFieldCount++)] = 17;

    ControlWordEditor editor(shell);
    const int row = editor.rowCount() - 1;
    // Three different words let the checks tell a write to the wrong cell from a right one. Choice
    // 0 is ON and sets bit 1, so cell 1 goes from 0x0100 to 0x0102, and choice 1 clears it again.
    s.pendingValues[0] = ValueCell::fromInt(0x1234);
    s.pendingValues[1] = ValueCell::fromInt(0x0100);
    s.pendingValues[2] = ValueCell::fromInt(0x00FF);
    ASSERT_TRUE(editor.choose(row, 0));
    EXPECT_EQ(s.pendingValues[1].bits, 0x0102u);
    EXPECT_EQ(editor.pendingChoice(row), 0);
    ASSERT_TRUE(editor.choose(row, 1));
    EXPECT_EQ(s.pendingValues[1].bits, 0x0100u);
    EXPECT_EQ(s.pendingValues[0].bits, 0x1234u);
    EXPECT_EQ(s.pendingValues[2].bits, 0x00FFu);
    EXPECT_TRUE(editor.flags().editedNotLoaded);
    EXPECT_TRUE(s.fileModified);
    EXPECT_TRUE(shell.bus.hostBytes().empty());
}

TEST_F(ControlWordEditorTest, OnType11AChoiceWritesOnlyCells0And1)
{
    shell.use(demoTov, false);
    // The type is changed after the demo setup is in place: the fields and the control word
    // parameter stay those of the demo, while the words now belong in cells 0 and 1.
    s.identity.typeCode = typeCodeQor;
    ControlWordEditor editor(shell);
    // The high half of each cell is filled too, because a choice may change only the field's bits:
    // 0xAAAA0000 must become 0xAAAA0001, not 0x00000001.
    for (int i = 0; i < 4; ++i)
        s.pendingValues[std::size_t(i)] = ValueCell::fromInt(0xAAAA0000 + i);
    const int cwCell = s.controlWordParam;
    // Copied after the loop, so the comparison also holds if the parameter is one of cells 0 to 3.
    // This is the cell that the demo's own type would have written.
    const ValueCell controlWord = s.pendingValues[std::size_t(cwCell)];
    ASSERT_TRUE(editor.choose(0, 0));  // "Loop Enable" ON: bit 0 of word 0
    EXPECT_EQ(s.pendingValues[0].bits, 0xAAAA0001u);
    EXPECT_EQ(s.pendingValues[1].bits, 0xAAAA0001u);
    EXPECT_EQ(s.pendingValues[2].bits, 0xAAAA0002u);
    EXPECT_EQ(s.pendingValues[3].bits, 0xAAAA0003u);
    EXPECT_EQ(s.pendingValues[std::size_t(cwCell)], controlWord);
}

TEST_F(ControlWordEditorTest, AReservedChoiceIsRefusedAndTheWordStays)
{
    shell.use(demoTov, false);
    // The text is padded with spaces like every other choice, and the refusal has to recognise it
    // all the same.
    s.controlWordFields[2].choices[2] = "           Reserved";  // "Command Source"
    ControlWordEditor editor(shell);
    const auto cell = std::size_t(s.controlWordParam);
    // Bit 2 is the lowest bit of this field, so 0x0004 reads as choice 1. Starting from a choice
    // other than 0 shows that a refusal neither clears the field nor writes the new choice.
    s.pendingValues[cell] = ValueCell::fromInt(0x0004);  // Command Source "Serial"
    ASSERT_EQ(editor.pendingChoice(2), 1);
    shell.scriptedHost.expect("Reserved is an invalid selection.", "Invalid Selection");
    EXPECT_FALSE(editor.choose(2, 2));
    EXPECT_EQ(s.pendingValues[cell].bits, 0x0004u);
    EXPECT_EQ(editor.pendingChoice(2), 1);
    EXPECT_FALSE(editor.flags().editedNotLoaded);
    EXPECT_FALSE(s.fileModified);
}

TEST_F(ControlWordEditorTest, OfflineEveryCurrentTextIsTheChoiceOfAnAllZeroWord)
{
    shell.use(demoTov, false);
    // The current word gets all its bits set so that a text taken from it would differ. With a
    // word of zero, one-bit fields show choice 1, such as OFF in row 0, and wider ones show choice
    // 0.
    s.currentValues[std::size_t(s.controlWordParam)] = ValueCell::fromInt(0xFFFF);
    ControlWordEditor editor(shell);
    ASSERT_EQ(editor.rowCount(), 4);
    EXPECT_EQ(editor.name(0), "Loop Enable");
    EXPECT_EQ(editor.currentText(0), "                OFF");
    EXPECT_EQ(editor.currentText(1), "                 On");
    EXPECT_EQ(editor.currentText(2), "             Analog");
    EXPECT_EQ(editor.currentText(3), "           Inverted");
    EXPECT_FALSE(editor.enabled(editorcmd::read));
    EXPECT_FALSE(editor.enabled(editorcmd::loadAll));
    EXPECT_EQ(editor.caption().substr(0, 20), "Control Word for TOV");
    EXPECT_TRUE(shell.bus.hostBytes().empty());
}

// A type that keeps its word in the control word parameter, with a setup
// that names none: the editor says so and reads and writes no word.
TEST_F(ControlWordEditorTest, WithoutAControlWordParameterNothingIsShownOrWritten)
{
    shell.use(demoTov, true);
    // Changed before the editor is built, so that it opens online on a setup without a word. Rows
    // still exist, but each has choice -1, an empty text and a refused choose.
    s.controlWordParam = -1;
    ControlWordEditor editor(shell);
    EXPECT_FALSE(editor.hasWords());
    EXPECT_NE(std::string(ControlWordEditor::noWordText).find("defines no control word"), std::string::npos);
    for (int row = 0; row < editor.rowCount(); ++row) {
        EXPECT_EQ(editor.pendingChoice(row), -1);
        EXPECT_EQ(editor.currentText(row), "");
        EXPECT_FALSE(editor.choose(row, 0));
    }
    EXPECT_TRUE(editor.enabled(editorcmd::read));
    EXPECT_FALSE(editor.enabled(editorcmd::loadAll));
    EXPECT_FALSE(editor.enabled(editorcmd::saveToMemory));
}

TEST_F(ControlWordEditorTest, OpeningOnlineReadsAndLoadAllWritesTheChangedWord)
{
    shell.use(demoSzz);
    ControlWordEditor editor(shell);
    EXPECT_FALSE(shell.bus.hostBytes().empty());  // opening read the controller
    EXPECT_EQ(editor.caption().substr(0, 19), "Application for SZZ");
    ASSERT_EQ(editor.rowCount(), 3);
    EXPECT_EQ(editor.pendingChoice(0), 0);  // Force Loop: bit 0 of 0x0021 set
    EXPECT_EQ(editor.pendingChoice(2), 0);  // Mode: Position
    EXPECT_FALSE(editor.currentRed(2));

    ASSERT_TRUE(editor.choose(2, 1));  // Mode: Force
    // The word read was 0x0021. Mode choice 1 adds bit 2, which gives 0x0025 and leaves bits 0 and
    // 5 alone. The current text keeps showing the controller's value until the load.
    EXPECT_EQ(s.pendingValues[0].bits, 0x0025u);
    EXPECT_TRUE(editor.currentRed(2));
    EXPECT_EQ(editor.currentText(2), "           Position");

    shell.scriptedHost.expect(
        "The Pelorin has detected changes to Valve Code Settings.  It is recommended that you open the Valve Code "
        "Screen and press the Load Button to ensure the valve is designated as custom if necessary.",
        "Pelorin");
    // Answering No leaves the loaded word unsaved in the controller, which sets loadedNotSaved and
    // makes closing() ask again further down.
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    ASSERT_TRUE(editor.run(editorcmd::loadAllKey));
    // The controller holds the word with its high byte first, so 0x0025 arrives as 0x00, 0x25.
    EXPECT_EQ(shell.controllerBytes(0, 2), (std::vector<std::uint8_t>{0x00, 0x25}));
    EXPECT_FALSE(editor.currentRed(2));
    EXPECT_FALSE(editor.flags().editedNotLoaded);
    EXPECT_TRUE(editor.flags().loadedNotSaved);

    shell.scriptedHost.expect("Would you like to save your changes to memory before exiting?", "load changes",
                              Answer::Yes);
    shell.scriptedHost.expect("Load to memory successful.", "Load Successful");
    // The question appears because of loadedNotSaved. Yes sends the store, and the flag clears
    // once that has succeeded.
    editor.closing();
    EXPECT_EQ(shell.bus.find('C')->storesReceived.back(), 1);
    EXPECT_FALSE(editor.flags().loadedNotSaved);
}

TEST_F(ControlWordEditorTest, ReadTakesTheControllersWordsAsPending)
{
    shell.use(demoTov);
    ControlWordEditor editor(shell);
    ASSERT_TRUE(editor.choose(0, 1));  // Loop Enable OFF
    EXPECT_TRUE(editor.currentRed(0));
    shell.scriptedHost.expect("Read successful.", "Read successful");
    // The unsent choice is dropped: the read copies the controller's word over the pending one, so
    // the row returns to choice 0 and the edited flag clears.
    ASSERT_TRUE(editor.run(editorcmd::read));
    EXPECT_EQ(editor.pendingChoice(0), 0);
    EXPECT_FALSE(editor.currentRed(0));
    EXPECT_FALSE(editor.flags().editedNotLoaded);

    // A silent controller brings two boxes in this order, the link's own timeout and then the
    // editor's message. The fixture's teardown confirms that both came.
    shell.bus.find('A')->faults.silent = true;
    shell.scriptedHost.expect("KVX A: TIMEOUT", "KVX COMMUNICATIONS");
    shell.scriptedHost.expect("Error reading controller.", "KVX COMMUNICATIONS");
    editor.read();
}

}  // namespace
}  // namespace kvx::test
