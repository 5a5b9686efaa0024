// The security lines: screen levels (S;S) and level passwords (S;P).
#include "setup/setup_parser.h"

#include "setup/password_hash.h"

namespace kvx::setupread {

// Sub-kinds are matched exactly, so a lower-case letter is ignored with a note.
void SetupParser::securityLine(char subKind, std::string_view fields)
{
    if (subKind == 'S')
        screenLevelLine(fields);
    else if (subKind == 'P')
        passwordLine(fields);
    else
        noteHere("S line of an unknown sub-kind; line ignored");
}

void SetupParser::screenLevelLine(std::string_view fields)
{
    LevelWork& w = levelWork_;
    const int read = FieldScanner(fields)
                         .decimal(w.screen).literal(';')
                         .decimal(w.openLevel).literal(';')
                         .decimal(w.editLevel)
                         .converted();
    if (read == 0) {
        noteHere("no screen number; line ignored");
        return;
    }
    if (w.screen < 0 || w.screen >= static_cast<std::int32_t>(screenCount)) {
        noteHere("screen ", w.screen, " is outside 0-", screenCount - 1, "; line ignored");
        return;
    }
    noteShort(read, 3, "S;S", w.seen);
    w.seen = true;
    s_.screenLevels[static_cast<std::size_t>(w.screen)] = {w.openLevel, w.editLevel};
    // Screen 1 takes over the open level of screen 0 but keeps its own edit level. After "0;2;3"
    // both open at 2; a later line for screen 1 overrides this, while an earlier one loses its
    // open level.
    if (w.screen == 0)
        s_.screenLevels[1].openLevel = w.openLevel;
    // The report is optional and may be null.
    if (report_)
        ++report_->screenSecurityLines;
}

// A password line never borrows from an earlier one; the plain text is
// hashed at once and wiped.
void SetupParser::passwordLine(std::string_view fields)
{
    std::int32_t level = 0;
    // A local buffer instead of a work record, so no password text stays behind for later lines.
    FieldText text;
    const int read = FieldScanner(fields).decimal(level).literal(';').text(text).converted();
    // A view into `text`, valid only until the wipe below. Blanks around the password are not part
    // of it.
    const std::string_view password = trimmed(text.view());
    // The order of the tests matters: a stored hash must be recognised before the length test, or
    // it would be refused as too long or hashed a second time. A refused line leaves the level's
    // earlier password in place.
    if (read < 2 || password.empty())
        noteHere("password line without a password; ignored");
    else if (level != 1 && level != 2)
        noteHere("password level ", level, " is not 1 or 2; line ignored");
    else if (isStoredHash(password))
        s_.levelPasswords[static_cast<std::size_t>(level - 1)] = std::string(password);
    else if (password.size() > maxPasswordLength)
        noteHere("password is neither a stored hash nor 1 to ", maxPasswordLength, " characters; line ignored");
    else if (auto hashed = hashPassword(password))
        s_.levelPasswords[static_cast<std::size_t>(level - 1)] = std::move(*hashed);
    else
        noteHere("password could not be hashed; line ignored");
    // An early return in the chain above would skip this wipe.
    text.wipe();
}

}  // namespace kvx::setupread
