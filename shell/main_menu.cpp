/*
 * Builds the main menu and toolbar for the connected controller and answers which commands may
 * run. The controller's type code picks a menu resource, and a constant table of variants says
 * which screens that menu lists and how LVDT Setup behaves. menuInputsFrom condenses the session
 * into plain inputs, from which rebuildMenu makes a fresh MainMenuState: popups first, then
 * enabled flags, then toolbar buttons, and finally the pressed look of buttons whose command is
 * greyed. The query functions further down read that state, some of them together with the same
 * inputs, so both should come from the same moment. Nothing here keeps mutable state between
 * calls.
 */
#include "shell/main_menu.h"

#include <algorithm>
#include <cstdio>

#include "setup/connection.h"

namespace kvx::mainwin {
namespace {

// How a menu treats LVDT Setup.
enum class LvdtRule {
    Absent,        // the menu has no LVDT Setup item
    ByCapability,  // enabled for an LVDT-capable controller while online
    Greyed,        // always greyed
};

// One menu variant: its resource, the screen commands it sets from the
// screen levels, the screens it shows in the state its resource gives them,
// and its LVDT Setup item.
struct Variant {
    int resource;
    // Each command here needs a place in screenGroups too, or it gets no menu item. The order
    // within this list does not show in the menu.
    std::vector<int> levelScreens;
    // setScreensFromLevels leaves these alone. Program upload is ruled by setLevel2Tools instead,
    // while the fault mask of menuSek stays as itemFor made it.
    std::vector<int> resourceScreens;
    LvdtRule lvdt;
};

// The generic variant must stay first, because variantOf falls back to the front entry. The table
// is built once and never changed, so references into it stay valid.
const std::vector<Variant>& variants()
{
    static const std::vector<Variant> table{
        {menuGeneric, {}, {}, LvdtRule::Absent},
        {menuTov,
         {cmdVoltmeter, cmdBlockRead, cmdBlockWrite, cmdStatus, cmdFaultMask, cmdMotionData, cmdMotionDataOffline,
          cmdParameter, cmdParameter2, cmdControlWord, cmdBuildTable},
         {cmdProgramUpload},
         LvdtRule::ByCapability},
        {menuLuf,
         {cmdVoltmeter, cmdBlockRead, cmdBlockWrite, cmdParameter, cmdStatus, cmdFaultMask, cmdMotionData,
          cmdMotionDataOffline, cmdCalibrate, cmdControlWord, cmdBuildTable},
         {},
         LvdtRule::Greyed},
        {menuSek,
         {cmdApplication, cmdValveCode, cmdVoltmeter, cmdBlockRead, cmdBlockWrite, cmdStatus, cmdParameter,
          cmdParameter2, cmdMotionData, cmdMotionDataOffline},
         {cmdFaultMask},
         LvdtRule::ByCapability},
        {menuYat,
         {cmdVoltmeter, cmdBlockRead, cmdBlockWrite, cmdStatus, cmdFaultMask, cmdMotionData, cmdMotionDataOffline,
          cmdParameter, cmdParameter2, cmdControlWord},
         {},
         LvdtRule::ByCapability},
        {menuSej,
         {cmdApplication, cmdValveCode, cmdVoltmeter, cmdBlockRead, cmdBlockWrite, cmdParameter, cmdStatus,
          cmdFaultMask, cmdMotionData, cmdMotionDataOffline, cmdVelocityTable, cmdPressureTable},
         {},
         LvdtRule::ByCapability},
        {menuSzz,
         {cmdApplication, cmdValveCode, cmdVoltmeter, cmdBlockRead, cmdBlockWrite, cmdStatus, cmdMotionData,
          cmdMotionDataOffline, cmdCalibrate, cmdParameter, cmdParameter2},
         {cmdProgramUpload},
         LvdtRule::ByCapability},
        {menuQor, {cmdBlockRead, cmdBlockWrite, cmdParameter, cmdControlWord}, {}, LvdtRule::Absent},
    };
    return table;
}

// Quietly answers with the generic variant for an unknown resource; menuResource therefore checks
// the number itself before calling this.
const Variant& variantOf(int resource)
{
    const auto& table = variants();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const Variant& v) { return v.resource == resource; });
    return found == table.end() ? table.front() : *found;
}

