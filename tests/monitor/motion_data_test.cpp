/*
 * Drives MonitorPage and ChannelVoltmeter tick by tick against a simulated bus and checks the text
 * page, the focus list, the selection slots and the read counter. The fixture fills the bus and
 * opens the port; a test then loads a demo setup file with a session identity and builds its page
 * on that session. Tests that alter a group do so before they build the page that shows it. A
 * page's first tick reads nothing, so values are expected from the second tick on, and so is the
 * dialog for a failed read.
 */
#include "monitor/motion_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "monitor/channel_voltmeter.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "support/sim_shell.h"

namespace kvx {
namespace {

class MotionDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
    }
    // Reads one demo setup file into the session. A failed ASSERT leaves only this helper, with
    // the identity not yet set, and the calling test runs on.
    void load(const char* file, std::uint16_t word, SessionIdentity identity)
    {
        ASSERT_TRUE(readSetupFile(shell.controllerSession, word, std::filesystem::path(KVX_DEMO_DIR) / file,
                                  SetupForm::Plain, shell.scriptedHost));
        shell.controllerSession.identity = identity;
    }
    // Gives a reference into the session's own groups, so load() must have filled motionGroups
    // first. Changes made through it are what a page built afterwards works from.
    MonitorGroup& group(int g) { return (*shell.controllerSession.motionGroups)[static_cast<std::size_t>(g)]; }

    test::SimShell shell;
};

TEST_F(MotionDataTest, ShowsLiveValuesOfTheDemoControllersAtTheirPlaces)
{
    struct Case {
        const char* file;
        std::uint16_t word;
        SessionIdentity identity;
        int item;       // an item of the first group
    };
    // The word holds the type code in its high byte and a letter in its low byte: 2 << 8 | 'B' is
    // 0x0242. The third case shows that the letter is the second identity field, 'A', and not the
    // station, 'C'.
    const Case cases[] = {
        {"SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true}, 3},
        {"TOVA1021v123.ini", 1 << 8 | 'A', {'A', 'A', 1, 1021, 123, true}, 4},
        {"SZZA3107v140.ini", 9 << 8 | 'A', {'C', 'A', 9, 3107, 140, true}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        load(c.file, c.word, c.identity);
        // Built anew for each case, because load() has just replaced the groups and the identity
        // in the session.
        MonitorPage page(shell, false, 0);
        page.tick(0);  // the first tick is skipped
        EXPECT_EQ(page.groupReads(), 0);
        page.tick(100);
        EXPECT_FALSE(page.closePending());
        EXPECT_GT(page.groupReads(), 0);
        const MonitorItem& item = group(0).items[static_cast<std::size_t>(c.item)];
        const std::string row = page.page().rowText(item.row);
        ASSERT_GT(row.size(), static_cast<std::size_t>(item.valueColumn)) << row;
        // rowText() starts at column 0, so a position in the string is a page column and can be
        // compared with item.column directly.
        EXPECT_EQ(row.find(item.label.view()), static_cast<std::size_t>(item.column)) << row;
        // A right-aligned number ends in a digit drawn blue.
        const int last = static_cast<int>(row.size()) - 1;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(row.back()))) << row;
        EXPECT_EQ(page.page().cell(last, item.row).foreground, PageColour::Blue);
        // Ticks carry milliseconds and elapsed() gives seconds since the first tick: 100 - 0 is
        // 0.1.
        EXPECT_DOUBLE_EQ(page.elapsed(), 0.1);
    }
}

