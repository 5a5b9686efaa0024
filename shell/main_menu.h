// The main window's menus, accelerators and toolbar as plain data, and the
// rules that enable, grey and press them for the connected controller's type,
// the loaded setup, the online state and the user's access level.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/commands.h"
#include "setup/session.h"

namespace kvx {

struct UserNames;

namespace mainwin {

// The eight menu resources, one per group of controller types.
inline constexpr int menuGeneric = 1001;  // type codes 0, 6 and 12 and above
inline constexpr int menuTov = 1002;      // TOV and BIR
inline constexpr int menuLuf = 1003;      // LUF, HOY and SEF
inline constexpr int menuSek = 1004;
inline constexpr int menuYat = 1009;
inline constexpr int menuSej = 1010;
inline constexpr int menuSzz = 1012;
inline constexpr int menuQor = 1013;
inline constexpr std::array<int, 8> menuResources{menuGeneric, menuTov, menuLuf, menuSek,
                                                  menuYat,     menuSej, menuSzz, menuQor};

int menuResourceFor(std::uint8_t typeCode);

// One item of a popup; command 0 is a separator.
struct MenuItem {
    int command = 0;
    std::string_view text;
    bool enabled = true;

    bool isSeparator() const { return command == 0; }
};

struct MenuPopup {
    std::string_view title;
    std::vector<MenuItem> items;
};

// The popups of a menu resource with every item in the state the resource
// gives it; empty for a number that is not one of the eight.
std::vector<MenuPopup> menuResource(int resource);

// Accelerator table 1003. Keys are named "F1".."F10", "Ctrl+O", "Ctrl+S",
// "Ctrl+F4" and "Ctrl+KeypadSlash" (the "/" of the numeric pad).
struct Accelerator {
    std::string_view key;
    int command = 0;
};
std::span<const Accelerator> mainAccelerators();

// When a toolbar button is present.
enum class ButtonRule {
    Always,
    Parameters,         // the setup defines parameters
    BuildTable,         // parameters and a table builder, menus 1002 and 1003
    Parameter2,         // a second parameter list, menus 1002 and 1012
    Voltmeter,          // online, or access level 3
    Calibrate,          // menu 1003: online or level 3; menu 1012: that and level 2 or more
    Status,             // status items, and online or level 3
    MotionDataOffline,  // not online
    MotionData,         // motion items, and online or level 3
    ApplicationScreens, // parameters, menus 1004, 1010 and 1012
    VelocityTable,      // a velocity table, menu 1010
    PressureTable,      // a pressure table, menu 1010
};

struct ToolbarButtonDef {
    int bitmap = 0;
    int command = 0;
    ButtonRule rule = ButtonRule::Always;
};

// Every button the toolbar can hold, in toolbar order; the first three are fixed.
std::span<const ToolbarButtonDef> toolbarButtonTable();
inline constexpr std::size_t fixedButtonCount = 3;
inline constexpr int toolbarSeparatorWidth = 6;

struct ToolbarButton {
    int bitmap = 0;
    int command = 0;
    bool pressed = false;  // shown pressed in: its command is greyed
    int gapAfter = 0;      // pixels of separator after the button
};

// What the menu and the toolbar depend on.
struct MenuInputs {
    std::uint8_t typeCode = typeCodeTov;
    bool online = false;
    bool offline = false;  // working from an offline setup without a controller
    int accessLevel = 0;   // 0..3
    std::array<std::int32_t, screenCount> screenOpenLevels{};
    bool hasParameters = false;
    bool hasSecondList = false;
    bool hasStatusItems = false;
    bool hasMotionItems = false;
    bool hasControlWords = false;
    bool hasTableBuilder = false;
    bool hasVelocityTable = false;
    bool hasPressureTable = false;
    bool lvdtCapable = false;
};

// Takes the inputs from the session. Status items are the named status bits
// (the setup's fault lines); motion items are the items of its M groups.
MenuInputs menuInputsFrom(const ControllerSession& session, int accessLevel, bool offline, bool lvdtCapable);

// The menu bar and toolbar the main window shows.
struct MainMenuState {
    int resource = menuGeneric;
    std::vector<MenuPopup> popups;
    std::vector<ToolbarButton> toolbar;

    const MenuItem* item(int command) const;
    const ToolbarButton* button(int command) const;
    // True when the command's button exists and is shown pressed in.
    bool buttonPressed(int command) const;
};

MainMenuState rebuildMenu(const MenuInputs& inputs);

// Whether a command may be dispatched: its menu item is enabled, or, for a
// command the menu does not hold, its toolbar button is present and up.
bool commandAvailable(const MainMenuState& state, int command);

// The further checks some commands make once dispatched.
bool voltmeterAllowed(const MainMenuState& state, const MenuInputs& inputs);
bool statusAllowed(const MainMenuState& state, const MenuInputs& inputs);
bool calibrateAllowed(const MainMenuState& state, const MenuInputs& inputs);
bool applicationAllowed(const MainMenuState& state, const MenuInputs& inputs);

// Types 9 and 10 show the voltmeter frame instead of the voltmeter, and
// calibrate through the companion library instead of the calibration frame.
bool usesVoltmeterFrame(std::uint8_t typeCode);
bool usesCompanionCalibration(std::uint8_t typeCode);

// What the Application command opens for a type.
enum class ApplicationScreen { None, ApplicationWindow, ControlWordFrame };
ApplicationScreen applicationScreenFor(std::uint8_t typeCode);

// The main window's title: the title name (or "ES-nnnn" without one) and the
// caption of the current station, then the baud rate when online, else
// "[OFFLINE]" when working offline.
std::string mainTitle(const ControllerSession& session, const UserNames& names, std::string_view titleName,
                      bool offline, std::uint32_t baud);

}  // namespace mainwin
}  // namespace kvx
