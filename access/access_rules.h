// The access rules of the program in one place: the user's access level, the
// evaluation of a Password entry, which screens a level may open and write
// from, the fixed level 2 and level 3 rules, and what the Screen Security
// window shows for a controller type. The main window and every screen ask here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

struct ControllerSession;
struct HostSettings;

namespace security {

inline constexpr int lowestLevel = 0;
inline constexpr int highestLevel = 3;
// The levels a screen's open and edit level can take ("Level 0".."Level 2").
inline constexpr int highestScreenLevel = 2;
// Screens 0..14 have a name and a main window command 10000 + screen.
inline constexpr int namedScreenCount = 15;

// The name the Screen Security window shows for a screen; empty outside 0..14.
std::string_view screenName(int screen);

// ------------------------------------------------------------ passwords --

inline constexpr std::string_view passwordCaption = "Password";
inline constexpr std::string_view welcomeLevel2Text = "WELCOME TO LEVEL II";
inline constexpr std::string_view welcomeMasterText = "WELCOME MASTER";
inline constexpr std::string_view invalidPasswordText = "INVALID PASSWORD";

struct PasswordVerdict {
    int level = 0;
    std::string_view message;  // shown with caption "Password"; empty: none
};

// The level an entry of the Password dialog gives. The entry's first 10
// characters are taken in lower case; the rules are tried in this order: the
// ES number in decimal (when the setting allows it and the number is known),
// the level 1 password, the service level 2 code, the level 2 password, the
// level 3 password. An empty entry or one that matches nothing gives level 0.
PasswordVerdict evaluatePassword(std::string_view entry, const ControllerSession& session,
                                 const HostSettings& settings);

// ------------------------------------------------------- screen levels --

// The screen security entry of a main window command (10016 uses the
// Parameter screen's entry), or -1 for a command that opens no such screen.
int screenOfCommand(int command);

// Whether a user at `level` may open a screen / write to the controller from
// it. Writing needs the controller online as well. Screens outside the table
// are open to everyone and never writable.
bool canOpenScreen(int screen, const ControllerSession& session, int level);
bool canEditScreen(int screen, const ControllerSession& session, int level, bool online);

// Whether a main window command passes the open level of the screen it opens.
// Commands that open no screen of the table always pass. The main window
// applies this to every menu item and toolbar button after building a menu,
// whatever state the menu resource gave the item.
bool screenCommandAllowed(int command, const ControllerSession& session, int level);

// ------------------------------------------------- fixed level rules --

// "Make SET File", "Screen Security" and program upload need level 2.
inline constexpr int adminLevel = 2;
bool isAdmin(int level);
// The timeout and protocol controls of the serial settings dialog.
bool serialTimingEditable(int level);
// A controller reset from the status screen; refused below level 2 with:
inline constexpr std::string_view resetRefusedText =
    "You must input a password of at least level 2 in order to reset the controller from this screen.";
inline constexpr std::string_view resetRefusedCaption = "Password Required";
bool mayResetController(int level);
// The Voltmeter and Status commands do nothing while offline below level 2.
bool liveScreenAllowed(bool online, int level);
// At level 3 the toolbar shows the online-only buttons also while offline.
bool showsOnlineButtonsOffline(int level);

// ---------------------------------------------- the security window --

// The screens the Screen Security window lists for the session's controller
// type and setup, in screen order; empty for types it does not serve.
std::vector<int> securityPanelScreens(const ControllerSession& session);

// The window's height: the screen's height less its top and 45, at most
// rows * (charHeight + 12) + 110.
int securityWindowHeight(int rows, int charHeight, int screenHeight, int top);

// Stores the Screen Security selections: `openLevels[k]` and `editLevels[k]`
// for `screens[k]`. A selection outside 0..2 (a combo box showing none)
// leaves that level as it was. When screen 0 is set, screen 1 is not and
// `screen1FollowsScreen0`, screen 1 takes screen 0's open level, as reading a
// line for screen 0 does.
void storeScreenLevels(ControllerSession& session, const std::vector<int>& screens,
                       const std::vector<int>& openLevels, const std::vector<int>& editLevels,
                       bool screen1FollowsScreen0 = true);

// ---------------------------------------------- level passwords --

// Texts of the Change Level Passwords dialog's checks. The dialog takes at
// most 19 characters of each edit.
inline constexpr std::size_t changeEditCapacity = 19;
inline constexpr std::string_view invalidPasswordCaption = "Invaid Password";

enum class PasswordChangeCheck { Accepted, BadNewPassword, BadConfirmation, Mismatch };

// Checks a new level password and its confirmation, in order: the new one 1..10
// characters, the confirmation 1..10, both equal as typed (case counts).
PasswordChangeCheck checkPasswordChange(std::string_view newPassword, std::string_view confirmation);

// The message of a failed check for level 1 or 2; empty for Accepted.
std::string passwordChangeMessage(PasswordChangeCheck check, int level);
// "Your new Level n password has been accepted." and its caption "New Level n Password".
std::string passwordAcceptedMessage(int level);
std::string passwordAcceptedCaption(int level);

}  // namespace security
}  // namespace kvx