bool contains(const std::vector<int>& commands, int command)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

bool contains(std::initializer_list<int> values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The screens popup lists live views, then editors, then tools.
const std::vector<std::vector<int>>& screenGroups()
{
    static const std::vector<std::vector<int>> groups{
        {cmdMotionData, cmdMotionDataOffline, cmdVoltmeter, cmdStatus},
        {cmdParameter, cmdParameter2, cmdApplication, cmdValveCode, cmdControlWord, cmdFaultMask, cmdVelocityTable,
         cmdPressureTable, cmdBuildTable},
        {cmdCalibrate, cmdBlockRead, cmdBlockWrite, cmdProgramUpload},
    };
    return groups;
}

MenuItem itemFor(int command)
{
    return {command, commandText(command)};
}

// Menu 1012 names program upload differently from menu 1002.
MenuItem screenItemFor(int command, int resource)
{
    if (command == cmdProgramUpload && resource == menuSzz)
        return {command, textUploadProgram};
    return itemFor(command);
}

// Takes the order from screenGroups and only the choice of screens from the variant. The generic
// variant lists no screens, so its popup comes back empty and menuResource drops it.
MenuPopup screensPopup(const Variant& variant)
{
    MenuPopup popup{"&Screens", {}};
    for (const auto& group : screenGroups()) {
        bool groupStarted = false;
        for (const int command : group) {
            if (!contains(variant.levelScreens, command) && !contains(variant.resourceScreens, command))
                continue;
            // A separator goes in just before the first item of a later group, so none can lead,
            // trail or double up when a group is empty. For menuQor the first group gives nothing,
            // the second gives Parameter and Control Word, and the third adds a separator, Block
            // Read and Block Write: five entries.
            if (!groupStarted && !popup.items.empty())
                popup.items.push_back({});
            groupStarted = true;
            popup.items.push_back(screenItemFor(command, variant.resource));
        }
    }
    return popup;
}

MenuPopup filePopup()
{
    // An empty pair of braces in an item list makes a separator.
    return {"&File",
            {itemFor(cmdConnect), itemFor(cmdActiveList), itemFor(cmdDeviceList), itemFor(cmdCommissionLine),
             {}, itemFor(cmdPrintParameters), itemFor(cmdMakeSetFile), {}, itemFor(cmdExit)}};
}

MenuPopup setupPopup(const Variant& variant)
{
    // Alt+S is the Screens popup's.
    MenuPopup popup{"Se&tup", {itemFor(cmdCommunications), itemFor(cmdPassword), itemFor(cmdScreenSecurity)}};
    if (variant.lvdt != LvdtRule::Absent)
        popup.items.push_back(itemFor(cmdLvdtSetup));
    popup.items.push_back({});
    popup.items.push_back(itemFor(cmdCalc));
    return popup;
}

MenuPopup windowPopup()
{
    return {"&Window", {itemFor(cmdOpenLayout), itemFor(cmdSaveLayout), {}, itemFor(cmdLine)}};
}

MenuPopup helpPopup()
{
    return {"&Help", {itemFor(cmdHelpContents), itemFor(cmdHelpUsing), {}, itemFor(cmdAbout)}};
}

// The pointer leads into the given popups and is good only until their item lists change.
MenuItem* findItem(std::vector<MenuPopup>& popups, int command)
{
    for (auto& popup : popups)
        for (auto& item : popup.items)
            if (item.command == command)
                return &item;
    return nullptr;
}

// Does nothing when the menu has no such item, so callers can set a command without asking first
// which variant they have.
void setEnabled(MainMenuState& state, int command, bool enabled)
{
    if (MenuItem* item = findItem(state.popups, command))
        item->enabled = enabled;
}

// Level 3 stands in for a connection: it brings the online buttons up even with no controller
// answering.
bool onlineOrMaster(const MenuInputs& in)
{
    return in.online || in.accessLevel >= 3;
}

// Decides whether a button exists at all, not whether it is usable; pressButtonsOfGreyedItems
// shows the latter. The difference matters to the later checks, since a missing button counts as
// not pressed.
bool buttonPresent(ButtonRule rule, int resource, const MenuInputs& in)
{
    switch (rule) {
    case ButtonRule::Always: return true;
    case ButtonRule::Parameters: return in.hasParameters;
    case ButtonRule::BuildTable:
        return in.hasParameters && in.hasTableBuilder && contains({menuTov, menuLuf}, resource);
    case ButtonRule::Parameter2: return in.hasSecondList && contains({menuTov, menuSzz}, resource);
    case ButtonRule::Voltmeter: return onlineOrMaster(in);
    case ButtonRule::Calibrate:
        if (resource == menuLuf)
            return onlineOrMaster(in);
        // Under menuSzz level 2 is enough while online, but offline onlineOrMaster already asks
        // for level 3. Under menuLuf any level will do while online.
        return resource == menuSzz && onlineOrMaster(in) && in.accessLevel >= 2;
    case ButtonRule::Status: return in.hasStatusItems && onlineOrMaster(in);
    case ButtonRule::MotionDataOffline: return !in.online;
    case ButtonRule::MotionData: return in.hasMotionItems && onlineOrMaster(in);
    case ButtonRule::ApplicationScreens:
        return in.hasParameters && contains({menuSek, menuSej, menuSzz}, resource);
    case ButtonRule::VelocityTable: return in.hasVelocityTable && resource == menuSej;
    case ButtonRule::PressureTable: return in.hasPressureTable && resource == menuSej;
    }
    return false;
}

// Keeps the order of toolbarButtonTable. Buttons start unpressed here, because their look depends
// on enabled flags that are not final yet.
std::vector<ToolbarButton> toolbarFor(int resource, const MenuInputs& in)
{
    std::vector<ToolbarButton> buttons;
    for (const auto& def : toolbarButtonTable()) {
        const bool fixed = def.rule == ButtonRule::Always;
        // The generic menu shows the fixed buttons alone, even if the inputs would satisfy another
        // rule.
        if (!fixed && (resource == menuGeneric || !buttonPresent(def.rule, resource, in)))
            continue;
        buttons.push_back({def.bitmap, def.command, false, 0});
    }
    // Counts on the Always buttons standing first in the table. They are added for every menu, so
    // the gap always follows the same button; fixedButtonCount must not exceed their number.
    buttons[fixedButtonCount - 1].gapAfter = toolbarSeparatorWidth;
    return buttons;
}

// What a screen command needs besides the user's level.
bool screenOffered(int command, const MenuInputs& in)
{
    switch (command) {
    case cmdMotionDataOffline: return !in.online;
    case cmdParameter: return in.hasParameters;
    case cmdParameter2: return in.hasSecondList;
    case cmdControlWord: return in.hasControlWords;
    case cmdBuildTable: return in.hasTableBuilder;
    case cmdVelocityTable: return in.hasVelocityTable;
    case cmdPressureTable: return in.hasPressureTable;
    // Status and Motion Data land here, so their menu items do not depend on the controller having
    // such items, although their buttons do.
    default: return true;
    }
}

bool levelReaches(const MenuInputs& in, int command)
{
    const int screen = screenOfCommand(command);
    // A negative screen number means the command has no screen level; it is refused before the
    // number can be used as an index.
    return screen >= 0 && in.accessLevel >= in.screenOpenLevels[static_cast<std::size_t>(screen)];
}

void setFixedCommands(MainMenuState& state, const MenuInputs& in)
{
    const bool generic = state.resource == menuGeneric;
    setEnabled(state, cmdCommunications, true);
    // The generic menu goes by the connection, the others by whether parameters are present.
    setEnabled(state, cmdPrintParameters, generic ? in.online : in.hasParameters);
    setEnabled(state, cmdMakeSetFile, in.accessLevel >= (generic ? 3 : 2));
    setEnabled(state, cmdScreenSecurity, in.accessLevel >= 2);
    // Online or not: the line is commissioned station by station.
    setEnabled(state, cmdCommissionLine, in.accessLevel >= 2);
}

// For a menu without the item there is nothing to set, so Absent needs no branch.
void setLvdtSetup(MainMenuState& state, const Variant& variant, const MenuInputs& in)
{
    if (variant.lvdt == LvdtRule::ByCapability)
        setEnabled(state, cmdLvdtSetup, in.lvdtCapable && in.online);
    else if (variant.lvdt == LvdtRule::Greyed)
        setEnabled(state, cmdLvdtSetup, false);
}

void setLevel2Tools(MainMenuState& state, const MenuInputs& in)
{
    if (state.resource == menuTov) {
        // Two type codes share this menu, so the type is checked again: typeCodeTov sees program
        // upload greyed at every level.
        setEnabled(state, cmdProgramUpload, in.typeCode == typeCodeBir && in.accessLevel >= 2);
    } else if (state.resource == menuSzz) {
        setEnabled(state, cmdProgramUpload, in.accessLevel >= 2);
        // Provisional: setScreensFromLevels replaces this when the toolbar has a Calibrate button.
        setEnabled(state, cmdCalibrate, in.accessLevel >= 2);
    }
}

// Needs state.toolbar filled in already. Offline at level 2, menuSzz has no Calibrate button, so
// the level 2 rule's answer stands; online at level 2 the button exists and the screen's own open
// level decides, greying the item if that level is 3.
void setScreensFromLevels(MainMenuState& state, const Variant& variant, const MenuInputs& in)
{
    for (const int command : variant.levelScreens) {
        // Menu 1012 leaves Calibrate to the level 2 rule while it has no Calibrate button.
        if (state.resource == menuSzz && command == cmdCalibrate && !state.button(cmdCalibrate))
            continue;
        setEnabled(state, command, levelReaches(in, command) && screenOffered(command, in));
    }
}

// A button is shown pressed in exactly when the menu greys its command.
void pressButtonsOfGreyedItems(MainMenuState& state)
{
    for (auto& button : state.toolbar) {
        const MenuItem* item = state.item(button.command);
        // A button whose command has no menu item stays unpressed.
        button.pressed = item && !item->enabled;
    }
}

}  // namespace

