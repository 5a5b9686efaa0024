// The velocity and pressure tables' logic on the SEJ demo controller: the
// falling limits of the velocity column, the zero rule, the clamped columns,
// the moving keys, red marking, availability fixed at opening, tables of many
// steps and a column without a source parameter.
#include <gtest/gtest.h>

#include <algorithm>

#include "editors/controller_file.h"
#include "editors/step_table_editor.h"
#include "setup/values.h"
#include "support/demo_session.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// Runs the step table windows' logic without a screen, on a demo session whose values are read
// before each test starts. A test opens an editor on the shell, moves and types through it, then
// compares the session's pending values, the editor's own texts and flags, or the simulated
// controller's memory with worked results. Editor and test share one session, so a value typed in
// the window is at once visible through s, and a test can change the limits or counts the editor
// works from. Such setup changes come before the editor is constructed, and a message box must be
// scripted before the command that shows it.
class StepTableEditorTest : public ::testing::Test {
protected:
    // The controller has to be chosen before its values can be read; the tests then start from the
    // demo's own tables.
    void SetUp() override
    {
        shell.use(demoSej);
        shell.readValues();
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    // The velocity table follows the parameters with two cells per step, command first and
    // velocity second: step 3, column 1 is paramCount + 7.
    int velocityCell(int step, int column) const { return s.paramCount + 2 * step + column; }
    // A box's text for a value of a column with one decimal.
    static std::string shown(float value) { return formatValue(ValueCell::fromFloat(value), 1, 'I'); }
    // An edit reaches the session only when the box is left. So this goes to the box, sets its
    // text and moves to the other column of the same step, which commits it. Afterwards the editor
    // stands on that other box, not on the one typed into.
    static void type(StepTableEditor& editor, int step, int column, const std::string& text)
    {
        editor.commitAndMove(editor.positionOf(step, column));
        editor.setEditText(text);
        editor.commitAndMove(editor.positionOf(step, column == 0 ? 1 : 0));
    }
    DemoShell shell;
    // Bound to the shell's session, so it has to be declared after shell: members are initialised
    // in the order of their declaration.
    ControllerSession& s = shell.controllerSession;
};

TEST_F(StepTableEditorTest, TheDemoTablesFollowTheParametersAndEachOther)
{
    StepTableEditor velocity(shell, StepTable::Velocity);
    StepTableEditor pressure(shell, StepTable::Pressure);
    ASSERT_EQ(velocity.steps(), 10);
    EXPECT_EQ(StepTableEditor::firstCell(s, StepTable::Velocity), s.paramCount);
    // Ten velocity steps of two cells each lie in between, hence 20.
    EXPECT_EQ(StepTableEditor::firstCell(s, StepTable::Pressure), s.paramCount + 20);
    EXPECT_EQ(velocity.pendingText(0, 0), shown(100));
    EXPECT_EQ(velocity.pendingText(0, 1), shown(400));
    EXPECT_EQ(velocity.currentText(9, 1), shown(40));
    EXPECT_EQ(pressure.pendingText(3, 1), shown(90));
    EXPECT_EQ(StepTableEditor::stepLabel(0), "Step 1");
    EXPECT_EQ(velocity.heading(), "Velocity Command%         Velocitymm/s Velocity Command%         Velocitymm/s ");
    // Just the first 22 characters are compared, the length of "Velocity Table For SEJ"; what
    // follows in the caption is left open.
    EXPECT_EQ(velocity.caption().substr(0, 22), "Velocity Table For SEJ");
    EXPECT_EQ(pressure.caption().substr(0, 22), "Pressure Table For SEJ");
    EXPECT_EQ(velocity.legend(), "Velocity Command    min=0.0        max=100.0  ");
    // Opening both windows puts nothing on the wire: their texts come from the values the session
    // already holds.
    EXPECT_TRUE(shell.bus.hostBytes().empty());
}

TEST_F(StepTableEditorTest, VelocityFallsFromStepToStepBelowItsSourceParameter)
{
    // Three steps showing 100, 80 and 60; the source parameter (Maximum Velocity) at 110.
    s.tableColumns[0].entryCount = s.tableColumns[1].entryCount = s.velocityEntries = 3;
    // Step 0 has no step above it, so its upper limit is the pending value of this parameter.
    s.pendingValues[std::size_t(s.tableColumns[1].sourceParam)] = ValueCell::fromFloat(110);
    struct Case {
        int step;
        const char* typed;
        float stored;
    };
    // A velocity is held between the next step's and the previous step's. Step 2 is cut to step
    // 1's 80, step 1 is raised to step 2's 60, and step 0 is cut to the source's 110. The last
    // step has nothing below it, so -5 becomes 0. The 70 and 105 lie inside their limits and stay.
    const Case cases[] = {
        {2, "90", 80}, {1, "50", 60}, {0, "120", 110}, {1, "70", 70}, {2, "-5", 0}, {0, "105", 105},
    };
    for (const Case& c : cases) {
        // Puts 100, 80 and 60 back before each case, since the limits depend on the neighbours and
        // the case before has changed one of them.
        for (int step = 0; step < 3; ++step)
            s.pendingValues[std::size_t(velocityCell(step, 1))] = ValueCell::fromFloat(100.0f - 20 * step);
        StepTableEditor editor(shell, StepTable::Velocity);
        type(editor, c.step, 1, c.typed);
        EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(velocityCell(c.step, 1))].asFloat(), c.stored)
            << c.typed << " into step " << c.step;
    }
    // The last case left step 0 at 105, which would appear as step 1's maximum in the legend
    // below.
    for (int step = 0; step < 3; ++step)
        s.pendingValues[std::size_t(velocityCell(step, 1))] = ValueCell::fromFloat(100.0f - 20 * step);
    StepTableEditor editor(shell, StepTable::Velocity);
    editor.commitAndMove(editor.positionOf(1, 1));
    EXPECT_EQ(editor.legend(), "Velocity    min=60.0       max=100.0  ");
    editor.commitAndMove(editor.positionOf(0, 1));
    EXPECT_EQ(editor.legend(), "Velocity    min=80.0       max=110.0  ");
}

