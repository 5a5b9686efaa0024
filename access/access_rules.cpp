/*
 * Decides what an access level permits and how a typed password turns into a level.
 * evaluatePassword compares an entry with the secrets in the session and the host settings and
 * gives a level from 0 to 3; the other checks take a level as an argument, so no current level is
 * kept here. The per-screen rules live in session.screenLevels, which storeScreenLevels changes
 * and canOpenScreen and canEditScreen read through one bounds-checked lookup. The remaining
 * functions supply the rows, the height and the message texts for the security window and its
 * password dialog.
 */
#include "access/access_rules.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "services/commands.h"
#include "services/configuration.h"
#include "setup/password_hash.h"
#include "setup/session.h"

namespace kvx::security {

namespace {

// The position is the screen number, so the order is fixed: the three constants below count on 5,
// 13 and 14 being the table screens.
constexpr std::array<std::string_view, namedScreenCount> screenNames = {
    "Motion Data", "Motion Data Offline", "Voltmeter",     "Status",      "Parameter",
    "Table Builder", "Fault Mask",       "Control Word",  "Block Read",  "Block Write",
    "Calibrate",   "Application",         "Valve Code",    "Velocity Table", "Pressure Table",
};

constexpr int tableBuilderScreen = 5;
constexpr int velocityTableScreen = 13;
constexpr int pressureTableScreen = 14;

// Null means the table has no entry for the number, and each caller gives that its own meaning:
// canOpenScreen lets the user in, canEditScreen refuses. The pointer refers into the session, so
// it must not outlive it.
const ScreenLevel* levelsOf(int screen, const ControllerSession& session)
{
    if (screen < 0 || static_cast<std::size_t>(screen) >= session.screenLevels.size())
        return nullptr;
    return &session.screenLevels[static_cast<std::size_t>(screen)];
}

// The entry as the dialog takes it: at most 10 characters, lower-cased.
std::string takenEntry(std::string_view entry)
{
    // A longer entry is cut, not refused: of 12 characters the last 2 have no effect on the match.
    std::string taken(entry.substr(0, std::min(entry.size(), maxPasswordLength)));
    // Only ASCII letters change, whatever the locale; other bytes, such as those of UTF-8
    // sequences, stay as typed.
    for (char& c : taken)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return taken;
}

bool equalsEsNumber(const std::string& entry, std::uint32_t esNumber)
{
    // An unidentified controller (ES number 0) has no number to type.
    if (esNumber == 0)
        return false;
    // A 32-bit number has at most 10 digits, so the buffer cannot run out. to_chars writes no
    // terminating zero, which is why the length comes from `end`. The digits must match exactly:
    // for number 123 the entry "0123" fails.
    char text[16];
    const auto [end, error] = std::to_chars(text, text + sizeof text, esNumber);
    return error == std::errc() && entry == std::string_view(text, static_cast<std::size_t>(end - text));
}

}  // namespace

std::string_view screenName(int screen)
{
    if (screen < 0 || screen >= namedScreenCount)
        return {};
    return screenNames[static_cast<std::size_t>(screen)];
}

PasswordVerdict evaluatePassword(std::string_view entry, const ControllerSession& session,
                                 const HostSettings& settings)
{
    std::string taken = takenEntry(entry);
    // Starts as the refusal, so falling through every test below needs no branch of its own.
    PasswordVerdict verdict{0, invalidPasswordText};
    if (taken.empty())
        return verdict;
    // The first match wins: an entry that equals both the level 1 and the level 2 password gives
    // only level 1. Level 1 carries an empty message, and runPasswordCommand then shows no box.
    if (settings.esNumberGivesLevel1 && equalsEsNumber(taken, session.identity.esNumber))
        verdict = {1, {}};
    else if (passwordMatches(taken, session.levelPasswords[0]))
        verdict = {1, {}};
    else if (passwordMatches(taken, settings.level2CodeHash))
        verdict = {2, welcomeLevel2Text};
    else if (passwordMatches(taken, session.levelPasswords[1]))
        verdict = {2, welcomeLevel2Text};
    else if (passwordMatches(taken, settings.level3PasswordHash))
        verdict = {3, welcomeMasterText};
    std::fill(taken.begin(), taken.end(), '\0');
    return verdict;
}

int screenOfCommand(int command)
{
    // The mainwin:: qualifier is needed; without it the function would call itself.
    return mainwin::screenOfCommand(command);
}

bool canOpenScreen(int screen, const ControllerSession& session, int level)
{
    const ScreenLevel* levels = levelsOf(screen, session);
    return !levels || level >= levels->openLevel;
}

bool canEditScreen(int screen, const ControllerSession& session, int level, bool online)
{
    const ScreenLevel* levels = levelsOf(screen, session);
    // The open level plays no part here: with open level 2 and edit level 0 this is true at level
    // 0 while online, and only canOpenScreen keeps that user out.
    return levels && online && level >= levels->editLevel;
}

bool screenCommandAllowed(int command, const ControllerSession& session, int level)
{
    const int screen = screenOfCommand(command);
    return screen < 0 || canOpenScreen(screen, session, level);
}

bool isAdmin(int level)
{
    return level >= adminLevel;
}

bool serialTimingEditable(int level)
{
    return isAdmin(level);
}

bool mayResetController(int level)
{
    return isAdmin(level);
}

bool liveScreenAllowed(bool online, int level)
{
    return online || isAdmin(level);
}

bool showsOnlineButtonsOffline(int level)
{
    return level >= highestLevel;
}

std::vector<int> securityPanelScreens(const ControllerSession& session)
{
    const std::string type = session.typeName();
    // The list passed in must contain the Table Builder screen, as both lists below do: find would
    // otherwise return end(), which erase must not be given.
    auto withTable = [&](std::vector<int> screens) {
        if (!session.tablePresent)
            screens.erase(std::find(screens.begin(), screens.end(), tableBuilderScreen));
        return screens;
    };
    if (type == "SEK" || type == "SZZ")
        return {0, 2, 3, 4, 6, 8, 9, 11, 12};
    if (type == "BIR")
        return {0, 2, 3, 4, 6, 8, 9};
    if (type == "QOR")
        return {4, 7, 8, 9};
    if (type == "TOV")
        return withTable({0, 2, 3, 4, 5, 6, 7, 8, 9});
    if (type == "LUF" || type == "HOY")
        return withTable({0, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The optional screens are appended in ascending order, so the list stays in screen order:
    // with both present it ends 11, 12, 13, 14.
    if (type == "SEJ") {
        std::vector<int> screens{0, 2, 3, 4, 6, 8, 9, 11, 12};
        if (session.velocityTablePresent)
            screens.push_back(velocityTableScreen);
        if (session.positionTablePresent)
            screens.push_back(pressureTableScreen);
        return screens;
    }
    if (type == "YAT")
        return {0, 2, 3, 4, 6, 7, 8, 9};
    // TSecurityFrame closes itself when it gets this empty list.
    return {};
}

int securityWindowHeight(int rows, int charHeight, int screenHeight, int top)
{
    // With 9 rows, a character height of 15, a screen height of 768 and top 75, 648 is available
    // and the content needs 135 + 108 + 110 = 353, so the result is 353. A top near the screen's
    // bottom can make the result negative; the caller sets the lower limit.
    const int available = screenHeight - top - 45;
    const int content = rows * charHeight + rows * 12 + 110;
    return std::min(available, content);
}

void storeScreenLevels(ControllerSession& session, const std::vector<int>& screens,
                       const std::vector<int>& openLevels, const std::vector<int>& editLevels,
                       bool screen1FollowsScreen0)
{
    auto valid = [](int level) { return level >= lowestLevel && level <= highestScreenLevel; };
    bool screen0Set = false;
    bool screen1Set = false;
    // The three lists run in parallel by position. A level list that is too short leaves the
    // remaining screens' levels as they were.
    for (std::size_t k = 0; k < screens.size(); ++k) {
        const int screen = screens[k];
        if (screen < 0 || static_cast<std::size_t>(screen) >= session.screenLevels.size())
            continue;
        ScreenLevel& levels = session.screenLevels[static_cast<std::size_t>(screen)];
        if (k < openLevels.size() && valid(openLevels[k]))
            levels.openLevel = openLevels[k];
        if (k < editLevels.size() && valid(editLevels[k]))
            levels.editLevel = editLevels[k];
        // These flags record that a screen was listed, even when its selections were invalid and
        // nothing was stored for it.
        screen0Set = screen0Set || screen == 0;
        screen1Set = screen1Set || screen == 1;
    }
    // Done after the loop so that it copies the level just stored, wherever screen 0 stood in the
    // list. Storing open level 2 for screen 0 gives screen 1 open level 2 as well; its edit level
    // stays.
    if (screen0Set && !screen1Set && screen1FollowsScreen0)
        session.screenLevels[1].openLevel = session.screenLevels[0].openLevel;
}

PasswordChangeCheck checkPasswordChange(std::string_view newPassword, std::string_view confirmation)
{
    // Cutting at 19 cannot turn an overlong password into an acceptable one: 25 characters become
    // 19, still above the limit, and are refused. Only the first failed check is reported.
    newPassword = newPassword.substr(0, std::min(newPassword.size(), changeEditCapacity));
    confirmation = confirmation.substr(0, std::min(confirmation.size(), changeEditCapacity));
    if (newPassword.empty() || newPassword.size() > maxPasswordLength)
        return PasswordChangeCheck::BadNewPassword;
    if (confirmation.empty() || confirmation.size() > maxPasswordLength)
        return PasswordChangeCheck::BadConfirmation;
    if (newPassword != confirmation)
        return PasswordChangeCheck::Mismatch;
    return PasswordChangeCheck::Accepted;
}

std::string passwordChangeMessage(PasswordChangeCheck check, int level)
{
    const std::string n = std::to_string(level);
    switch (check) {
    case PasswordChangeCheck::BadNewPassword:
        return "You must enter a new Level " + n + " password of between 1 and 10 characters.";
    case PasswordChangeCheck::BadConfirmation:
        return "You must enter a Level " + n + " confirmation password of between 1 and 10 characters.";
    case PasswordChangeCheck::Mismatch:
        return "Your new Level " + n
            + " password and confirmation password do not match.  The password has not been changed.";
    case PasswordChangeCheck::Accepted: break;
    }
    return {};
}

std::string passwordAcceptedMessage(int level)
{
    return "Your new Level " + std::to_string(level) + " password has been accepted.";
}

std::string passwordAcceptedCaption(int level)
{
    return "New Level " + std::to_string(level) + " Password";
}

}  // namespace kvx::security
