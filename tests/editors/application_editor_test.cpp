// The Application dialog's logic: the fields of the three words, the labels
// the chosen application greys, and reading and loading the words on the
// simulated SEK.
#include <gtest/gtest.h>

#include "editors/application_editor.h"
#include "editors/application_fields.h"
#include "support/demo_session.h"

namespace kvx::test {
namespace {

std::vector<std::string> shownChoices(const ApplicationWords& words)
{
    std::vector<std::string> shown;
    for (const ApplicationField& field : applicationFields())
        shown.emplace_back(field.choices[std::size_t(applicationChoice(field, words))].text);
    return shown;
}

TEST(ApplicationFieldsTest, TheWordsDecodeByTheFieldTable)
{
    EXPECT_EQ(shownChoices({0x0000, 0x0130, 0x0000}),
              (std::vector<std::string>{"Force Only", "Controller Preset", "Off", "Off", "Off", "0/+10v (J7 off)",
                                        "0/+10v (J8 off)", "0/+10v (J6 off)", "0/+10v (J5 off)", "No", "No", "No",
                                        "Mask", "Mask"}));
    EXPECT_EQ(shownChoices({0x0060, 0x0FC7, 0x0AA0}),
              (std::vector<std::string>{"CNC Drive   (J3=A)", "Off", "Controller Preset", "On", "On",
                                        "+/-10v (J7  on)", "+/-10v (J8 on)", "+/-10v (J6 on)", "+/-10v (J5 on)", "Yes",
                                        "Yes", "Yes", "Enable", "Enable"}));
    // Values no choice names show the first choice: 1..3 in bits 3-5, 3 in bits 4-5 of word 2.
    EXPECT_EQ(shownChoices({0, 0x0018, 0x0030})[1], "Off");
    EXPECT_EQ(shownChoices({0, 0x0018, 0x0030})[5], "0/+10v (J7 off)");
}

TEST(ApplicationFieldsTest, AChoiceChangesOnlyItsFieldsBits)
{
    ApplicationWords words{0xFFFF, 0xFFFF, 0xFFFF};
    const auto fields = applicationFields();
    setApplicationChoice(fields[0], words, 1);  // Force Only: bits 8-9 of word 1 = 01
    EXPECT_EQ(words, (ApplicationWords{0xFFFF, 0xFDFF, 0xFFFF}));
    setApplicationChoice(fields[1], words, 2);  // +Side Clamp Analog: bits 3-5 = 5
    EXPECT_EQ(words[1], 0xFDEF);
    setApplicationChoice(fields[13], words, 0);  // Force Loop Mask: bit 6 of word 0
    EXPECT_EQ(words[0], 0xFFBF);
}

TEST(ApplicationFieldsTest, TheChosenApplicationGreysTheLabelsItDoesNotUse)
{
    // Labels in field order: Main, +Lim, -Lim, Damping, Fine, #1, #2, #4, #5, InvF, InvOut, InvCNC, PosLoop, ForceLoop.
    struct Case {
        const char* what;
        ApplicationWords words;
        std::array<bool, applicationFieldCount> enabled;
    };
    const Case cases[] = {
        {"Force Only", {0, 0x0100, 0}, {1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}},
        {"Pos Control, limiters off, damping off", {0, 0x0000, 0}, {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 0}},
        {"Pos Control, limiters off, damping on", {0, 0x0400, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0}},
        {"Pos Control, a limiter on", {0, 0x0020, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1}},
        {"Direct Drive, damping on", {0, 0x0600, 0}, {1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}},
        {"CNC Drive", {0, 0x0300, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applicationLabelsEnabled(c.words), c.enabled) << c.what;
}

class ApplicationEditorTest : public ::testing::Test {
protected:
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    DemoShell shell;
    ControllerSession& s = shell.controllerSession;
};

TEST_F(ApplicationEditorTest, OpeningReadsTheWordsAndLoadWritesOnlyThem)
{
    shell.use(demoSek);
    shell.readValues();
    ApplicationEditor editor(shell);
    EXPECT_EQ(editor.words(), (ApplicationWords{0x0015, 0x0130, 0x0002}));
    EXPECT_EQ(editor.choice(0), 1);  // Force Only
    EXPECT_EQ(editor.caption().substr(0, 19), "Application for SEK");
    EXPECT_TRUE(editor.enabled(sekcmd::load));
    EXPECT_FALSE(editor.enabled(sekcmd::defaults));

    editor.choose(0, 3);  // CNC Drive
    EXPECT_EQ(editor.words()[1], 0x0330);
    EXPECT_EQ(s.pendingValues[1].bits, 0x0130u);  // the pending cells follow only a load
    EXPECT_TRUE(editor.flags().editedNotLoaded);

    shell.bus.clearWire();
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    ASSERT_TRUE(editor.run(sekcmd::load));
    EXPECT_EQ(shell.controllerBytes(1, 2), (std::vector<std::uint8_t>{0x30, 0x03}));
    EXPECT_EQ(s.currentValues[1].bits, 0x0330u);
    EXPECT_EQ(s.pendingValues[1].bits, 0x0330u);
    EXPECT_TRUE(editor.flags().loadedNotSaved);
    EXPECT_FALSE(editor.flags().editedNotLoaded);

    shell.scriptedHost.expect("Would you like to save your changes to memory before exiting?", "load changes",
                              Answer::No);
    editor.closing();
}

// A field whose value no choice names shows the first choice, and Load and
// Save take every list as it shows: what the screen says is what is written.
TEST_F(ApplicationEditorTest, LoadAndSaveWriteWhatTheListsShow)
{
    shell.use(demoSek);
    const std::uint8_t word1[] = {0x10, 0x01};  // +Side Force Limiter: bits 3-5 hold 2
    shell.bus.find('B')->poke(0x8102, word1);
    shell.readValues();
    ApplicationEditor editor(shell);
    EXPECT_EQ(editor.choice(1), 0);  // "Off"
    editor.choose(10, 1);            // Invert Output: Yes
    EXPECT_EQ(editor.valuesToSave()[1].bits, 0x0101u);
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    ASSERT_TRUE(editor.run(sekcmd::load));
    EXPECT_EQ(shell.controllerBytes(1, 2), (std::vector<std::uint8_t>{0x01, 0x01}));
    EXPECT_EQ(s.pendingValues[1].bits, 0x0101u);
}

TEST_F(ApplicationEditorTest, AFailedLoadLeavesTheCellsAsTheControllerHasThem)
{
    shell.use(demoSek);
    ApplicationEditor editor(shell);
    editor.choose(0, 2);
    shell.bus.find('B')->faults.nak = true;
    shell.scriptedHost.expect("KVX B: ACK NOT RECEIVED", "KVX COMMUNICATIONS");
    shell.scriptedHost.expect("Load to controller failed.", "KVX COMMUNICATIONS");
    editor.loadAll();
    EXPECT_EQ(s.currentValues[0].bits, 0x0015u);
    EXPECT_EQ(s.currentValues[1].bits, 0x0130u);
    EXPECT_TRUE(editor.flags().editedNotLoaded);
}

TEST_F(ApplicationEditorTest, OfflineTheWordsComeFromThePendingValuesAndNothingIsSent)
{
    shell.use(demoSek, false);
    s.pendingValues[1] = ValueCell::fromInt(0x0200);
    ApplicationEditor editor(shell);
    EXPECT_EQ(editor.choice(0), 2);  // Direct Drive
    EXPECT_FALSE(editor.enabled(sekcmd::read));
    EXPECT_FALSE(editor.enabled(sekcmd::load));
    EXPECT_FALSE(editor.run(sekcmd::load));
    EXPECT_TRUE(shell.bus.hostBytes().empty());
    // What Save writes: the pending values with the dialog's words.
    editor.choose(0, 0);
    EXPECT_EQ(editor.valuesToSave()[1].bits, 0x0000u);
    EXPECT_EQ(editor.valuesToSave()[4], s.pendingValues[4]);
}

}  // namespace
}  // namespace kvx::test