// Typing 0 into the velocity shows 0 in both boxes of every later step, and
// those steps' cells take it: Load All writes what the window shows.
TEST_F(StepTableEditorTest, ZeroInTheVelocityGoesIntoEveryLaterStep)
{
    StepTableEditor editor(shell, StepTable::Velocity);
    // Step 2's velocity is above 0, so the falling rule alone would raise this entry to it. Zero
    // is exempt and is stored as typed.
    type(editor, 1, 1, "0");
    EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(velocityCell(1, 1))].asFloat(), 0.0f);
    for (int step = 2; step < 10; ++step)
        for (int column = 0; column < 2; ++column) {
            EXPECT_EQ(editor.pendingText(step, column), shown(0)) << step;
            EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(velocityCell(step, column))].asFloat(), 0.0f) << step;
            // Red because the current values still hold the nonzero figures read from the
            // controller.
            EXPECT_TRUE(editor.pendingRed(step, column)) << step;
        }

    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    ASSERT_TRUE(editor.run(editorcmd::loadAllKey));
    const auto raw = [&](int step, int column) {
        // Words start at 0x8100 and take two bytes. The 100 parameters come first, then four bytes
        // per step: step 1's command is at 0x8100 + 204 = 0x81CC.
        return shell.bus.find('E')->peek(0x8100 + 2 * 100 + 4 * step + 2 * column, 2);
    };
    // The low byte comes first: 0x2328 is 9000, the command in hundredths of a percent.
    EXPECT_EQ(raw(1, 0), (std::vector<std::uint8_t>{0x28, 0x23}));  // step 1's command stays 90.0 %
    for (int step = 1; step < 10; ++step)
        EXPECT_EQ(raw(step, 1), (std::vector<std::uint8_t>{0, 0})) << step;
    EXPECT_EQ(raw(9, 0), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(editor.pendingText(2, 1), shown(0));
    // The load has made current and pending equal, so the red is gone although the shown value is
    // still 0.
    EXPECT_FALSE(editor.pendingRed(2, 1));
}