// Type codes that share a menu can still differ in single commands, as setLevel2Tools shows. An
// unknown code gets the generic menu.
int menuResourceFor(std::uint8_t typeCode)
{
    switch (typeCode) {
    case typeCodeTov:
    case typeCodeBir: return menuTov;
    case typeCodeSek: return menuSek;
    case typeCodeLuf:
    case typeCodeHoy:
    case typeCodeSef: return menuLuf;
    case typeCodeSej: return menuSej;
    case typeCodeYat: return menuYat;
    case typeCodeSzz: return menuSzz;
    case typeCodeQor: return menuQor;
    default: return menuGeneric;
    }
}

// Returns a new copy on each call, which rebuildMenu then changes freely. An unlisted resource
// gives no popups at all.
std::vector<MenuPopup> menuResource(int resource)
{
    if (std::find(menuResources.begin(), menuResources.end(), resource) == menuResources.end())
        return {};
    const Variant& variant = variantOf(resource);
    std::vector<MenuPopup> popups{filePopup(), setupPopup(variant)};
    if (MenuPopup screens = screensPopup(variant); !screens.items.empty())
        popups.push_back(std::move(screens));
    popups.push_back(windowPopup());
    popups.push_back(helpPopup());
    return popups;
}

// The table has static storage, so the returned span stays valid. Two commands, opening and saving
// a layout, each have two keys.
std::span<const Accelerator> mainAccelerators()
{
    static constexpr std::array<Accelerator, 13> table{{
        {"F1", cmdHelpUsing},
        {"F2", cmdConnect},
        {"F3", cmdParameter},
        {"F4", cmdBuildTable},
        {"F5", cmdKeyF5},
        {"F6", cmdStatus},
        {"F7", cmdVoltmeter},
        {"F8", cmdMotionData},
        {"F10", cmdPassword},
        {"Ctrl+O", cmdOpenLayout},
        {"Ctrl+KeypadSlash", cmdOpenLayout},
        {"Ctrl+S", cmdSaveLayout},
        {"Ctrl+F4", cmdSaveLayout},
    }};
    return table;
}

