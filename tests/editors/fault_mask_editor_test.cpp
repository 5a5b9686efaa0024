// The fault mask editor's logic: the codings by type, the rows of faults and
// their parameter groups (paired by F line, headings as labels), moving
// between them, editing a group value, and loading the masks into the
// simulated demo controller.
#include <gtest/gtest.h>

#include "editors/fault_mask_editor.h"
#include "editors/fault_masks.h"
#include "setup/values.h"
#include "support/demo_session.h"
#include "support/fault_rows.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// A session of `type` with three mask parameters in cells 0, 1 and 2 and
// fault `bit` (non-maskable when asked).
ControllerSession maskSession(std::uint8_t type, int bit, bool nonMaskable = false)
{
    ControllerSession s;
    s.identity.typeCode = type;
    s.paramCount = 3;
    s.maskParams = {0, 1, 2};
    s.faults[std::size_t(bit)].name = "Fault";
    if (nonMaskable)
        s.nonMaskableFaults = 1u << bit;
    return s;
}

TEST(FaultMasksTest, EachTypeCodesItsFaultsInItsOwnBits)
{
    struct Case {
        const char* what;
        std::uint8_t type;
        int bit;
        bool nonMaskable;
        std::array<std::uint32_t, 3> masks;
        const char* shown;
        int choice;  // then chosen
        std::array<std::uint32_t, 3> after;
    };
    const Case cases[] = {
        {"type 1 fault 5 enabled", typeCodeTov, 5, false, {0x0020, 0, 0}, "ENABLED", 0, {0x0000, 0, 0}},
        {"type 1 fault 5 masked", typeCodeTov, 5, false, {0xFFDF, 0, 0}, "MASKED", 1, {0xFFFF, 0, 0}},
        {"type 10 fault 20 shutdown wins over ack", typeCodeBir, 20, false, {1u << 20, 1u << 20, 1u << 20},
         "SHUTDOWN", 1, {1u << 20, 0, 0}},
        {"type 10 fault 20 alert w/ ack", typeCodeBir, 20, false, {1u << 20, 1u << 20, 0}, "ALERT W/ ACK", 3,
         {1u << 20, 0, 1u << 20}},
        {"type 10 off", typeCodeBir, 31, false, {0, 1u << 31, 1u << 31}, "OFF", 2, {1u << 31, 1u << 31, 0}},
        {"type 4 fault 2 slow", typeCodeHoy, 2, false, {0x8004, 0, 0}, "SLOW", 2, {0x0004, 0, 0}},
        {"type 8 fault 2 fast", typeCodeSef, 2, false, {0x0004, 0, 0}, "FAST", 1, {0x8004, 0, 0}},
        {"type 3 fault 2 masked keeps bit 15", typeCodeLuf, 2, false, {0x8004, 0, 0}, "SLOW", 0, {0x8000, 0, 0}},
        {"type 1 fault 2 is plain", typeCodeTov, 2, false, {0x8004, 0, 0}, "ENABLED", 0, {0x8000, 0, 0}},
        {"non-maskable", typeCodeBir, 0, true, {0, 0, 0}, "NONMASKABLE", 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ControllerSession s = maskSession(c.type, c.bit, c.nonMaskable);
        std::vector<ValueCell> cells(3);
        for (std::size_t m = 0; m < 3; ++m)
            cells[m].bits = c.masks[m];
        EXPECT_EQ(maskChoiceText(s, cells, c.bit), c.shown) << c.what;
        setMaskChoice(s, cells, c.bit, c.choice);
        for (std::size_t m = 0; m < 3; ++m)
            EXPECT_EQ(cells[m].bits, c.after[m]) << c.what << ", mask " << m;
    }
    // A 16-bit mask does not decode fault 17, and a setup without a mask decodes nothing.
    EXPECT_EQ(maskCoding(maskSession(typeCodeSzz, 17), 17), MaskCoding::NotDecoded);
    ControllerSession noMask = maskSession(typeCodeTov, 1);
    noMask.maskParams = {-1, -1, -1};
    EXPECT_EQ(maskCoding(noMask, 1), MaskCoding::NotDecoded);
}

// F lines out of order, a heading in a group, a fault whose group is empty.
constexpr const char* outOfOrderSetup = R"(J;1021;Test
P;-1;8100;0
P;0;W;Word; ;-4;0;0;65535;0
P;15;M;Fault Mask; ;-4;0;0;65535;0
F;3;M;Supply Low
P;40;G;Limits; ;0;0;0;0;0
P;41;I;Low Limit;V;2;0;100;10;-10
P;42;I;High Limit;V;2;0;100;10;-10
F;1;M;Following Error
P;43;I;Error Limit;mm;2;0;100;50;0
F;0;N;Feedback Lost
)";

class FaultMaskEditorTest : public ::testing::Test {
protected:
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    void useSetup(const std::string& text)
    {
        shell.use(demoTov, false);
        ASSERT_TRUE(readSetupFile(s, s.identityWord(), dir.write("test.ini", text), SetupForm::Plain,
                                  shell.scriptedHost));
    }
    DemoShell shell;
    ControllerSession& s = shell.controllerSession;
    TempDir dir;
};

