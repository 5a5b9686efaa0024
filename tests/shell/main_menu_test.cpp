// The main window's menus, toolbar and command availability for each
// controller type, setup, online state and access level, and its title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "services/commands.h"
#include "setup/session.h"
#include "setup/user_names.h"
#include "shell/main_menu.h"

namespace kvx::mainwin::test {
namespace {

// A setup that offers everything, connected, at level 0, with every screen open to level 0.
MenuInputs fullSetup(std::uint8_t typeCode)
{
    // The access level, the offline flag and the screen open levels keep their defaults. Tests
    // start from this state and take single things away, so a changed result can be traced to what
    // was removed.
    MenuInputs in;
    in.typeCode = typeCode;
    in.online = true;
    in.hasParameters = in.hasSecondList = in.hasStatusItems = in.hasMotionItems = true;
    in.hasControlWords = in.hasTableBuilder = in.hasVelocityTable = in.hasPressureTable = true;
    in.lvdtCapable = true;
    return in;
}

// A type code that selects each menu resource.
std::uint8_t typeFor(int resource)
{
    // Several type codes can share a menu, for example 1 and 10 both select 1002, so this returns
    // just one that fits. Anything not listed, the generic menu included, gets type 6.
    switch (resource) {
    case menuTov: return 1;
    case menuSek: return 2;
    case menuLuf: return 3;
    case menuSej: return 5;
    case menuYat: return 7;
    case menuSzz: return 9;
    case menuQor: return 11;
    default: return 6;
    }
}

// Keeps the toolbar's order, so comparisons with this list check the position of the buttons as
// well as their presence.
std::vector<int> toolbarCommands(const MainMenuState& state)
{
    std::vector<int> commands;
    for (const auto& button : state.toolbar)
        commands.push_back(button.command);
    return commands;
}

// Collects by number range, whichever popup an item sits in and whether it is greyed or not. A
// command numbered between the two ends counts as a screen, so a new non-screen command must stay
// outside that range. Being a set, the result ignores order and repeats.
std::set<int> screenCommands(const MainMenuState& state)
{
    std::set<int> commands;
    for (const auto& popup : state.popups)
        for (const auto& item : popup.items)
            if (item.command >= cmdMotionData && item.command <= cmdParameter2)
                commands.insert(item.command);
    return commands;
}

bool enabled(const MainMenuState& state, int command)
{
    // A missing item returns false just like a greyed one. The EXPECT_NE records a failure first,
    // so a test that expects false cannot pass because the item is absent.
    const MenuItem* item = state.item(command);
    EXPECT_NE(item, nullptr) << "menu " << state.resource << " lacks " << command;
    return item && item->enabled;
}

TEST(MainMenuTest, TypeCodeChoosesTheMenuResource)
{
    // Codes without a menu of their own, such as 0, 6, 12 and 255, fall back to 1001.
    const std::vector<std::pair<int, int>> cases{
        {0, 1001}, {1, 1002},  {2, 1004},  {3, 1003},  {4, 1003},  {5, 1010},  {6, 1001},
        {7, 1009}, {8, 1003},  {9, 1012},  {10, 1002}, {11, 1013}, {12, 1001}, {255, 1001},
    };
    for (const auto& [typeCode, resource] : cases)
        EXPECT_EQ(menuResourceFor(std::uint8_t(typeCode)), resource) << "type code " << typeCode;
}

TEST(MainMenuTest, EachMenuOffersItsScreens)
{
    // The ids are written as plain numbers, so renumbering a command constant shows up here as a
    // failure.
    const std::vector<std::pair<int, std::set<int>>> cases{
        {menuGeneric, {}},
        {menuTov, {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10015, 10016}},
        {menuLuf, {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010}},
        {menuSek, {10000, 10001, 10002, 10003, 10004, 10006, 10008, 10009, 10011, 10012, 10016}},
        {menuYat, {10000, 10001, 10002, 10003, 10004, 10006, 10007, 10008, 10009, 10016}},
        {menuSej, {10000, 10001, 10002, 10003, 10004, 10006, 10008, 10009, 10011, 10012, 10013, 10014}},
        {menuSzz, {10000, 10001, 10002, 10003, 10004, 10008, 10009, 10010, 10011, 10012, 10015, 10016}},
        {menuQor, {10004, 10007, 10008, 10009}},
    };
    for (const auto& [resource, screens] : cases) {
        const MainMenuState state = rebuildMenu(fullSetup(typeFor(resource)));
        // Guards the mapping in typeFor: if the type code led to another menu, the comparison
        // below would be made against the wrong list.
        ASSERT_EQ(state.resource, resource);
        EXPECT_EQ(screenCommands(state), screens) << "menu " << resource;
    }
}

TEST(MainMenuTest, EveryMenuHasTheCommonCommandsAndTheWindowPopup)
{
    const std::vector<int> common{cmdExit,        cmdCommunications, cmdPassword,        cmdMakeSetFile,
                                  cmdConnect,     cmdActiveList,     cmdDeviceList,      cmdScreenSecurity,
                                  cmdCalc,        cmdPrintParameters, cmdHelpContents,   cmdHelpUsing,
                                  cmdAbout,       cmdOpenLayout,     cmdSaveLayout};
    for (const int resource : menuResources) {
        const std::vector<MenuPopup> popups = menuResource(resource);
        // The raw popups go into an otherwise default state so that item() can search them.
        // rebuildMenu is not involved, hence the enabled flags checked here are those the resource
        // starts with.
        MainMenuState state;
        state.popups = popups;
        for (const int command : common) {
            const MenuItem* item = state.item(command);
            ASSERT_NE(item, nullptr) << "menu " << resource << " lacks " << command;
            EXPECT_EQ(item->text, commandText(command));
            EXPECT_TRUE(item->enabled);
        }
        // LVDT Setup only where a variant sets it.
        EXPECT_EQ(state.item(cmdLvdtSetup) != nullptr, resource != menuGeneric && resource != menuQor) << resource;

        const auto window = std::find_if(popups.begin(), popups.end(),
                                         [](const MenuPopup& p) { return p.title == "&Window"; });
        ASSERT_NE(window, popups.end());
        // Stops the test if the count differs, because the lines below index the items up to 3.
        ASSERT_EQ(window->items.size(), 4u);
        EXPECT_EQ(window->items[0].command, 52000);
        EXPECT_EQ(window->items[0].text, "&Open a Layout");
        EXPECT_EQ(window->items[1].command, 52682);
        EXPECT_EQ(window->items[1].text, "&Save this Layout");
        EXPECT_TRUE(window->items[2].isSeparator());
        EXPECT_EQ(window->items[3].command, cmdLine);
        EXPECT_EQ(window->items[3].text, "&Line");
    }
    // A number that belongs to no menu gives an empty list of popups.
    EXPECT_TRUE(menuResource(1005).empty());
}

// Alt and a letter opens one popup of the menu bar, on every menu.
TEST(MainMenuTest, EveryPopupOfTheMenuBarHasAMnemonicOfItsOwn)
{
    for (const int resource : menuResources) {
        // Starts afresh for each menu: two menus may use the same letter, two popups of one menu
        // may not.
        std::set<char> letters;
        for (const MenuPopup& popup : menuResource(resource)) {
            const auto marker = popup.title.find('&');
            // Both asserts must hold before the letter is read. Without a marker, find returns
            // npos, and npos + 1 wraps round to 0, which would silently take the title's first
            // character.
            ASSERT_NE(marker, std::string_view::npos) << popup.title;
            ASSERT_LT(marker + 1, popup.title.size()) << popup.title;
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF. Folding the case makes "&F" and "&f" count as the same key.
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(popup.title[marker + 1])));
            // insert reports false in second when the letter is already in the set.
            EXPECT_TRUE(letters.insert(letter).second) << "menu " << resource << ": Alt+" << letter << " twice";
        }
    }
}