// The order is the toolbar's order from left to right. New entries belong after the Always ones,
// as toolbarFor places the gap by position.
std::span<const ToolbarButtonDef> toolbarButtonTable()
{
    static constexpr std::array<ToolbarButtonDef, 16> table{{
        {1010, cmdConnect, ButtonRule::Always},
        {1009, cmdActiveList, ButtonRule::Always},
        {1008, cmdDeviceList, ButtonRule::Always},
        {1004, cmdParameter, ButtonRule::Parameters},
        {1014, cmdBuildTable, ButtonRule::BuildTable},
        {1070, cmdParameter2, ButtonRule::Parameter2},
        {1001, cmdVoltmeter, ButtonRule::Voltmeter},
        {1041, cmdCalibrate, ButtonRule::Calibrate},
        {1005, cmdStatus, ButtonRule::Status},
        {1013, cmdMotionDataOffline, ButtonRule::MotionDataOffline},
        {1003, cmdMotionData, ButtonRule::MotionData},
        {1012, cmdPrintParameters, ButtonRule::Parameters},
        {1006, cmdApplication, ButtonRule::ApplicationScreens},
        {1002, cmdValveCode, ButtonRule::ApplicationScreens},
        {1058, cmdVelocityTable, ButtonRule::VelocityTable},
        {1059, cmdPressureTable, ButtonRule::PressureTable},
    }};
    return table;
}

