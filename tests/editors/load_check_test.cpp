// The Load check of the editors on the simulated demo line: a load the
// controller did not take ends with one "Load check" box after the load's own
// boxes, naming each value (or field) loaded and read back; the current values
// take what was read back, so the pending ones show red; a read-back that
// fails is a failed load; a store reads back once more.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editors/application_editor.h"
#include "editors/control_word_editor.h"
#include "editors/fault_mask_editor.h"
#include "editors/field_check.h"
#include "editors/param_editor.h"
#include "editors/step_table_editor.h"
#include "editors/valve_code_editor.h"
#include "setup/read_back.h"
#include "support/demo_session.h"
#include "support/fault_rows.h"
#include "support/param_rows.h"

namespace kvx::test {
namespace {

constexpr const char* comms = "KVX COMMUNICATIONS";
constexpr const char* saveQuestion = "Load successful. Would you like to save to memory?";

// Builds the full text the check box must show: the fixed heading, then each entry on its own
// line. The newline goes before each entry, so the text has no trailing one and matches the box
// exactly.
std::string checkText(const std::vector<std::string>& lines)
{
    std::string text = "The controller holds other values than were loaded:";
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

// Each test scripts its expected boxes before the action that raises them, and TearDown fails the
// test if a scripted box was not shown. The faults are set on the simulated controller only after
// the editor is open and edited, so opening it works on good values.
class LoadCheckTest : public ::testing::Test {
protected:
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // Reads the values before the test starts, so the current values match what the controller
    // holds and a later difference comes from the load alone. It must run before `controller` is
    // used, which is null until then.
    void useDemo(const DemoController& demo)
    {
        shell.use(demo);
        shell.readValues();
        controller = shell.bus.find(demo.station);
    }
    // A read of the controller's memory that fails every attempt, from the next one on.
    void failReadsFromNowOn()
    {
        // The hook runs on each read and sets the fault again, so a retry fails like the first
        // attempt. Writes do not pass through it, which lets a load write its values and then fail
        // on reading them back.
        controller->setReadHook([](sim::SimController& c, std::uint32_t, std::size_t) { c.faults.corruptCheck = true; });
    }

    DemoShell shell;
    // Refers into `shell`, so it has to be declared after it.
    ControllerSession& s = shell.controllerSession;
    sim::SimController* controller = nullptr;
};

// With `keepOld` the controller answers the writes normally but keeps its old values. The load
// therefore still counts as successful and asks to save, and only the read-back shows that 2.50 is
// held instead of 3.00.
TEST_F(LoadCheckTest, LoadAllThatDidNotTakeListsTheValuesAfterItsQuestionAndShowsThemRed)
{
    useDemo(demoSek);
    ParamEditor editor(shell, 1);
    const int row = rowNamed(editor, "Proportional Gain");
    type(editor, row, "3");
    controller->faults.keepOld = true;
    shell.scriptedHost.expect(saveQuestion, "save to memory?", Answer::No);
    shell.scriptedHost.expect(checkText({"Proportional Gain: loaded 3.00, read back 2.50"}), "Load check");
    editor.loadAll();
    EXPECT_EQ(shell.scriptedHost.shown.back().icon, Icon::Warning);
    EXPECT_EQ(editor.currentText(row), "       2.50  ");
    EXPECT_TRUE(editor.pendingRed(row));
    // The writes were accepted, so the edit counts as loaded even though the value did not take;
    // the red pending value is what still marks the difference.
    EXPECT_FALSE(editor.editedNotLoaded());
}

TEST_F(LoadCheckTest, AStoreOnYesReadsBackOnceMoreAndOneBoxSaysWhatItFound)
{
    useDemo(demoSek);
    shell.hostSettings.storeDelayMs = 0;
    ParamEditor editor(shell, 1);
    type(editor, rowNamed(editor, "Pressure Setpoint"), "300");
    controller->faults.keepOld = true;
    // Counted after the editor is open and edited, so only the requests of the load and the store
    // enter the sum below.
    const std::size_t before = controller->requestsAnswered;
    shell.scriptedHost.expect(saveQuestion, "save to memory?", Answer::Yes);
    shell.scriptedHost.expect("Load to memory successful.", "Load Successful");
    shell.scriptedHost.expect(checkText({"Pressure Setpoint: loaded 300.0, read back 125.0"}), "Load check");
    editor.loadAll();
    // The writes, the load's two reads, the store and the store's two reads.
    const std::size_t writes = loadAllSpans(s, s.pendingValues).size();
    // The number of writes is taken from the spans of the pending values, which the load leaves as
    // they were, so the sum holds if the demo's setup gets more parameters. The other five
    // requests are two reads, one store and two more reads.
    EXPECT_EQ(controller->requestsAnswered - before, writes + 2 + 1 + 2);
    // The question, the store's success and one check box. The values are read back twice, but the
    // difference is reported once, after the store.
    EXPECT_EQ(shell.scriptedHost.shown.size(), 3u);
}

// The writes are taken, but without a read-back the load cannot be confirmed. It ends with the
// link error and the failure box, asks no save question, and leaves the flags as if nothing had
// been loaded.
TEST_F(LoadCheckTest, AReadBackThatFailsIsAFailedLoad)
{
    useDemo(demoSek);
    ParamEditor editor(shell, 1);
    type(editor, rowNamed(editor, "Proportional Gain"), "3");
    failReadsFromNowOn();
    shell.scriptedHost.expect("KVX B: LRC CHECKSUM ERROR", comms);
    shell.scriptedHost.expect("Load to controller failed.", comms);
    editor.loadAll();
    EXPECT_TRUE(editor.editedNotLoaded());
    EXPECT_FALSE(editor.loadedNotSaved());
}

// A load on the demo line that calls `failReads` once its edits are made.
using Load = std::function<void(DemoShell& shell, const std::function<void()>& failReads)>;

// Load All of an editor (made with `args`) after `edit`: the edits still count as not loaded.
template <class Editor, class... Args>
Load loadAllAfter(void (*edit)(Editor&), Args... args)
{
    // Captures by copy, because the returned load runs after this function has ended and its
    // parameters are gone. The editor is made and edited before `failReads`, so only the load
    // itself meets the failing reads.
    return [=](DemoShell& shell, const std::function<void()>& failReads) {
        Editor editor(shell, args...);
        edit(editor);
        failReads();
        // The command returns true although the load fails: the result says that the key was
        // handled, not that the load succeeded. The flag on the next line tells the outcome.
        EXPECT_TRUE(editor.run(editorcmd::loadAllKey));
        EXPECT_TRUE(editor.flags().editedNotLoaded);
    };
}

// Runs the different ways of loading against the same failure. Each case lists the boxes that must
// follow the failing read, and none of them is a success or a save question.
TEST(LoadCheckFailureTest, AReadBackThatFailsIsNeverFollowedByASuccess)
{
    const std::string linkError = "KVX B: LRC CHECKSUM ERROR";
    // Every read after `failReads` fails; the writes before them are taken.
    struct Case {
        const char* load;
        Load run;
        std::vector<std::string> boxes;
        // Cases that name no demo run on this one, whose link errors begin with "KVX B"; the cases
        // on the other demos spell out their own prefix.
        const DemoController* demo = &demoSek;
    };
    // The parameter editor on Pressure Setpoint writes it with `write`.
    const auto parameterWrite = [](void (ParamEditor::*write)()) -> Load {
        // Takes a pointer to the member function, so loading a parameter and stepping it share one
        // body. The row is selected before the reads start to fail.
        return [write](DemoShell& shell, const std::function<void()>& failReads) {
            ParamEditor editor(shell, 1);
            editor.moveTo(rowNamed(editor, "Pressure Setpoint"));
            failReads();
            (editor.*write)();
        };
    };
    // Writing a single parameter reports only the link error, while a load of a whole screen adds
    // "Load to controller failed." after it.
    const std::vector<Case> cases = {
        {"Load Parameter", parameterWrite(&ParamEditor::loadParameter), {linkError}},
        {"Increase", parameterWrite(&ParamEditor::increase), {linkError}},
        {"Application Load",
         [](DemoShell& shell, const std::function<void()>& failReads) {
             ApplicationEditor editor(shell);
             failReads();
             editor.loadAll();
         },
         {linkError, "Load to controller failed."}},
        {"Valve Code Load",
         [](DemoShell& shell, const std::function<void()>& failReads) {
             ValveCodeEditor editor(shell);
             // Scripted before `failReads` adds the error boxes, because this warning comes first,
             // before anything is written.
             shell.scriptedHost.expect("Please Note:  Only the values on this screen will be loaded.", "WARNING");
             failReads();
             editor.loadAll();
         },
         {linkError, "Load to controller failed."}},
        {"control word Load All",
         loadAllAfter<ControlWordEditor>(+[](ControlWordEditor& e) { EXPECT_TRUE(e.choose(0, 1)); }),
         {"KVX A: LRC CHECKSUM ERROR", "Load to controller failed."}, &demoTov},
        {"fault mask Load All",
         loadAllAfter<FaultMaskEditor>(+[](FaultMaskEditor& e) { e.choose(rowLabelled(e, "Following Error"), 1); }),
         {"KVX A: LRC CHECKSUM ERROR", "Load to controller failed."}, &demoTov},
        {"step table Load All",
         loadAllAfter<StepTableEditor>(
             +[](StepTableEditor& e) {
                 // Moving to the cell opens it for editing, and moving on to another cell commits
                 // the typed text. Without the last move the 380 would not yet be a pending value
                 // when the load starts.
                 e.commitAndMove(e.positionOf(1, 1));
                 e.setEditText("380");
                 e.commitAndMove(e.positionOf(1, 0));
             },
             StepTable::Velocity),
         {"KVX E: LRC CHECKSUM ERROR", "Load to controller failed."}, &demoSej},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases run through the same checks.
        SCOPED_TRACE(c.load);
        DemoShell shell;
        shell.use(*c.demo);
        shell.readValues();
        // The callback runs in the middle of the case, between its edits and its load. It drops
        // the record of boxes shown so far, makes the reads fail and scripts the boxes that must
        // follow.
        c.run(shell, [&] {
            shell.scriptedHost.shown.clear();
            shell.bus.find(c.demo->station)->setReadHook(
                [](sim::SimController& controller, std::uint32_t, std::size_t) { controller.faults.corruptCheck = true; });
            for (const std::string& text : c.boxes)
                shell.scriptedHost.expect(text, "KVX COMMUNICATIONS");
        });
        // This test has no fixture, so each case checks here that its boxes were shown, before its
        // shell is destroyed.
        shell.scriptedHost.verifyAllShown();
    }
}

TEST_F(LoadCheckTest, LoadParameterKeepsAClampedValuePendingAndRed)
{
    useDemo(demoSek);
    ParamEditor editor(shell, 1);
    const int row = rowNamed(editor, "Pressure Setpoint");
    type(editor, row, "300");
    // The limit is in raw units: with one decimal, 1000 reads back as 100.0. The controller thus
    // takes part of the change, and the box must show the clamped value, neither the old 125.0 nor
    // the loaded 300.0.
    controller->faults.clampLimit = 1000;
    const std::size_t before = controller->requestsAnswered;
    shell.scriptedHost.expect(checkText({"Pressure Setpoint: loaded 300.0, read back 100.0"}), "Load check");
    // Loading one parameter asks no save question, so the check box is the only one expected.
    editor.loadParameter();
    EXPECT_EQ(editor.currentText(row), "     100.0   ");
    EXPECT_EQ(editor.pendingText(row), "     300.0   ");
    EXPECT_TRUE(editor.pendingRed(row));
    EXPECT_EQ(controller->requestsAnswered - before, 2u) << "one write and its read, as without the check";
}

// A step is written at once, without Load All. When it does not take, the current value stays at
// 125.0 and the stepped 125.1 remains pending.
TEST_F(LoadCheckTest, AValueSteppedLiveThatDidNotTakeIsNamedAndStaysPending)
{
    useDemo(demoSek);
    ParamEditor editor(shell, 1);
    const int row = rowNamed(editor, "Pressure Setpoint");
    editor.moveTo(row);
    controller->faults.keepOld = true;
    shell.scriptedHost.expect(checkText({"Pressure Setpoint: loaded 125.1, read back 125.0"}), "Load check");
    editor.increase();
    EXPECT_EQ(editor.currentText(row), "     125.0   ");
    EXPECT_EQ(editor.pendingText(row), "     125.1   ");
    EXPECT_TRUE(editor.pendingRed(row));

    // Taken: nothing more than the write and its read.
    controller->faults.keepOld = false;
    const std::size_t before = controller->requestsAnswered;
    // Steps to 125.1 again, not to 125.2: the step starts from the value read back from the
    // controller, not from the pending value that was refused.
    editor.increase();
    EXPECT_EQ(editor.currentText(row), "     125.1   ");
    EXPECT_FALSE(editor.pendingRed(row));
    EXPECT_EQ(controller->requestsAnswered - before, 2u);
}

TEST_F(LoadCheckTest, TheStepTablesCellsAreNamedByTableStepAndColumn)
{
    useDemo(demoSej);
    ParamEditor editor(shell, 1);
    // The step cells follow the parameters in the value arrays, two per step. Step 2 has index 1,
    // so its pair starts at paramCount + 2, and the added 1 picks the velocity, giving paramCount
    // + 3.
    const int velocityStep2 = s.paramCount + 2 * 1 + 1;
    // Set directly in the session, since this editor's Load All also writes step cells that were
    // changed elsewhere.
    s.pendingValues[static_cast<std::size_t>(velocityStep2)] = ValueCell::fromFloat(300.0f);
    controller->faults.keepOld = true;
    shell.scriptedHost.expect(saveQuestion, "save to memory?", Answer::No);
    shell.scriptedHost.expect(checkText({"Velocity Table Step 2 Velocity: loaded 300.0, read back 360.0"}), "Load check");
    editor.loadAll();
    EXPECT_FLOAT_EQ(s.currentValues[static_cast<std::size_t>(velocityStep2)].asFloat(), 360.0f);
}

// The velocity and pressure tables' own Load All names the cells by table,
// step and column, as the parameter editor's does.
TEST_F(LoadCheckTest, TheStepTableEditorNamesItsCellsThatDidNotTake)
{
    useDemo(demoSej);
    StepTableEditor editor(shell, StepTable::Velocity);
    const int velocityStep2 = s.paramCount + 2 * 1 + 1;  // the second step's velocity
    // Row and column count from zero, so (1, 1) is the velocity of step 2, the cell at
    // `velocityStep2`.
    editor.commitAndMove(editor.positionOf(1, 1));
    editor.setEditText("380");  // within the falling limits of its neighbours
    editor.commitAndMove(editor.positionOf(1, 0));
    controller->faults.keepOld = true;
    shell.scriptedHost.expect(saveQuestion, "save to memory?", Answer::No);
    shell.scriptedHost.expect(checkText({"Velocity Table Step 2 Velocity: loaded 380.0, read back 360.0"}),
                              "Load check");
    ASSERT_TRUE(editor.run(editorcmd::loadAllKey));
    EXPECT_FLOAT_EQ(s.currentValues[static_cast<std::size_t>(velocityStep2)].asFloat(), 360.0f);
    EXPECT_TRUE(editor.pendingRed(1, 1));
}

// A control word packs several fields, so the check names the field that differs and its choices
// instead of the word's number.
TEST_F(LoadCheckTest, TheControlWordEditorNamesTheFieldsOfAWordThatDidNotTake)
{
    useDemo(demoSzz);
    ControlWordEditor editor(shell);
    shell.scriptedHost.shown.clear();
    ASSERT_TRUE(editor.choose(2, 1));  // Mode: Force
    controller->faults.keepOld = true;
    // A changed control word brings up this reminder before the save question, so it has to be
    // scripted first.
    shell.scriptedHost.expect(
        "The Pelorin has detected changes to Valve Code Settings.  It is recommended that you open the Valve Code "
        "Screen and press the Load Button to ensure the valve is designated as custom if necessary.",
        "Pelorin");
    shell.scriptedHost.expect(saveQuestion, "save to memory?", Answer::No);
    shell.scriptedHost.expect(checkText({"Mode: loaded Force, read back Position"}), "Load check");
    ASSERT_TRUE(editor.run(editorcmd::loadAllKey));
    // Here the current side of the row turns red, where the parameter and step table editors mark
    // the pending one.
    EXPECT_TRUE(editor.currentRed(2));
}

// A type 10 fault is coded by one bit in each of three masks. Two words fail to take here, yet the
// box has one line, because the check decodes the fault's choice from all three bits together.
TEST_F(LoadCheckTest, TheFaultMaskEditorNamesAFaultWhoseThreeMaskBitsDidNotTake)
{
    useDemo(demoBir);
    FaultMaskEditor editor(shell);
    const int nozzle = rowLabelled(editor, "Nozzle Temperature");
    ASSERT_GE(nozzle, 0);
    editor.choose(nozzle, 3);  // SHUTDOWN: two of the three masks change
    controller->faults.keepOld = true;
    shell.scriptedHost.shown.clear();
    // On this demo the question speaks of flash instead of memory, so `saveQuestion` does not fit.
    shell.scriptedHost.expect("Load successful. Would you like to save to flash?", "save to memory?", Answer::No);
    shell.scriptedHost.expect(checkText({"Nozzle Temperature: loaded SHUTDOWN, read back ALERT W/ ACK"}), "Load check");
    ASSERT_TRUE(editor.run(editorcmd::loadAllKey));
    EXPECT_EQ(editor.currentChoiceText(nozzle), "ALERT W/ ACK");
}

TEST_F(LoadCheckTest, TheApplicationDialogNamesItsSettings)
{
    useDemo(demoSek);
    ApplicationEditor editor(shell);
    shell.scriptedHost.shown.clear();
    editor.choose(0, 2);  // Main Application: Direct Drive
    controller->faults.keepOld = true;
    shell.scriptedHost.expect(saveQuestion, "save to memory?", Answer::No);
    shell.scriptedHost.expect(checkText({"Main Application: loaded Direct Drive, read back Force Only"}),
                              "Load check");
    editor.loadAll();
    // The setting lies in bits 8 and 9 of word 1. 0x0100 is Force Only, so the current value
    // follows the read-back and not the choice that was loaded.
    EXPECT_EQ(s.currentValues[1].bits & 0x0300u, 0x0100u) << "what the controller holds";
}

// The Valve Code dialog's read after its Load is the Load check's: one read
// of what was written, the values that did not take stay red, and the box
// names them by the dialog's labels, as the dialog shows them.
TEST_F(LoadCheckTest, TheValveCodeDialogReadsOnceAndNamesItsValuesAsItShowsThem)
{
    useDemo(demoSek);
    ValveCodeEditor editor(shell);
    // Selecting a valve also sets the values that belong to it, from the overlap to the driver
    // LVDT, so this one choice gives all eight lines of the check box.
    editor.selectLine(3);  // 22 - HV10-F, for 12 - PV40-S
    controller->faults.keepOld = true;
    const std::size_t before = controller->requestsAnswered;
    shell.scriptedHost.expect("Please Note:  Only the values on this screen will be loaded.", "WARNING");
    shell.scriptedHost.expect(saveQuestion, "save to memory?", Answer::No);
    shell.scriptedHost.expect(checkText({"Valve Code: loaded 022 - HV10-F, read back 012 - PV40-S",
                                         "Overlap: loaded -1.0, read back 2.5",
                                         "Gamma Correction: loaded 0.8, read back 1.0",
                                         "Output Scale: loaded 80.0, read back 100.0",
                                         "Symmetry: loaded -0.5, read back 0.0",
                                         "Mode P1-22/20: loaded 11, read back 00",
                                         "Solenoid: loaded Mask, read back Fast",
                                         "Driver LVDT: loaded Enable, read back Mask"}),
                              "Load check");
    ASSERT_TRUE(editor.run(sekcmd::load));
    EXPECT_EQ(controller->requestsAnswered - before, 7u + 1u) << "seven writes and one read of the eight words";
    EXPECT_EQ(editor.currentCodeText(), "   012 - PV40-S  ");
    EXPECT_TRUE(editor.codeRed());
    EXPECT_EQ(editor.pendingNumber(0), "  -1.0 ");
    EXPECT_EQ(editor.currentNumber(0), "   2.5 ");
    EXPECT_TRUE(editor.numberRed(0));
    EXPECT_TRUE(editor.bitsRed(ValveBits::Solenoid));
    // The loop bits read back as they were loaded, so they are neither listed in the box nor red.
    EXPECT_FALSE(editor.bitsRed(ValveBits::Loop));
}

// Builds the read-back result by hand instead of running a load. The word differs from the held
// 0x21 only in bit 15, which belongs to no field, so the line falls back to the whole word in
// hexadecimal without leading zeros.
TEST(FieldCheckTest, AWordWhoseChangeLiesInNoFieldIsListedByValue)
{
    DemoShell shell;
    shell.use(demoSzz);
    shell.readValues();
    ControllerSession& s = shell.controllerSession;
    ReadBackResult result;
    WrittenSpan span = parameterSpan(s, 0, ValueCell::fromInt(0x8021));  // bit 15: no field of the SZZ
    result.differences.push_back({span, valueToRaw(s, 0, s.currentValues[0])});
    EXPECT_EQ(loadCheckLines(s, result, {.controlWords = true}),
              std::vector<std::string>{"Application Word 0: loaded 8021, read back 21"});
}

// The fallback to the whole word is decided for each word on its own. If one named field were
// enough to end it for the entire result, the change in word 1 would go unreported.
TEST(FieldCheckTest, AFieldThatDiffersInOneWordHidesNoOtherWord)
{
    DemoShell shell;
    shell.use(demoSzz);
    shell.readValues();
    ControllerSession& s = shell.controllerSession;
    ReadBackResult result;
    // Word 0: Mode Force (bits 2-3) where the controller holds Position; word
    // 1 has no fields on the SZZ, and a change in it must still be named.
    result.differences.push_back({parameterSpan(s, 0, ValueCell::fromInt(0x0025)), valueToRaw(s, 0, s.currentValues[0])});
    // Loaded 0x101 against the held 0x100: only bit 0 differs, and the word is listed by value
    // after the line for Mode.
    result.differences.push_back({parameterSpan(s, 1, ValueCell::fromInt(0x0101)), valueToRaw(s, 1, s.currentValues[1])});
    EXPECT_EQ(loadCheckLines(s, result, {.controlWords = true}),
              (std::vector<std::string>{"Mode: loaded Force, read back Position",
                                        "Application Word 1: loaded 101, read back 100"}));
}

}  // namespace
}  // namespace kvx::test