TEST(MainMenuTest, ProgramUploadIsNamedByItsMenu)
{
    // The same command carries a different caption on menus 1002 and 1012. The state is a
    // temporary that lives to the end of the statement, so the pointer from item() must not be
    // kept beyond it.
    EXPECT_EQ(rebuildMenu(fullSetup(1)).item(cmdProgramUpload)->text, "Program To &Flash");
    EXPECT_EQ(rebuildMenu(fullSetup(9)).item(cmdProgramUpload)->text, "&Upload Program");
}

TEST(MainMenuTest, MakeSetFileScreenSecurityAndPrintFollowLevelAndSetup)
{
    struct Case {
        std::uint8_t typeCode;
        int level;
        bool online;
        bool hasParameters;
        bool makeSetFile, screenSecurity, print;
    };
    std::vector<Case> cases;
    for (const int resource : menuResources) {
        if (resource == menuGeneric)
            continue;
        // On the menus with a type of their own, level 2 is enough for both Make SET File and
        // Screen Security, and level 1 for neither.
        cases.push_back({typeFor(resource), 1, true, true, false, false, true});
        cases.push_back({typeFor(resource), 2, false, false, true, true, false});
    }
    // Menu 1001: Make SET File needs level 3, and printing follows the online state.
    cases.push_back({6, 1, true, false, false, false, true});
    // Together with the row above, this sets online and hasParameters opposite to each other:
    // online without parameters prints, offline with parameters does not. It also shows level 2
    // opening Screen Security while Make SET File stays greyed.
    cases.push_back({6, 2, false, true, false, true, false});
    cases.push_back({0, 3, false, true, true, true, false});

    for (const Case& c : cases) {
        MenuInputs in = fullSetup(c.typeCode);
        in.accessLevel = c.level;
        in.online = c.online;
        in.hasParameters = c.hasParameters;
        const MainMenuState state = rebuildMenu(in);
        SCOPED_TRACE("type " + std::to_string(c.typeCode) + " level " + std::to_string(c.level));
        EXPECT_EQ(enabled(state, cmdMakeSetFile), c.makeSetFile);
        EXPECT_EQ(enabled(state, cmdScreenSecurity), c.screenSecurity);
        EXPECT_EQ(enabled(state, cmdPrintParameters), c.print);
        // Communications stays enabled in every row, whatever the level, link or setup.
        EXPECT_TRUE(enabled(state, cmdCommunications));
    }
}