TEST_F(MotionDataTest, RedrawsOnlyChangedValues)
{
    load("SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true});
    MonitorPage page(shell, false, 0);
    page.tick(0);
    page.tick(1);
    const long first = page.valuesDrawn();
    EXPECT_EQ(first, 6);  // every item once
    // The logical items and the hour counter do not move between two quick ticks.
    page.tick(2);
    // Only an upper bound, since the demo values move and the number that differ between two ticks
    // is not fixed.
    EXPECT_LT(page.valuesDrawn() - first, 6);
    page.selectAt(2, 1);  // a selection forces every value again
    page.tick(3);
    EXPECT_GE(page.valuesDrawn() - first, 6);
}

TEST_F(MotionDataTest, TabFollowsKeyOrderAndSkipsLabelsWithoutColon)
{
    load("SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true});
    MonitorGroup& g = group(0);
    g.items[0].label = "Pressure";  // no ':' : no focus
    g.items[5].valueColumn = 5;     // "Ready:" now sorts first
    MonitorPage page(shell, false, 0);
    // Five of the six items qualify, because item 0 lost its colon before the page was built.
    ASSERT_EQ(page.focusList().size(), 5u);
    EXPECT_EQ(page.focusList()[0].item, 5);
    std::vector<int> order;
    // Six steps over five entries, so the last one wraps round to the first entry, item 5.
    for (int i = 0; i < 6; ++i) {
        page.tab();
        // focusIndex() counts from 1 and is 0 while nothing has the focus, hence the - 1. It is
        // read only after a tab().
        const auto& e = page.focusList()[static_cast<std::size_t>(page.focusIndex() - 1)];
        order.push_back(e.item);
    }
    EXPECT_EQ(order, (std::vector<int>{5, 1, 2, 3, 4, 5}));
    const MonitorItem& focused = g.items[5];
    EXPECT_EQ(page.page().cell(focused.column, focused.row).background, PageColour::Grey);
    // The unlabelled-for-focus item can still be selected with the pointer.
    EXPECT_TRUE(page.selectAt(g.items[0].column, g.items[0].row));
    EXPECT_EQ(page.selection()[0], (MonitorPage::ItemRef{0, 0}));
}

TEST_F(MotionDataTest, SelectionHoldsSixAndFreesSlots)
{
    load("SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true});
    MonitorGroup& g = group(0);
    // Seven labelled items on rows 1..7.
    g.itemCount = 7;
    for (int i = 0; i < 7; ++i) {
        g.items[static_cast<std::size_t>(i)] = g.items[0];
        g.items[static_cast<std::size_t>(i)].row = i + 1;
        g.items[static_cast<std::size_t>(i)].label = "V" + std::to_string(i) + ":";
    }
    MonitorPage page(shell, false, 0);
    for (int i = 0; i < 7; ++i)
        page.selectAt(g.items[0].column + 1, i + 1);
    // Slots 0 to 5 are all taken here while the count reads 5, so it equals the highest slot index
    // and not the number of selected items.
    EXPECT_EQ(page.selectedCount(), 5);
    EXPECT_EQ(page.selection()[5], (MonitorPage::ItemRef{0, 5}));
    const int column = g.items[0].column;
    EXPECT_EQ(page.page().cell(column, 7).background, PageColour::LightGrey);  // the seventh refused
    EXPECT_EQ(page.page().cell(column, 3).background, PageColour::White);
    // Row 3 holds item 2, which took slot 2. Deselecting frees that slot in place and the later
    // slots do not move up, so the next selection lands there.
    page.selectAt(column, 3);  // deselect the third
    EXPECT_EQ(page.selection()[2].group, MonitorPage::freeSlot);
    EXPECT_EQ(page.page().cell(column, 3).background, PageColour::LightGrey);
    page.selectAt(column, 7);  // the freed slot takes the seventh
    EXPECT_EQ(page.selection()[2], (MonitorPage::ItemRef{0, 6}));
    // Space on the focused item acts as a click on it.
    page.tab();
    page.toggleFocused();
    // The first tab() focuses item 0, which sits in slot 0, so toggling it frees that slot.
    EXPECT_EQ(page.selection()[0].group, MonitorPage::freeSlot);
}

TEST_F(MotionDataTest, ReadFailureClosesButOwnStationGroupsFailSilently)
{
    load("SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true});
    // With ownStation set the group is read from its own station, 'X'. Nobody answers, and the
    // page neither shows a dialog nor closes.
    group(0).ownStation = true;
    group(0).station = 'X';  // nobody there
    {
        MonitorPage page(shell, false, 0);
        page.tick(0);
        page.tick(1);
        EXPECT_FALSE(page.closePending());
        EXPECT_TRUE(shell.scriptedHost.shown.empty());
    }
    group(0).ownStation = false;
    // The group now follows the session's station, so the same silence counts as a link failure:
    // one dialog, and the page asks to be closed.
    shell.controllerSession.identity.stationId = 'X';
    MonitorPage page(shell, false, 0);
    shell.scriptedHost.expect("KVX X: TIMEOUT", "KVX COMMUNICATIONS");
    page.tick(0);
    page.tick(1);
    EXPECT_TRUE(page.closePending());
    shell.scriptedHost.verifyAllShown();
}

TEST_F(MotionDataTest, StationSwitchRebuildsAndOfflineReadsNothing)
{
    load("SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true});
    MonitorPage page(shell, false, 0);
    page.tick(0);
    page.tab();
    shell.controllerSession.identity.stationId = 'A';
    page.tick(1);
    EXPECT_EQ(page.station(), 'A');
    // The tick that notices the new station rebuilds the page, which drops the focus set by tab()
    // and reads nothing.
    EXPECT_EQ(page.focusIndex(), 0);
    EXPECT_EQ(page.groupReads(), 0);
    shell.controllerSession.identity.online = false;
    // Offline, even a tick after the rebuild leaves the read count at 0, while the labels stay on
    // the page.
    page.tick(2);
    EXPECT_EQ(page.groupReads(), 0);
    EXPECT_EQ(page.page().rowText(1).find("Pressure:"), 2u);
}

TEST_F(MotionDataTest, ChannelVoltmeterReadsTheVoltmeterGroupsWide)
{
    load("SZZA3107v140.ini", 9 << 8 | 'A', {'C', 'A', 9, 3107, 140, true});
    ChannelVoltmeter page(shell, 0);
    EXPECT_EQ(page.focusList().size(), 6u);
    page.tick(0);
    page.tick(1);
    EXPECT_FALSE(page.closePending());
    EXPECT_EQ(page.groupReads(), 1);
    // The demo state may be either word at the time of the read, so the test looks for the part
    // that " ON" and " OFF" share.
    EXPECT_NE(page.page().rowText(1).find(" O"), std::string::npos) << page.page().rowText(1);  // ON or OFF
    ASSERT_EQ(page.rangeFrames().size(), 2u);
    EXPECT_EQ(page.rangeFrames()[0], (RangeFrame{-10, 10, 0, 20}));
}

}  // namespace
}  // namespace kvx
