// Rewriting the screen security and password lines ("S" lines) of a
// controller's setup file after Save Changes or a password change: every other
// line is kept in order, the new lines go last, and the file is replaced only
// once the new content is completely written. A scrambled (".set") file is
// rewritten scrambled, with a fresh check line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/setup_reader.h"

namespace kvx {

struct ControllerSession;

namespace security {

struct SetupFileInUse {
    std::filesystem::path path;
    SetupForm form = SetupForm::Plain;
};

// The setup file of the session's controller in the working directory, found
// the way the reader finds it (the plain form first); nothing when neither exists.
std::optional<SetupFileInUse> findSetupFileInUse(const ControllerSession& session,
                                                 const std::filesystem::path& workingDirectory);

// The plain setup text with its S lines replaced: lines not starting with 'S'
// in order; then "S;S;screen;open;edit;" for every screen in `shownScreens`;
// then one such line for each other screen the text had a line for, in screen
// order, with the session's levels (they still guard those screens, and a line
// for screen 1 must follow the one for screen 0); then the screen security
// lines naming no screen of the table, as they were; then "S;P;level;hash;"
// for each level password that is set. Other S lines are dropped. The levels
// written are the session's, so reading the result gives the session's
// levels. The text's line end style ("\r\n" or "\n") is kept.
std::string replaceSecurityLines(std::string_view plainText, const ControllerSession& session,
                                 const std::vector<int>& shownScreens);

// Rewrites a setup file in its own form. False, with the reason in `error`,
// when the file cannot be read, a scrambled file fails its check, a line
// cannot be scrambled, or the new file cannot be written; the old file is then
// as it was.
bool rewriteSecurityLines(const SetupFileInUse& file, const ControllerSession& session,
                          const std::vector<int>& shownScreens, std::string* error = nullptr);

// Whether the plain setup text holds a screen security line for `screen`.
bool holdsScreenLine(std::string_view plainText, int screen);

// Save Changes: stores the selections (`openLevels[k]`, `editLevels[k]` for
// `screens[k]`) and rewrites the setup file in use, so that afterwards the
// session holds what reading the rewritten file gives. Screen 1, never shown
// in the panel, takes screen 0's open level only when the file holds no line
// of its own for it (such a line is kept and overrides screen 0's when read);
// without a file in use it takes it, as reading a line for screen 0 does.
// True when there is no file in use (memory only) or it was rewritten; false,
// with the reason in `error`, when it could not be (the selections then hold
// in memory only).
bool saveScreenLevels(ControllerSession& session, const std::optional<SetupFileInUse>& file,
                      const std::vector<int>& screens, const std::vector<int>& openLevels,
                      const std::vector<int>& editLevels, std::string* error = nullptr);

}  // namespace security
}  // namespace kvx