TEST_F(StepTableEditorTest, OtherColumnsClampToTheirLimits)
{
    StepTableEditor velocity(shell, StepTable::Velocity);
    StepTableEditor pressure(shell, StepTable::Pressure);
    struct Case {
        StepTableEditor* editor;
        int column;
        const char* typed;
        float stored;
    };
    // Commands are held to 0 to 100 and pressures to at most 350. Text without a number counts as
    // 0, and fractions inside the limits are stored as typed.
    const Case cases[] = {
        {&velocity, 0, "150", 100}, {&velocity, 0, "-5", 0},   {&velocity, 0, "abc", 0}, {&velocity, 0, "55.5", 55.5f},
        {&pressure, 1, "400", 350}, {&pressure, 1, "12.25", 12.25f}, {&pressure, 0, "x", 0}, {&pressure, 0, "101", 100},
    };
    for (const Case& c : cases) {
        type(*c.editor, 4, c.column, c.typed);
        const int first = StepTableEditor::firstCell(s, c.editor->table());
        // Step 4 begins eight cells into its table, whichever table the case uses.
        EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(first + 8 + c.column)].asFloat(), c.stored) << c.typed;
    }
}

TEST_F(StepTableEditorTest, TheMovingKeysWrapAtBothEnds)
{
    StepTableEditor editor(shell, StepTable::Velocity);
    const int n = editor.steps();
    struct Case {
        int from;
        StepKey key;
        int to;
    };
    // Positions run down column 0 first and then column 1, so with ten steps they are 0 to 9 and
    // 10 to 19. Next goes across a step before going down: 3, 13, 4. Down and Up follow the
    // numbering itself, from 9 to 10 and from 0 back to 19.
    const Case cases[] = {
        {3, StepKey::Next, n + 3},   // column 0 to column 1 of the same step
        {n + 3, StepKey::Next, 4},   // column 1 to column 0 of the next step
        {2 * n - 1, StepKey::Next, 0},
        {n - 1, StepKey::Down, n},   // the last step of column 0 to step 0 of column 1
        {2 * n - 1, StepKey::Down, 0},
        {0, StepKey::Up, 2 * n - 1},
        {n, StepKey::Up, n - 1},
    };
    for (const Case& c : cases) {
        editor.commitAndMove(c.from);
        editor.key(c.key);
        EXPECT_EQ(editor.position(), c.to) << "from " << c.from;
    }
    EXPECT_FALSE(editor.flags().editedNotLoaded);  // moving alone changes nothing
    EXPECT_FALSE(s.fileModified);
}

TEST_F(StepTableEditorTest, ACommittedChangeIsRedUntilReadMakesBothEqual)
{
    StepTableEditor editor(shell, StepTable::Pressure);
    EXPECT_FALSE(editor.pendingRed(2, 1));
    type(editor, 2, 1, "77");
    EXPECT_TRUE(editor.pendingRed(2, 1));
    EXPECT_TRUE(editor.flags().editedNotLoaded);
    EXPECT_TRUE(s.fileModified);
    shell.scriptedHost.expect("Read successful.", "Read successful");
    // The 77 was never loaded, so the controller still has the old pressure. Read brings that into
    // the pending value too, and the typed one is gone.
    ASSERT_TRUE(editor.run(editorcmd::read));
    EXPECT_FALSE(editor.pendingRed(2, 1));
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

TEST_F(StepTableEditorTest, CommandsStayAsTheyWereAtOpening)
{
    // Offline only while the editor is constructed. Going online afterwards must not enable Read
    // or Load All in the open window, while Print needs no link.
    s.identity.online = false;
    StepTableEditor editor(shell, StepTable::Velocity);
    s.identity.online = true;
    EXPECT_FALSE(editor.enabled(editorcmd::read));
    EXPECT_FALSE(editor.run(editorcmd::loadAll));
    EXPECT_FALSE(editor.enabled(editorcmd::saveKey));
    EXPECT_TRUE(editor.enabled(editorcmd::print));

    shell.level = 1;  // below the table's edit level 2
    StepTableEditor belowLevel(shell, StepTable::Velocity);
    EXPECT_FALSE(belowLevel.boxesEnabled());
    // A level that is too low blocks editing and loading, but not reading.
    EXPECT_TRUE(belowLevel.enabled(editorcmd::read));
    EXPECT_FALSE(belowLevel.enabled(editorcmd::loadAll));
}

TEST_F(StepTableEditorTest, EveryStepOfALongTableIsShown)
{
    // The three counts change together so that both columns and the table agree;
    // DisagreeingCountsTest covers the case where they differ.
    s.tableColumns[0].entryCount = s.tableColumns[1].entryCount = s.velocityEntries = 30;
    StepTableEditor editor(shell, StepTable::Velocity);
    ASSERT_EQ(editor.steps(), 30);
    // This is the last box, position 59. Next commits the edit just as commitAndMove does, then
    // wraps to 0.
    editor.commitAndMove(editor.positionOf(29, 1));
    editor.setEditText("0");
    editor.key(StepKey::Next);
    EXPECT_EQ(editor.position(), 0);
    EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(velocityCell(29, 1))].asFloat(), 0.0f);
    EXPECT_EQ(StepTableEditor::firstCell(s, StepTable::Pressure), s.paramCount + 60);
}