TEST_F(FaultMaskEditorTest, RowsPairEachFaultWithItsOwnGroupAndSayWhenOutOfOrder)
{
    useSetup(outOfOrderSetup);
    FaultMaskEditor editor(shell);
    using Kind = FaultMaskEditor::RowKind;
    const std::vector<std::pair<Kind, std::string>> rows = {
        {Kind::Fault, "Supply Low"},      {Kind::Heading, "Limits"}, {Kind::Parameter, "Low Limit"},
        {Kind::Parameter, "High Limit"},  {Kind::Fault, "Following Error"}, {Kind::Parameter, "Error Limit"},
        {Kind::Fault, "Feedback Lost"},
    };
    ASSERT_EQ(editor.rowCount(), int(rows.size()));
    for (int r = 0; r < editor.rowCount(); ++r) {
        EXPECT_EQ(editor.row(r).kind, rows[std::size_t(r)].first) << r;
        EXPECT_EQ(editor.label(r), rows[std::size_t(r)].second) << r;
    }
    EXPECT_EQ(editor.fault(4).bit, 1);
    EXPECT_EQ(editor.choices(6), std::vector<std::string>{"NONMASKABLE"});
    EXPECT_EQ(editor.choices(0), (std::vector<std::string>{"MASKED", "ENABLED"}));
    EXPECT_EQ(editor.pendingText(1), "");  // a heading shows no value
    EXPECT_EQ(editor.unitsText(2), " V         ");
    ASSERT_EQ(editor.notes().size(), 1u);
    EXPECT_NE(editor.notes()[0].find("out of ascending order"), std::string::npos);

    // Tab, Enter and Down pass the heading and wrap; Up wraps back.
    EXPECT_EQ(editor.currentRow(), 0);
    const int down[] = {2, 3, 4, 5, 6, 0};
    for (int expected : down) {
        editor.next();
        EXPECT_EQ(editor.currentRow(), expected);
    }
    editor.previous();
    EXPECT_EQ(editor.currentRow(), 6);
    editor.moveTo(1);  // a heading never becomes current
    EXPECT_EQ(editor.currentRow(), 6);
}

TEST_F(FaultMaskEditorTest, AChangedGroupValueIsHeldToItsLimitsAndCountsAsAnEdit)
{
    useSetup(outOfOrderSetup);
    FaultMaskEditor editor(shell);
    const int low = editor.row(2).param;
    editor.moveTo(2);
    editor.next();  // untouched: nothing changes
    EXPECT_FALSE(editor.flags().editedNotLoaded);
    editor.moveTo(2);
    editor.setEditText("99");
    editor.next();
    EXPECT_FLOAT_EQ(s.pendingValues[std::size_t(low)].asFloat(), 10.0f);
    EXPECT_EQ(editor.pendingText(2), formatValue(ValueCell::fromFloat(10), 2, 'I'));
    EXPECT_TRUE(editor.flags().editedNotLoaded);
    EXPECT_TRUE(s.fileModified);
}

TEST_F(FaultMaskEditorTest, ChoosingAndLoadingReachTheControllersMask)
{
    shell.use(demoTov);
    FaultMaskEditor editor(shell);
    EXPECT_TRUE(editor.notes().empty());
    EXPECT_EQ(editor.caption().substr(0, 18), "Fault Mask for TOV");
    const int following = 3;  // Feedback Lost, its two limits, then Following Error
    ASSERT_EQ(editor.label(following), "Following Error");
    EXPECT_EQ(editor.pendingChoice(following), 0);
    EXPECT_EQ(editor.currentChoiceText(following), "MASKED");
    editor.choose(following, 1);
    EXPECT_EQ(s.pendingValues[std::size_t(s.maskParams[0])].bits, 0xFFF2u);
    EXPECT_TRUE(editor.flags().editedNotLoaded);

    // Choosing NONMASKABLE changes no bit and nothing counts as edited.
    FaultMaskEditor second(shell);
    second.choose(0, 0);
    EXPECT_FALSE(second.flags().editedNotLoaded);

    shell.scriptedHost.expect("Would you like to load the parameter changes to the controller before exiting?",
                              "load changes", Answer::Yes);
    shell.scriptedHost.expect("Load successful. Would you like to save to memory?", "save to memory?", Answer::No);
    editor.closing();
    EXPECT_EQ(shell.controllerBytes(s.maskParams[0], 2), (std::vector<std::uint8_t>{0xF2, 0xFF}));
    EXPECT_EQ(editor.currentChoiceText(following), "ENABLED");
    EXPECT_GT(shell.titleRefreshes, 0);  // a load refreshes every caption
}

TEST_F(FaultMaskEditorTest, Type10ShowsAndChangesItsThreeMasks)
{
    shell.use(demoBir);
    FaultMaskEditor editor(shell);
    const int nozzle = rowLabelled(editor, "Nozzle Temperature");
    ASSERT_GE(nozzle, 0);
    EXPECT_EQ(editor.choices(nozzle), (std::vector<std::string>{"OFF", "ALERT", "ALERT W/ ACK", "SHUTDOWN"}));
    // The demo masks: m0 all but the lowest four bits, m1 all, m2 the low half.
    EXPECT_EQ(editor.currentChoiceText(nozzle), "ALERT W/ ACK");
    editor.choose(nozzle, 3);
    const auto m = s.maskParams;
    EXPECT_TRUE(s.pendingValues[std::size_t(m[2])].bits & (1u << 20));
    EXPECT_FALSE(s.pendingValues[std::size_t(m[1])].bits & (1u << 20));
    EXPECT_TRUE(s.pendingValues[std::size_t(m[0])].bits & (1u << 20));
}

}  // namespace
}  // namespace kvx::test