MenuInputs menuInputsFrom(const ControllerSession& session, int accessLevel, bool offline, bool lvdtCapable)
{
    MenuInputs in;
    in.typeCode = session.identity.typeCode;
    in.online = session.identity.online;
    in.offline = offline;
    in.accessLevel = accessLevel;
    for (std::size_t screen = 0; screen < screenCount; ++screen)
        in.screenOpenLevels[screen] = session.screenLevels[screen].openLevel;
    in.hasParameters = session.paramCount > 0;
    in.hasSecondList = session.secondSetCount > 0;
    in.hasStatusItems = session.faultCount > 0;
    if (session.motionGroups) {
        // The count is held between 0 and maxMonitorGroups because first() must not reach past the
        // array: -1 becomes 0, and no group is looked at.
        const auto groups = std::span(*session.motionGroups)
                                .first(static_cast<std::size_t>(std::clamp<int>(session.motionGroupCount, 0,
                                                                                int(maxMonitorGroups))));
        // One group with an item is enough; groups beyond the count are ignored even if they hold
        // items.
        in.hasMotionItems =
            std::any_of(groups.begin(), groups.end(), [](const MonitorGroup& g) { return g.itemCount > 0; });
    }
    in.hasControlWords = session.definedFieldCount > 0;
    in.hasTableBuilder = session.tablePresent;
    in.hasVelocityTable = session.velocityTablePresent;
    in.hasPressureTable = session.positionTablePresent;
    in.lvdtCapable = lvdtCapable;
    return in;
}

// Null when the menu lacks the command. Separators are passed over so that their command value can
// never match. The pointer is good only while this state lives unchanged.
const MenuItem* MainMenuState::item(int command) const
{
    for (const auto& popup : popups)
        for (const auto& entry : popup.items)
            if (entry.command == command && !entry.isSeparator())
                return &entry;
    return nullptr;
}

const ToolbarButton* MainMenuState::button(int command) const
{
    const auto found = std::find_if(toolbar.begin(), toolbar.end(),
                                    [&](const ToolbarButton& b) { return b.command == command; });
    return found == toolbar.end() ? nullptr : &*found;
}

// False for a button that is not on the toolbar, too, so "not pressed" does not prove that the
// button is there.
bool MainMenuState::buttonPressed(int command) const
{
    const ToolbarButton* found = button(command);
    return found && found->pressed;
}

