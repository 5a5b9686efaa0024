/*
 * Replaces the "S" lines of a controller's setup file with the session's screen levels and
 * password hashes, keeping the file plain or scrambled as it was. readPlainSetup yields plain text
 * for both forms, replaceSecurityLines builds the new text in memory, and writeReplacedSetup
 * scrambles it if needed and passes it to replaceFile. A failed read or check therefore ends the
 * work before anything is written. saveScreenLevels reads the old text before it changes the
 * session, because that text decides what happens to screen 1.
 */
#include "access/security_rewrite.h"

#include <sodium.h>

#include <cstdio>
#include <sstream>

#include "access/access_rules.h"
#include "setup/password_hash.h"
#include "setup/session.h"
#include "setup/setup_scrambling.h"
#include "setup/text_file.h"

namespace kvx::security {

namespace {

// Setup files are a few KiB; anything far larger is not one.
constexpr std::uintmax_t maxSetupFileSize = 16u << 20;

// A copy of text that may hold password hashes, wiped when it goes.
struct WipedText {
    std::string text;
    // Runs on early returns too, so text from a failed read or a refused scrambling is wiped as
    // well.
    ~WipedText()
    {
        if (!text.empty())
            sodium_memzero(text.data(), text.size());
    }
};

bool readWholeFile(const std::filesystem::path& path, std::string& content, std::string* error)
{
    const TextFileRead read = readTextFile(path, maxSetupFileSize, content);
    if (!read && error)
        *error = read.reason;
    return static_cast<bool>(read);
}

// The screen number of a screen security line "S;S;n;...", or -1.
int screenOfLine(std::string_view line)
{
    // The shortest line that counts is "S;S;" with one digit. The line may still carry its line
    // end, since parsing stops at the first character that is not a digit.
    if (line.size() < 5 || line.substr(0, 4) != "S;S;")
        return -1;
    int screen = 0;
    std::size_t i = 4;
    while (i < line.size() && line[i] == ' ')
        ++i;
    const std::size_t first = i;
    // Four digits at most keep the number from overflowing. "S;S; 12;1;2;" gives 12, and of
    // "12345" only 1234 is read.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - first < 4)
        screen = screen * 10 + (line[i++] - '0');
    return i == first ? -1 : screen;
}

// The plain text of a scrambled file, checked the way the reader checks it.
bool unscrambleText(std::string_view scrambledText, std::string& plain, std::string* error)
{
    // Carried from line to line, so the lines must be taken in file order with none left out. The
    // starting value of `expected` is never compared, because sawCheck must be true first.
    std::uint8_t running = 0;
    std::uint8_t expected = 0xFF;
    bool sawCheck = false;
    for (std::size_t at = 0; at < scrambledText.size();) {
        const std::string_view whole = nextLine(scrambledText, at);
        const std::string_view lineEnd = lineEndOf(whole);
        // The line end is split off before unscrambling and put back unchanged, which keeps the
        // file's line end style.
        std::string line(whole.substr(0, whole.size() - lineEnd.size()));
        if (line.size() > setupLineLength) {
            if (error)
                *error = "a line of the scrambled file is too long";
            return false;
        }
        unscrambleLine(line.data(), line.size(), running);
        // Only the unscrambled line shows whether it is a check line, so this test has to follow
        // unscrambleLine. If there are several, the last one sets the expected value.
        if (!line.empty() && line[0] == 'X') {
            running = checkCharacter(running);
            expected = expectedCheckValue(line);
            sawCheck = true;
        }
        plain += line;
        plain += lineEnd;
        sodium_memzero(line.data(), line.size());
    }
    // Judged after the last line, so `plain` is already filled when this fails; callers must not
    // use it after a false result.
    if (!sawCheck || running != expected) {
        if (error)
            *error = "the scrambled file fails its check";
        return false;
    }
    return true;
}

}  // namespace

std::optional<SetupFileInUse> findSetupFileInUse(const ControllerSession& session,
                                                 const std::filesystem::path& workingDirectory)
{
    const std::string plainName = setupFileName(session);
    // Swaps the last three characters for "set" and so counts on a three-letter extension: "a.txt"
    // would become "a.set".
    const std::string scrambledName = plainName.substr(0, plainName.size() - 3) + "set";
    // With an error code passed, a file system error counts as "no such file" instead of throwing.
    std::error_code code;
    if (std::filesystem::is_regular_file(workingDirectory / plainName, code))
        return SetupFileInUse{workingDirectory / plainName, SetupForm::Plain};
    if (std::filesystem::is_regular_file(workingDirectory / scrambledName, code))
        return SetupFileInUse{workingDirectory / scrambledName, SetupForm::Scrambled};
    return std::nullopt;
}

std::string replaceSecurityLines(std::string_view plainText, const ControllerSession& session,
                                 const std::vector<int>& shownScreens)
{
    auto shown = [&](int screen) {
        for (const int s : shownScreens)
            if (s == screen)
                return true;
        return false;
    };
    auto inTable = [&](int screen) {
        return screen >= 0 && static_cast<std::size_t>(screen) < session.screenLevels.size();
    };
    // New lines end as the file's first line does.
    std::size_t first = 0;
    const std::string_view firstEnd = lineEndOf(nextLine(plainText, first));
    // An empty text, or a single line without an end, falls back to "\n".
    const std::string lineEnd = firstEnd.empty() ? "\n" : std::string(firstEnd);
    auto levelLine = [&](int screen) {
        const ScreenLevel& levels = session.screenLevels[static_cast<std::size_t>(screen)];
        // Large enough for any values: three numbers of up to 11 characters, 7 for the prefix and
        // separators, 2 for the line end and the final zero make 43.
        char line[64];
        std::snprintf(line, sizeof line, "S;S;%d;%d;%d;%s", screen, static_cast<int>(levels.openLevel),
                      static_cast<int>(levels.editLevel), lineEnd.c_str());
        return std::string(line);
    };

    std::string out;
    std::vector<bool> keptScreens(session.screenLevels.size(), false);
    std::string keptOutsideTable;
    for (std::size_t at = 0; at < plainText.size();) {
        const std::string_view piece = nextLine(plainText, at);
        // A piece is never empty here, as `at` is still inside the text, so front() is allowed.
        if (piece.front() != 'S') {
            out += piece;
            continue;
        }
        const int screen = screenOfLine(piece);
        // Drops password lines, for which screenOfLine gives -1, and lines of shown screens. Both
        // kinds are written again below from the session.
        if (screen < 0 || shown(screen))
            continue;
        if (inTable(screen)) {
            // Only the fact that a line existed is kept, so duplicate lines for one screen become
            // a single line with the session's levels.
            keptScreens[static_cast<std::size_t>(screen)] = true;
        } else {
            keptOutsideTable += piece;
            if (lineEndOf(piece).empty())
                keptOutsideTable += lineEnd;
        }
    }
    // Without this, a last kept line that has no line end would run together with the first
    // security line.
    if (!out.empty() && lineEndOf(out).empty())
        out += lineEnd;
    for (const int screen : shownScreens)
        if (inTable(screen))
            out += levelLine(screen);
    // If 0, 2 and 3 are shown and the file also had lines for 5 and 1, the order written is 0, 2,
    // 3, 1, 5.
    for (std::size_t screen = 0; screen < keptScreens.size(); ++screen)
        if (keptScreens[screen])
            out += levelLine(static_cast<int>(screen));
    out += keptOutsideTable;
    for (int level = 1; level <= 2; ++level) {
        const std::string& stored = session.levelPasswords[static_cast<std::size_t>(level - 1)];
        // Only the hashed form is ever written; the reader hashes a plain line at once.
        if (!isStoredHash(stored))
            continue;
        out += "S;P;" + std::to_string(level) + ";" + stored + ";" + lineEnd;
    }
    return out;
}

namespace {

// The plain text of a setup file in use, unscrambled when it is the scrambled form.
bool readPlainSetup(const SetupFileInUse& file, std::string& plain, std::string* error)
{
    WipedText original;
    if (!readWholeFile(file.path, original.text, error))
        return false;
    if (file.form == SetupForm::Scrambled)
        return unscrambleText(original.text, plain, error);
    plain = original.text;
    return true;
}

// Replaces the S lines of `plainText` and writes the result in the file's own form.
bool writeReplacedSetup(const SetupFileInUse& file, std::string_view plainText, const ControllerSession& session,
                        const std::vector<int>& shownScreens, std::string* error)
{
    WipedText rewritten{replaceSecurityLines(plainText, session, shownScreens)};
    if (file.form == SetupForm::Scrambled) {
        std::string refusal;
        WipedText scrambled{scrambleSetupText(rewritten.text, &refusal)};
        // An empty result is taken as a refusal. Testing it before replaceFile keeps the old file
        // from being overwritten with nothing.
        if (scrambled.text.empty()) {
            if (error)
                *error = refusal;
            return false;
        }
        return replaceFile(file.path, scrambled.text, error);
    }
    return replaceFile(file.path, rewritten.text, error);
}

}  // namespace

bool holdsScreenLine(std::string_view plainText, int screen)
{
    for (std::size_t at = 0; at < plainText.size();)
        if (screenOfLine(nextLine(plainText, at)) == screen)
            return true;
    return false;
}

bool rewriteSecurityLines(const SetupFileInUse& file, const ControllerSession& session,
                          const std::vector<int>& shownScreens, std::string* error)
{
    WipedText plain;
    if (!readPlainSetup(file, plain.text, error))
        return false;
    return writeReplacedSetup(file, plain.text, session, shownScreens, error);
}

bool saveScreenLevels(ControllerSession& session, const std::optional<SetupFileInUse>& file,
                      const std::vector<int>& screens, const std::vector<int>& openLevels,
                      const std::vector<int>& editLevels, std::string* error)
{
    WipedText plain;
    // Must come before storeScreenLevels, which needs to know whether the file has a line for
    // screen 1. Without a file the right side is not evaluated and `error` stays untouched.
    const bool read = file && readPlainSetup(*file, plain.text, error);
    // Screen 1 follows screen 0 the way reading the file gives it: unless the
    // file keeps a line of its own for screen 1. A file that cannot be read
    // leaves screen 1 as it is.
    const bool screen1Follows = file ? read && !holdsScreenLine(plain.text, 1) : true;
    // Runs even when the read failed, so the selections apply in memory and only the return value
    // reports the failure. It must precede the write, which takes its levels from the session.
    storeScreenLevels(session, screens, openLevels, editLevels, screen1Follows);
    if (!file)
        return true;
    return read && writeReplacedSetup(*file, plain.text, session, screens, error);
}

}  // namespace kvx::security