TEST(MainMenuTest, LvdtSetupNeedsACapableControllerOnline)
{
    struct Case {
        std::uint8_t typeCode;
        bool capable;
        bool online;
        bool expected;
    };
    // Type 3 has the item in its menu, yet it stays greyed with a capable controller online. Level
    // 3 is set for all rows, so a lack of access cannot be the cause.
    const std::vector<Case> cases{
        {1, true, true, true},   {1, true, false, false}, {1, false, true, false}, {2, true, true, true},
        {7, true, true, true},   {5, true, true, true},   {9, true, true, true},   {3, true, true, false},
    };
    for (const Case& c : cases) {
        MenuInputs in = fullSetup(c.typeCode);
        in.lvdtCapable = c.capable;
        in.online = c.online;
        in.accessLevel = 3;
        EXPECT_EQ(enabled(rebuildMenu(in), cmdLvdtSetup), c.expected) << "type " << int(c.typeCode);
    }
}

TEST(MainMenuTest, ProgramUploadNeedsLevel2AndOnMenu1002ABirController)
{
    struct Case {
        std::uint8_t typeCode;
        int level;
        bool expected;
    };
    // Types 10 and 1 share menu 1002, but type 1 is refused even at level 3, so on that menu the
    // controller type counts as well as the level. On menu 1012, type 9 needs just the level.
    const std::vector<Case> cases{{10, 2, true}, {10, 1, false}, {1, 3, false}, {9, 2, true}, {9, 1, false}};
    for (const Case& c : cases) {
        MenuInputs in = fullSetup(c.typeCode);
        in.accessLevel = c.level;
        EXPECT_EQ(enabled(rebuildMenu(in), cmdProgramUpload), c.expected)
            << "type " << int(c.typeCode) << " level " << c.level;
    }
}

TEST(MainMenuTest, CommissionLineNeedsLevel2OnlineOrNot)
{
    struct Case {
        std::uint8_t typeCode;
        int level;
        bool online;
        bool expected;
    };
    // The pairs to compare are type 2 at level 2, enabled both online and offline, and type 2 at
    // level 1, refused although online.
    const std::vector<Case> cases{{2, 2, true, true},   {2, 2, false, true}, {2, 1, true, false},
                                  {9, 3, false, true},  {0, 2, false, true}, {0, 1, false, false},
                                  {10, 0, true, false}};
    for (const Case& c : cases) {
        MenuInputs in = fullSetup(c.typeCode);
        in.accessLevel = c.level;
        in.online = c.online;
        EXPECT_EQ(enabled(rebuildMenu(in), cmdCommissionLine), c.expected)
            << "type " << int(c.typeCode) << " level " << c.level << (c.online ? " online" : " offline");
    }
}