// The order matters: popups must exist before anything is enabled, the level 2 rules come before
// the screen levels that may override them, the toolbar comes before setScreensFromLevels, which
// looks for the Calibrate button, and pressing comes last, once the enabled flags are final.
MainMenuState rebuildMenu(const MenuInputs& inputs)
{
    MainMenuState state;
    state.resource = menuResourceFor(inputs.typeCode);
    state.popups = menuResource(state.resource);
    const Variant& variant = variantOf(state.resource);

    setFixedCommands(state, inputs);
    setLvdtSetup(state, variant, inputs);
    setLevel2Tools(state, inputs);
    state.toolbar = toolbarFor(state.resource, inputs);
    setScreensFromLevels(state, variant, inputs);
    pressButtonsOfGreyedItems(state);
    return state;
}

// The menu item decides whenever there is one; the button is asked only for a command the menu
// lacks. A command found in neither is unavailable.
bool commandAvailable(const MainMenuState& state, int command)
{
    if (const MenuItem* item = state.item(command))
        return item->enabled;
    if (const ToolbarButton* button = state.button(command))
        return !button->pressed;
    return false;
}

bool voltmeterAllowed(const MainMenuState& state, const MenuInputs& inputs)
{
    // Offline at level 2 there is no Voltmeter button, as that needs level 3, so buttonPressed is
    // false and the voltmeter is allowed. Online, a button pressed by the screen level refuses it.
    return (inputs.online || inputs.accessLevel >= 2) && !state.buttonPressed(cmdVoltmeter);
}

bool statusAllowed(const MainMenuState& state, const MenuInputs& inputs)
{
    // Checks the status items itself, because the menu item can be enabled without them.
    return (inputs.online || inputs.accessLevel >= 2) && !state.buttonPressed(cmdStatus) && inputs.hasStatusItems;
}

bool calibrateAllowed(const MainMenuState& state, const MenuInputs& inputs)
{
    // These types pass before status items or the button are considered.
    if (usesCompanionCalibration(inputs.typeCode))
        return true;
    return inputs.hasStatusItems && !state.buttonPressed(cmdCalibrate);
}

// The screen level counts only through the pressed button. In a menu without an Application button
// the parameters alone decide, and applicationScreenFor settles which screen there is, if any.
bool applicationAllowed(const MainMenuState& state, const MenuInputs& inputs)
{
    return inputs.hasParameters && !state.buttonPressed(cmdApplication);
}

bool usesVoltmeterFrame(std::uint8_t typeCode)
{
    return typeCode == typeCodeSzz || typeCode == typeCodeBir;
}

bool usesCompanionCalibration(std::uint8_t typeCode)
{
    return typeCode == typeCodeSzz || typeCode == typeCodeBir;
}

ApplicationScreen applicationScreenFor(std::uint8_t typeCode)
{
    switch (typeCode) {
    case typeCodeSek: return ApplicationScreen::ApplicationWindow;
    case typeCodeSej:
    case typeCodeSzz:
    // This type has a screen although its menu, menuTov, lists no Application command.
    case typeCodeBir: return ApplicationScreen::ControlWordFrame;
    default: return ApplicationScreen::None;
    }
}

std::string mainTitle(const ControllerSession& session, const UserNames& names, std::string_view titleName,
                      bool offline, std::uint32_t baud)
{
    std::string prefix;
    if (titleName.empty()) {
        char esText[16];
        // Pads with zeros to four digits, so 12 gives "ES-0012 "; a longer number is kept whole.
        // Sixteen bytes hold even the longest 32-bit value with its sign.
        std::snprintf(esText, sizeof esText, "ES-%4.4d ", int(session.identity.esNumber));
        prefix = esText;
    } else {
        prefix = std::string(titleName) + " ";
    }
    std::string title = windowCaption(session, names, prefix, session.identity.stationId);
    // Being online wins over the offline flag: at 9600 baud the title ends in " [9600]". With
    // neither set, nothing is added.
    if (session.identity.online)
        title += " [" + std::to_string(baud) + "]";
    else if (offline)
        title += " [OFFLINE]";
    return title;
}

}  // namespace kvx::mainwin