TEST_F(StepTableEditorTest, WithoutASourceParameterStep0IsHeldToTheColumnMaximumAndTheLegendSaysSo)
{
    // A negative index means the column has no source parameter, which leaves 500 as step 0's
    // upper limit.
    s.tableColumns[1].sourceParam = -1;
    StepTableEditor editor(shell, StepTable::Velocity);
    type(editor, 0, 1, "900");
    EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(velocityCell(0, 1))].asFloat(), 500.0f);
    // Typing left the editor in column 0, and the legend describes the box it stands on. The
    // minimum of 360 is step 1's velocity.
    editor.commitAndMove(editor.positionOf(0, 1));
    EXPECT_EQ(editor.legend(), "Velocity    min=360.0      max=500.0      (no source parameter: the column's maximum)");
}

// The first velocity Q line of this setup says 8 entries, the last (which
// sets the table's count) 10: the windows, Read and Load All and the
// controller file all take the table's count, so the pressure table starts
// after the ten velocity entries everywhere.
class DisagreeingCountsTest : public StepTableEditorTest {
protected:
    // Replaces the base SetUp without calling it, so the shell is set up once, with the differing
    // counts.
    void SetUp() override
    {
        shell.use(demoSej, true, std::filesystem::path(KVX_EDITOR_FIXTURES) / "SEJA1530v107-counts-disagree.ini");
        shell.readValues();
    }
};

TEST_F(DisagreeingCountsTest, ThePressureTableStartsAfterTheTablesCountOfVelocityEntries)
{
    ASSERT_EQ(s.tableColumns[0].entryCount, 8);
    ASSERT_EQ(s.velocityEntries, 10);
    StepTableEditor velocity(shell, StepTable::Velocity);
    StepTableEditor pressure(shell, StepTable::Pressure);
    EXPECT_EQ(velocity.steps(), 10);
    // Step 9 lies beyond the first column's 8 entries, so this text is right only if the table's
    // count of 10 is used.
    EXPECT_EQ(velocity.currentText(9, 1), shown(40));
    EXPECT_EQ(StepTableEditor::firstCell(s, StepTable::Pressure), s.paramCount + 20);
    EXPECT_EQ(pressure.currentText(3, 1), shown(90));

    // A pressure typed into step 1 goes to the pressure table, not into velocity entry 8.
    type(pressure, 0, 0, "55");
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    ASSERT_TRUE(pressure.run(editorcmd::loadAll));
    sim::SimController& sej = *shell.bus.find('E');
    // Word 120 is 100 parameters plus 20 velocity cells. Counting 8 entries would have put the
    // value at word 116, the command of velocity entry 8, which the next check finds unchanged.
    EXPECT_EQ(sej.peek(0x8100 + 2 * 120, 2), (std::vector<std::uint8_t>{0x7C, 0x15}));         // 5500: 55.0 %
    EXPECT_EQ(sej.peek(0x8100 + 2 * 100 + 4 * 8, 2), (std::vector<std::uint8_t>{0xD0, 0x07}));  // 2000: 20.0 %

    // The controller file holds as many velocity lines as Read and Load All move.
    TempDir dir;
    ASSERT_TRUE(writeControllerFile(s, dir / "counts.SEJ", s.pendingValues));
    const std::string text = dir.read("counts.SEJ");
    const auto velocityAt = text.find("VelocityTable\n");
    const auto pressureAt = text.find("PositionTable\n");
    ASSERT_NE(velocityAt, std::string::npos);
    ASSERT_NE(pressureAt, std::string::npos);
    const std::string velocityLines = text.substr(velocityAt, pressureAt - velocityAt);
    // One heading line, then ten entries with command and velocity each on a line of its own.
    EXPECT_EQ(std::count(velocityLines.begin(), velocityLines.end(), '\n'), 1 + 20);
    // The typed 55 must come directly under the heading, so no velocity value has slipped into the
    // second table.
    EXPECT_EQ(text.find("PositionTable\n   55.000     \n    0.000     \n"), pressureAt);
}

}  // namespace
}  // namespace kvx::test