TEST(MainMenuTest, ToolbarHoldsTheButtonsTheSetupAndStateAllow)
{
    struct Case {
        const char* name;
        MenuInputs in;
        std::vector<int> commands;
    };
    // Applies one change to a fresh full setup and returns the result. The parameter is auto so
    // that each row can pass its own lambda.
    auto with = [](std::uint8_t typeCode, auto change) {
        MenuInputs in = fullSetup(typeCode);
        change(in);
        return in;
    };
    // The order of ids is part of the expectation. Every row starts with 107, 108 and 109, which
    // depend on neither type nor setup here. Without parameters, SEK loses 10004, 120, 10011 and
    // 10012 but keeps 10002, 10003 and 10000.
    const std::vector<Case> cases{
        {"SEK with parameters, online", fullSetup(2),
         {107, 108, 109, 10004, 10002, 10003, 10000, 120, 10011, 10012}},
        {"SEK before a setup with parameters", with(2, [](MenuInputs& in) { in.hasParameters = false; }),
         {107, 108, 109, 10002, 10003, 10000}},
        {"type 6 has no type-dependent buttons", fullSetup(6), {107, 108, 109}},
        {"TOV offline at level 0", with(1, [](MenuInputs& in) { in.online = false; }),
         {107, 108, 109, 10004, 10005, 10016, 10001, 120}},
        {"TOV offline at level 3",
         with(1,
              [](MenuInputs& in) {
                  // Offline at level 0 (the row above), 10002, 10003 and 10000 are gone and 10001
                  // appears. At level 3 those three return, and 10001 stays beside them.
                  in.online = false;
                  in.accessLevel = 3;
              }),
         {107, 108, 109, 10004, 10005, 10016, 10002, 10003, 10001, 10000, 120}},
        {"TOV without status or motion items",
         with(1,
              [](MenuInputs& in) {
                  // Clearing both flags removes 10003 and 10000, while 10002 remains because it
                  // depends on neither.
                  in.hasStatusItems = false;
                  in.hasMotionItems = false;
              }),
         {107, 108, 109, 10004, 10005, 10016, 10002, 120}},
        {"LUF online", fullSetup(3), {107, 108, 109, 10004, 10005, 10002, 10010, 10003, 10000, 120}},
        {"SEJ with both tables", fullSetup(5),
         {107, 108, 109, 10004, 10002, 10003, 10000, 120, 10011, 10012, 10013, 10014}},
        {"SEJ without tables",
         with(5,
              [](MenuInputs& in) {
                  // The two table buttons, 10013 and 10014, go with these flags; the rest of the
                  // SEJ toolbar is unaffected.
                  in.hasVelocityTable = false;
                  in.hasPressureTable = false;
              }),
         {107, 108, 109, 10004, 10002, 10003, 10000, 120, 10011, 10012}},
        {"SZZ online at level 2", with(9, [](MenuInputs& in) { in.accessLevel = 2; }),
         {107, 108, 109, 10004, 10016, 10002, 10010, 10003, 10000, 120, 10011, 10012}},
        {"YAT online", fullSetup(7), {107, 108, 109, 10004, 10002, 10003, 10000, 120}},
        {"QOR offline", with(11, [](MenuInputs& in) { in.online = false; }), {107, 108, 109, 10004, 10001, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbarCommands(rebuildMenu(c.in)), c.commands) << c.name;
}

TEST(MainMenuTest, ButtonsCarryTheirBitmapsAndTheSeparatorFollowsTheThirdButton)
{
    const MainMenuState state = rebuildMenu(fullSetup(1));
    std::vector<std::pair<int, int>> buttons;
    for (const auto& b : state.toolbar)
        buttons.emplace_back(b.bitmap, b.command);
    const std::vector<std::pair<int, int>> expected{
        {1010, 107},   {1009, 108},   {1008, 109},   {1004, 10004}, {1014, 10005}, {1070, 10016},
        {1001, 10002}, {1005, 10003}, {1003, 10000}, {1012, 120},
    };
    EXPECT_EQ(buttons, expected);
    // The gap belongs to the button before it: index 2 is command 109, the last of the three
    // common buttons, and carries 6, all others 0.
    for (std::size_t i = 0; i < state.toolbar.size(); ++i)
        EXPECT_EQ(state.toolbar[i].gapAfter, i == 2 ? 6 : 0) << "button " << i;

    const auto& table = toolbarButtonTable();
    // Looks up buttons that the type 1 toolbar above does not show. The found iterator is
    // dereferenced directly, so the command passed in must be in the table.
    auto bitmapOf = [&](int command) {
        return std::find_if(table.begin(), table.end(), [&](const auto& d) { return d.command == command; })->bitmap;
    };
    EXPECT_EQ(bitmapOf(10010), 1041);
    EXPECT_EQ(bitmapOf(10001), 1013);
    EXPECT_EQ(bitmapOf(10011), 1006);
    EXPECT_EQ(bitmapOf(10012), 1002);
    EXPECT_EQ(bitmapOf(10013), 1058);
    EXPECT_EQ(bitmapOf(10014), 1059);
}

TEST(MainMenuTest, GoingOfflineRemovesTheVoltmeterBelowLevel3AndAddsMotionDataOffline)
{
    // Covers each level from 0 to 3, since the Voltmeter button returns offline at level 3 while
    // the offline motion button does not depend on the level.
    for (int level = 0; level <= 3; ++level) {
        MenuInputs in = fullSetup(2);
        in.accessLevel = level;
        const MainMenuState online = rebuildMenu(in);
        EXPECT_NE(online.button(cmdVoltmeter), nullptr);
        EXPECT_EQ(online.button(cmdMotionDataOffline), nullptr);

        // online and offline are separate inputs, so both have to be changed. The title rows
        // further down also use states where both are false or both true.
        in.online = false;
        in.offline = true;
        const MainMenuState offline = rebuildMenu(in);
        EXPECT_EQ(offline.button(cmdVoltmeter) != nullptr, level == 3) << "level " << level;
        // An assert rather than an expect, because the next line dereferences the button.
        ASSERT_NE(offline.button(cmdMotionDataOffline), nullptr);
        EXPECT_FALSE(offline.button(cmdMotionDataOffline)->pressed);
        EXPECT_TRUE(enabled(offline, cmdMotionDataOffline));
    }
}

TEST(MainMenuTest, MotionDataOfflineIsGreyedWhileOnlineWhateverTheLevel)
{
    MenuInputs in = fullSetup(1);
    // With level 3 set, the online state alone is left to grey the item. The toolbar has no button
    // for it while online either, so the command is refused altogether.
    in.accessLevel = 3;
    EXPECT_FALSE(enabled(rebuildMenu(in), cmdMotionDataOffline));
    EXPECT_FALSE(commandAvailable(rebuildMenu(in), cmdMotionDataOffline));
}

TEST(MainMenuTest, ScreenLevelsGreyItemsAndPressButtons)
{
    MenuInputs in = fullSetup(1);
    // At level 1 this screen, which asks for 2, is closed, while the Voltmeter, which asks for 1,
    // is open: a level equal to the open level is enough.
    in.screenOpenLevels[4] = 2;  // Parameter, and with it Parameter2
    in.screenOpenLevels[2] = 1;  // Voltmeter
    in.screenOpenLevels[8] = 3;  // Block Read

    in.accessLevel = 1;
    MainMenuState state = rebuildMenu(in);
    for (const int command : {cmdParameter, cmdParameter2}) {
        EXPECT_FALSE(enabled(state, command)) << command;
        // A screen closed by its level keeps its button and shows it pressed. This differs from a
        // feature the setup lacks, where the button disappears.
        ASSERT_NE(state.button(command), nullptr);
        EXPECT_TRUE(state.button(command)->pressed) << command;
        EXPECT_FALSE(commandAvailable(state, command)) << command;
    }
    EXPECT_TRUE(enabled(state, cmdVoltmeter));
    EXPECT_FALSE(state.buttonPressed(cmdVoltmeter));
    EXPECT_FALSE(enabled(state, cmdBlockRead));
    EXPECT_TRUE(enabled(state, cmdBlockWrite));

    // Raising the level to 2 opens Parameter and Parameter2 together, as both follow the one entry
    // at index 4.
    in.accessLevel = 2;
    state = rebuildMenu(in);
    EXPECT_TRUE(enabled(state, cmdParameter));
    EXPECT_TRUE(enabled(state, cmdParameter2));
    EXPECT_FALSE(state.buttonPressed(cmdParameter));
    EXPECT_TRUE(commandAvailable(state, cmdParameter2));

    // Level 0 is below the Voltmeter's 1, so its button is now pressed too.
    in.accessLevel = 0;
    EXPECT_TRUE(rebuildMenu(in).buttonPressed(cmdVoltmeter));
}

TEST(MainMenuTest, ScreensGreyedForWhatTheSetupLacks)
{
    struct Case {
        std::uint8_t typeCode;
        int command;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*remove)(MenuInputs&);
    };
    const std::vector<Case> cases{
        {1, cmdParameter, [](MenuInputs& in) { in.hasParameters = false; }},
        {1, cmdParameter2, [](MenuInputs& in) { in.hasSecondList = false; }},
        {1, cmdControlWord, [](MenuInputs& in) { in.hasControlWords = false; }},
        {1, cmdBuildTable, [](MenuInputs& in) { in.hasTableBuilder = false; }},
        {3, cmdBuildTable, [](MenuInputs& in) { in.hasTableBuilder = false; }},
        {2, cmdParameter2, [](MenuInputs& in) { in.hasSecondList = false; }},
        {7, cmdControlWord, [](MenuInputs& in) { in.hasControlWords = false; }},
        {11, cmdControlWord, [](MenuInputs& in) { in.hasControlWords = false; }},
        {5, cmdVelocityTable, [](MenuInputs& in) { in.hasVelocityTable = false; }},
        {5, cmdPressureTable, [](MenuInputs& in) { in.hasPressureTable = false; }},
    };
    for (const Case& c : cases) {
        MenuInputs in = fullSetup(c.typeCode);
        // Checks the full setup first, so the greyed state below can only come from the feature
        // that was removed.
        EXPECT_TRUE(enabled(rebuildMenu(in), c.command)) << "type " << int(c.typeCode) << " " << c.command;
        c.remove(in);
        const MainMenuState state = rebuildMenu(in);
        EXPECT_FALSE(enabled(state, c.command)) << "type " << int(c.typeCode) << " " << c.command;
        EXPECT_FALSE(commandAvailable(state, c.command));
        // The button must be absent, not merely pressed, when the setup does not offer the screen.
        EXPECT_EQ(state.button(c.command), nullptr);
    }
}

TEST(MainMenuTest, BuildTableWithoutParametersHasNoButtonButStaysInTheMenu)
{
    MenuInputs in = fullSetup(1);
    // The table builder itself is still there. The button needs parameters in addition to it, the
    // menu item does not, so the two deliberately disagree here.
    in.hasParameters = false;
    const MainMenuState state = rebuildMenu(in);
    EXPECT_TRUE(enabled(state, cmdBuildTable));
    EXPECT_EQ(state.button(cmdBuildTable), nullptr);
}

TEST(MainMenuTest, ItemsAVariantDoesNotSetKeepTheirResourceState)
{
    MenuInputs in = fullSetup(2);
    // The open level 3 is far above the access level 0, yet on menu 1004 the item stays enabled
    // because that menu's variant does not touch it. With the same inputs, type 1 does apply the
    // level and greys it.
    in.screenOpenLevels[6] = 3;  // Fault Mask
    EXPECT_TRUE(enabled(rebuildMenu(in), cmdFaultMask));

    in.typeCode = 1;
    EXPECT_FALSE(enabled(rebuildMenu(in), cmdFaultMask));
}

TEST(MainMenuTest, CalibrateFollowsItsButtonOnMenus1003And1012)
{
    struct Case {
        std::uint8_t typeCode;
        int level;
        bool online;
        int openLevel;
        bool button;
        bool itemEnabled;
    };
    // While a button is shown, the item follows it: type 3 at level 0 with open level 1 has a
    // pressed button and a greyed item. Offline at level 2 there is no button and the item stays
    // enabled, for type 9 even with open level 3. Type 9 online at level 1 has no button either,
    // but there the item is greyed.
    const std::vector<Case> cases{
        {3, 0, true, 0, true, true},    {3, 0, true, 1, true, false},  {3, 2, false, 0, false, true},
        {3, 3, false, 0, true, true},   {9, 1, true, 0, false, false}, {9, 2, true, 0, true, true},
        {9, 2, true, 3, true, false},   {9, 2, false, 3, false, true}, {9, 3, false, 3, true, true},
    };
    for (const Case& c : cases) {
        MenuInputs in = fullSetup(c.typeCode);
        in.accessLevel = c.level;
        in.online = c.online;
        in.screenOpenLevels[10] = c.openLevel;
        const MainMenuState state = rebuildMenu(in);
        SCOPED_TRACE("type " + std::to_string(c.typeCode) + " level " + std::to_string(c.level) +
                     (c.online ? " online" : " offline") + " open level " + std::to_string(c.openLevel));
        ASSERT_EQ(state.button(cmdCalibrate) != nullptr, c.button);
        EXPECT_EQ(enabled(state, cmdCalibrate), c.itemEnabled);
        // The button is looked at only where one is expected; the assert above has already made
        // sure it exists in that case.
        if (c.button) {
            EXPECT_EQ(state.button(cmdCalibrate)->pressed, !c.itemEnabled);
        }
    }
}

TEST(MainMenuTest, CommandsArriveOnlyWhereTheMenuOrToolbarOffersThem)
{
    const MainMenuState generic = rebuildMenu(fullSetup(6));
    // The accelerator table sends Parameter for F3 on whatever menu is loaded, so it is this check
    // that has to refuse it.
    EXPECT_FALSE(commandAvailable(generic, cmdParameter));  // F3 on a menu without screens
    EXPECT_FALSE(commandAvailable(generic, cmdKeyF5));
    // An id that neither the menu nor the toolbar knows counts as unavailable.
    EXPECT_FALSE(commandAvailable(generic, 999));
    for (const int command : {cmdExit, cmdConnect, cmdActiveList, cmdDeviceList, cmdPassword, cmdOpenLayout,
                              cmdSaveLayout, cmdHelpUsing, cmdAbout})
        EXPECT_TRUE(commandAvailable(generic, command)) << command;

    const MainMenuState typed = rebuildMenu(fullSetup(1));
    EXPECT_TRUE(commandAvailable(typed, cmdParameter));
    EXPECT_FALSE(commandAvailable(typed, cmdKeyF5));
    EXPECT_FALSE(commandAvailable(typed, cmdCalibrate));  // not on menu 1002

    // Menu 1013 has no Voltmeter item; its button still delivers the command.
    const MainMenuState qor = rebuildMenu(fullSetup(11));
    // Shows that a command needs one of the two places, not both.
    EXPECT_EQ(qor.item(cmdVoltmeter), nullptr);
    EXPECT_TRUE(commandAvailable(qor, cmdVoltmeter));
}

TEST(MainMenuTest, AcceleratorsDeliverTheirCommands)
{
    // Two keys may lead to one command: Ctrl+O and Ctrl+KeypadSlash both send 52000, Ctrl+S and
    // Ctrl+F4 both send 52682.
    const std::vector<std::pair<std::string_view, int>> expected{
        {"F1", 141},      {"F2", 107},     {"F3", 10004},           {"F4", 10005},  {"F5", 117},
        {"F6", 10003},    {"F7", 10002},   {"F8", 10000},           {"F10", 105},   {"Ctrl+O", 52000},
        {"Ctrl+KeypadSlash", 52000},       {"Ctrl+S", 52682},       {"Ctrl+F4", 52682},
    };
    std::vector<std::pair<std::string_view, int>> actual;
    for (const auto& a : mainAccelerators())
        actual.emplace_back(a.key, a.command);
    // Both lists are sorted, so the order of the accelerator table does not matter. Vectors keep
    // repeated entries, and a key listed twice would therefore fail the comparison.
    std::sort(actual.begin(), actual.end());
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(actual, sorted);
}

TEST(MainMenuTest, GuardsOfVoltmeterStatusCalibrateAndApplication)
{
    struct Case {
        const char* name;
        MenuInputs in;
        // A guard receives the inputs as well as the state built from them, because its answer can
        // depend on both a pressed button and facts such as the setup's status items.
        bool (*guard)(const MainMenuState&, const MenuInputs&);
        bool expected;
    };
    auto with = [](std::uint8_t typeCode, auto change) {
        MenuInputs in = fullSetup(typeCode);
        change(in);
        return in;
    };
    // Captures with by reference, which holds because it is used only inside this test; level is
    // copied into the inner lambda.
    const auto offlineAt = [&](std::uint8_t typeCode, int level) {
        return with(typeCode, [level](MenuInputs& in) {
            in.online = false;
            in.accessLevel = level;
        });
    };
    // Offline, the Voltmeter and Status guards already pass at level 2, although the Voltmeter's
    // button returns only at level 3. The pressed-button rows raise an open level above the
    // default access level. Missing status items stop Calibrate for type 3 but not for type 9.
    const std::vector<Case> cases{
        {"voltmeter online", fullSetup(1), voltmeterAllowed, true},
        {"voltmeter offline at level 1", offlineAt(1, 1), voltmeterAllowed, false},
        {"voltmeter offline at level 2", offlineAt(1, 2), voltmeterAllowed, true},
        {"voltmeter button pressed", with(1, [](MenuInputs& in) { in.screenOpenLevels[2] = 1; }), voltmeterAllowed,
         false},
        {"status online", fullSetup(1), statusAllowed, true},
        {"status without status items", with(1, [](MenuInputs& in) { in.hasStatusItems = false; }), statusAllowed,
         false},
        {"status offline at level 1", offlineAt(1, 1), statusAllowed, false},
        {"status offline at level 2", offlineAt(1, 2), statusAllowed, true},
        {"status button pressed", with(1, [](MenuInputs& in) { in.screenOpenLevels[3] = 2; }), statusAllowed, false},
        {"calibrate LUF", fullSetup(3), calibrateAllowed, true},
        {"calibrate LUF without status items", with(3, [](MenuInputs& in) { in.hasStatusItems = false; }),
         calibrateAllowed, false},
        {"calibrate LUF button pressed", with(3, [](MenuInputs& in) { in.screenOpenLevels[10] = 1; }),
         calibrateAllowed, false},
        {"calibrate SZZ through the companion", with(9, [](MenuInputs& in) { in.hasStatusItems = false; }),
         calibrateAllowed, true},
        {"application", fullSetup(2), applicationAllowed, true},
        {"application without parameters", with(2, [](MenuInputs& in) { in.hasParameters = false; }),
         applicationAllowed, false},
        {"application button pressed", with(2, [](MenuInputs& in) { in.screenOpenLevels[11] = 1; }),
         applicationAllowed, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.guard(rebuildMenu(c.in), c.in), c.expected) << c.name;
}

TEST(MainMenuTest, TypesChooseTheirScreens)
{
    EXPECT_EQ(applicationScreenFor(2), ApplicationScreen::ApplicationWindow);
    // The type code decides, not the menu: type 10 gets a screen here, while type 1, which shares
    // menu 1002 with it, gets none below.
    for (const std::uint8_t type : {5, 9, 10})
        EXPECT_EQ(applicationScreenFor(type), ApplicationScreen::ControlWordFrame) << int(type);
    for (const std::uint8_t type : {1, 3, 11})
        EXPECT_EQ(applicationScreenFor(type), ApplicationScreen::None) << int(type);
    // Runs through 0 to 12, so codes with no menu of their own are covered as well. The casts to
    // int make a failure print a number, since a std::uint8_t is streamed as a character.
    for (std::uint8_t type = 0; type < 13; ++type) {
        EXPECT_EQ(usesVoltmeterFrame(type), type == 9 || type == 10) << int(type);
        EXPECT_EQ(usesCompanionCalibration(type), type == 9 || type == 10) << int(type);
    }
}

TEST(MainMenuTest, InputsComeFromTheSession)
{
    ControllerSession session;
    session.identity.typeCode = 5;
    session.identity.online = true;
    session.screenLevels[13].openLevel = 2;

    // The access level and the two flags come from the caller, while the type, the online state
    // and the open levels come from the session. online and offline are both true here and are
    // passed on without one cancelling the other.
    MenuInputs in = menuInputsFrom(session, 2, true, true);
    EXPECT_EQ(in.typeCode, 5);
    EXPECT_TRUE(in.online);
    EXPECT_TRUE(in.offline);
    EXPECT_EQ(in.accessLevel, 2);
    EXPECT_TRUE(in.lvdtCapable);
    EXPECT_EQ(in.screenOpenLevels[13], 2);
    // The session still has its default counts and table flags, so nothing may be offered yet.
    EXPECT_FALSE(in.hasParameters || in.hasSecondList || in.hasStatusItems || in.hasMotionItems ||
                 in.hasControlWords || in.hasTableBuilder || in.hasVelocityTable || in.hasPressureTable);

    // Any count above zero is enough, whatever its size. These seven fields switch on the seven
    // offers checked below; motion items follow a rule of their own.
    session.paramCount = 3;
    session.secondSetCount = 1;
    session.faultCount = 2;
    session.definedFieldCount = 1;
    session.tablePresent = true;
    session.velocityTablePresent = true;
    session.positionTablePresent = true;
    in = menuInputsFrom(session, 0, false, false);
    EXPECT_TRUE(in.hasParameters && in.hasSecondList && in.hasStatusItems && in.hasControlWords &&
                in.hasTableBuilder && in.hasVelocityTable && in.hasPressureTable);

    // Motion items: an item in one of the groups the setup counts.
    (*session.motionGroups)[1].itemCount = 4;
    // With one group counted, just index 0 is looked at, and the 4 items in group 1 are ignored. A
    // count of 2 brings index 1 into range.
    session.motionGroupCount = 1;
    EXPECT_FALSE(menuInputsFrom(session, 0, false, false).hasMotionItems);
    session.motionGroupCount = 2;
    EXPECT_TRUE(menuInputsFrom(session, 0, false, false).hasMotionItems);
}

TEST(MainMenuTest, TitleNamesTheControllerAndTheLineState)
{
    struct Case {
        const char* name;
        std::uint16_t esNumber;
        std::string titleName;
        bool online;
        bool offline;
        const char* expected;
    };
    // The number is padded to four digits, so 42 becomes ES-0042, and a title name replaces the
    // whole ES part. With neither flag set there is no suffix at all, and when both are set the
    // baud rate is shown.
    const std::vector<Case> cases{
        {"first start", 0, "", false, false, "ES-0000  TOV: A"},
        {"ES number", 42, "", false, false, "ES-0042  TOV: A"},
        {"title name", 42, "Line 3", false, false, "Line 3  TOV: A"},
        {"offline", 2044, "", false, true, "ES-2044  TOV: A [OFFLINE]"},
        {"online shows the baud rate", 2044, "", true, false, "ES-2044  TOV: A [19200]"},
        {"online wins over the offline flag", 2044, "Press", true, true, "Press  TOV: A [19200]"},
    };
    for (const Case& c : cases) {
        ControllerSession session;
        session.identity.esNumber = c.esNumber;
        session.identity.online = c.online;
        // The empty UserNames leaves the bare letter A with no description after it.
        EXPECT_EQ(mainTitle(session, UserNames{}, c.titleName, c.offline, 19200), c.expected) << c.name;
    }
}

TEST(MainMenuTest, TitleTakesTheStationsDescriptionOnline)
{
    ControllerSession session;
    session.identity.typeCode = 2;
    session.identity.typeLetter = 'B';
    session.identity.stationId = 'B';
    session.identity.esNumber = 2044;
    session.identity.online = true;
    UserNames names;
    // The entry carries the same letters and type code as the session above, and its text is
    // joined to the station letter with a hyphen, giving B-Pump.
    names.stations.push_back({'B', 'B', 2, "Pump"});
    EXPECT_EQ(mainTitle(session, names, "", false, 38400), "ES-2044  SEK: B-Pump [38400]");
}

}  // namespace
}  // namespace kvx::mainwin::test
