// The access rules: evaluating Password entries, the screen open and edit
// levels, the security panel per type, the password change checks, and the
// secrets kept hashed in PELORIN.INI with kvxtool set-secret.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <sstream>

#include "access/access_rules.h"
#include "services/commands.h"
#include "services/configuration.h"
#include "setup/password_hash.h"
#include "setup/session.h"
#include "shell/start_up.h"
#include "support/temp_dir.h"
#include "tools/kvxtool/set_secret.h"

namespace kvx::test {
namespace {

using namespace kvx::security;

// One set of hashes for the whole suite: each costs a noticeable fraction of a second.
class PasswordEvaluation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        level1 = *hashPassword("alpha");
        level2 = *hashPassword("Bravo");
        serviceCode = *hashPassword("svc");
        master = *hashPassword("masterpass");  // 10 characters
    }

    // gtest builds a new fixture for each test, so a test may change `session` and `settings`
    // freely; the shared hashes are only copied into them.
    void SetUp() override
    {
        session.identity.esNumber = 1234;
        session.levelPasswords = {level1, level2};
        settings.level2CodeHash = serviceCode;
        settings.level3PasswordHash = master;
    }

    // Static because they must outlive the single fixtures; SetUpTestSuite fills them once, before
    // the first test.
    static inline std::string level1, level2, serviceCode, master;
    ControllerSession session;
    HostSettings settings;
};

TEST_F(PasswordEvaluation, EachRuleGivesItsLevelAndMessage)
{
    struct Case {
        const char* entry;
        int level;
        // Left empty for level 1, which is granted without a message.
        std::string_view message;
    };
    // "MasterPassWORD" becomes "masterpassword" and, cut to 10 characters, "masterpass", the text
    // hashed for level 3. "alphaalpha" is 10 characters long, so the cut does not shorten it, and
    // beginning with the right password is not enough.
    const Case cases[] = {
        {"1234", 1, {}},
        {"ALPHA", 1, {}},                        // entries are lower-cased
        {"svc", 2, "WELCOME TO LEVEL II"},
        {"bRaVo", 2, "WELCOME TO LEVEL II"},     // stored from "Bravo", any case matches
        {"MasterPassWORD", 3, "WELCOME MASTER"},  // cut to its first 10 characters
        {"alphaalpha", 0, "INVALID PASSWORD"},
        {"", 0, "INVALID PASSWORD"},
        {"01234", 0, "INVALID PASSWORD"},       // the whole entry must be the number
    };
    // EXPECT lets the loop go on after a failure, so the entry is printed to tell which case it
    // was.
    for (const auto& c : cases) {
        const PasswordVerdict verdict = evaluatePassword(c.entry, session, settings);
        EXPECT_EQ(verdict.level, c.level) << c.entry;
        EXPECT_EQ(verdict.message, c.message) << c.entry;
    }
}

TEST_F(PasswordEvaluation, EsNumberRuleCanBeSwitchedOffAndNeedsAKnownNumber)
{
    settings.esNumberGivesLevel1 = false;
    EXPECT_EQ(evaluatePassword("1234", session, settings).level, 0);
    // Switched on again so that the next refusal can come only from the number being 0, although
    // the entry "0" has the same digits.
    settings.esNumberGivesLevel1 = true;
    session.identity.esNumber = 0;
    EXPECT_EQ(evaluatePassword("0", session, settings).level, 0);
}

TEST_F(PasswordEvaluation, EmptySecretsMatchNothing)
{
    session.levelPasswords = {"", ""};
    settings.level2CodeHash.clear();
    settings.level3PasswordHash.clear();
    // Both entries earn a level while the hashes are in place, so the 0 here comes from the
    // emptied secrets.
    EXPECT_EQ(evaluatePassword("alpha", session, settings).level, 0);
    EXPECT_EQ(evaluatePassword("svc", session, settings).level, 0);
}

TEST(ScreenRules, OpenAndEditLevelsGuardTheirCommands)
{
    ControllerSession session;
    // Each pair is the open level, then the edit level.
    session.screenLevels[6] = {2, 2};  // Fault Mask
    session.screenLevels[4] = {1, 2};  // Parameter, also guards Parameter2
    // Each guarded command is tried one level below its open level and then exactly at it, which
    // pins the limit from both sides.
    EXPECT_FALSE(screenCommandAllowed(mainwin::cmdFaultMask, session, 1));
    EXPECT_TRUE(screenCommandAllowed(mainwin::cmdFaultMask, session, 2));
    EXPECT_FALSE(screenCommandAllowed(mainwin::cmdParameter2, session, 0));
    EXPECT_TRUE(screenCommandAllowed(mainwin::cmdParameter2, session, 1));
    // Screens 4 and 6 are the only ones given levels here, and neither of them holds this command
    // back at level 0.
    EXPECT_TRUE(screenCommandAllowed(mainwin::cmdPassword, session, 0));
    EXPECT_TRUE(screenCommandAllowed(mainwin::cmdProgramUpload, session, 0));  // its rule is the menu's

    // Level 1 is enough to open screen 4 but not to edit it, so the two levels must be looked up
    // separately.
    EXPECT_FALSE(canEditScreen(4, session, 1, true));
    EXPECT_TRUE(canEditScreen(4, session, 2, true));
    // Level 3 is above the edit level of 2, which leaves the missing connection as the only ground
    // for refusal.
    EXPECT_FALSE(canEditScreen(4, session, 3, false));  // writing needs the controller online
    EXPECT_TRUE(canEditScreen(0, session, 0, true));    // no security lines: a connection is enough
}

TEST(ScreenRules, FixedLevelRules)
{
    // These rules take no session, so their limits cannot be changed by a setup file's security
    // lines.
    EXPECT_FALSE(mayResetController(1));
    EXPECT_TRUE(mayResetController(2));
    // The flag decides in both calls: level 1 without it is refused, level 0 with it is allowed.
    EXPECT_FALSE(liveScreenAllowed(false, 1));
    EXPECT_TRUE(liveScreenAllowed(true, 0));
    EXPECT_FALSE(showsOnlineButtonsOffline(2));
    EXPECT_TRUE(showsOnlineButtonsOffline(3));
}

TEST(SecurityPanel, ScreensPerTypeAndSetup)
{
    ControllerSession session;
    // Sets the type and all three flags on every call, because the session is shared and a flag
    // left from the line before would change the list.
    auto screensFor = [&](std::uint8_t type, bool table, bool velocity, bool pressure) {
        session.identity.typeCode = type;
        session.tablePresent = table;
        session.velocityTablePresent = velocity;
        session.positionTablePresent = pressure;
        return securityPanelScreens(session);
    };
    using V = std::vector<int>;
    EXPECT_EQ(screensFor(1, false, false, false), (V{0, 2, 3, 4, 6, 7, 8, 9}));         // TOV
    // Only the table flag differs from the line above, so screen 5 must come from it.
    EXPECT_EQ(screensFor(1, true, false, false), (V{0, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(screensFor(4, true, false, false), (V{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));  // HOY
    EXPECT_EQ(screensFor(5, false, false, true), (V{0, 2, 3, 4, 6, 8, 9, 11, 12, 14}));  // SEJ
    // Even with all three flags set, this type lists neither screen 5 nor screen 14.
    EXPECT_EQ(screensFor(9, true, true, true), (V{0, 2, 3, 4, 6, 8, 9, 11, 12}));       // SZZ
    EXPECT_EQ(screensFor(10, false, false, false).size(), 7u);                           // BIR
    EXPECT_EQ(screensFor(11, false, false, false), (V{4, 7, 8, 9}));                     // QOR
    EXPECT_EQ(screensFor(7, false, false, false).size(), 8u);                            // YAT
    EXPECT_TRUE(screensFor(6, true, true, true).empty());                               // WEM
    // The expected height is 144 + 108 + 110 = 362. With 400 in place of 1080 and the rest
    // unchanged, the result is 255.
    EXPECT_EQ(securityWindowHeight(9, 16, 1080, 100), 9 * 16 + 9 * 12 + 110);
    EXPECT_EQ(securityWindowHeight(9, 16, 400, 100), 255);
}

TEST(SecurityPanel, StoringSelections)
{
    ControllerSession session;
    // Starts at 1 and not at the default, so that a kept level can be told from one that was
    // reset.
    session.screenLevels[2] = {1, 1};
    // The three lists run in parallel: screen 2 has -1 as its open selection, meaning none, and 0
    // as its edit selection.
    storeScreenLevels(session, {0, 2, 4}, {2, -1, 1}, {2, 0, 2});
    EXPECT_EQ(session.screenLevels[0].openLevel, 2);
    EXPECT_EQ(session.screenLevels[1].openLevel, 2);  // as reading the line for screen 0 gives it
    EXPECT_EQ(session.screenLevels[2].openLevel, 1);  // no selection keeps the level
    // The edit level is stored even though the same row's open level had no selection; the two are
    // handled apart.
    EXPECT_EQ(session.screenLevels[2].editLevel, 0);
    EXPECT_EQ(session.screenLevels[4].editLevel, 2);
}

TEST(PasswordChange, ChecksInOrderWithTheirMessages)
{
    // Both entries are the same 11 characters, so only the length can be at fault.
    EXPECT_EQ(checkPasswordChange("abcdefghijk", "abcdefghijk"), PasswordChangeCheck::BadNewPassword);
    // The entries also differ, yet the new password's length is reported: it is checked before the
    // comparison.
    EXPECT_EQ(checkPasswordChange("", "x"), PasswordChangeCheck::BadNewPassword);
    EXPECT_EQ(checkPasswordChange("secret", ""), PasswordChangeCheck::BadConfirmation);
    // The confirmation's length likewise comes before the comparison.
    EXPECT_EQ(checkPasswordChange("secret", "abcdefghijk"), PasswordChangeCheck::BadConfirmation);
    EXPECT_EQ(checkPasswordChange("Secret", "secret"), PasswordChangeCheck::Mismatch);  // case counts
    // Ten characters is the longest password accepted; the first case above has one more.
    EXPECT_EQ(checkPasswordChange("abcdefghij", "abcdefghij"), PasswordChangeCheck::Accepted);

    EXPECT_EQ(passwordChangeMessage(PasswordChangeCheck::BadNewPassword, 1),
              "You must enter a new Level 1 password of between 1 and 10 characters.");
    EXPECT_EQ(passwordChangeMessage(PasswordChangeCheck::BadConfirmation, 2),
              "You must enter a Level 2 confirmation password of between 1 and 10 characters.");
    // The two spaces between the sentences are part of the expected text.
    EXPECT_EQ(passwordChangeMessage(PasswordChangeCheck::Mismatch, 2),
              "Your new Level 2 password and confirmation password do not match.  The password has not been "
              "changed.");
    EXPECT_EQ(passwordAcceptedMessage(1), "Your new Level 1 password has been accepted.");
    EXPECT_EQ(passwordAcceptedCaption(2), "New Level 2 Password");
}

// ------------------------------------------------------------ set-secret --

struct SetSecretRun {
    // 0 is success, 1 a refused value or file, 2 wrong usage, as the cases below expect.
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the command inside the test process with string streams as its console. `input` holds the
// answers, one line each: the secret and then its repetition.
SetSecretRun setSecret(const TempDir& dir, std::vector<std::string> args, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    SetSecretRun run;
    run.status = runSetSecret(args, in, out, err, dir.path());
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(SetSecret, StoresOnlyAHashThatTheSettingsReadBackAndClears)
{
    TempDir dir;
    dir.write(configurationFileName, "J;0000;A;TOV;A;100\nE;1\nN;0\n");  // no controller known yet

    const SetSecretRun run = setSecret(dir, {"level3"}, "Topsecret\nTopsecret\n");
    // ASSERT ends the test here, since the checks below mean nothing if no secret was stored.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = dir.read(configurationFileName);
    // The first letter is left out so that the search finds the secret in its typed form and in
    // lower case.
    EXPECT_EQ(file.find("opsecret"), std::string::npos);
    EXPECT_EQ(run.out.find("opsecret"), std::string::npos);

    HostSettings settings;
    settings.workingDirectory = dir.path();
    SessionIdentity last;
    ASSERT_TRUE(readConfiguration(settings, last));
    // Matches in capitals although it was typed as "Topsecret", so letter case plays no part in
    // the stored hash.
    EXPECT_TRUE(passwordMatches("TOPSECRET", settings.level3PasswordHash));
    EXPECT_TRUE(settings.level2CodeHash.empty());
    EXPECT_FALSE(settings.esNumberGivesLevel1);  // the other settings survive
    EXPECT_TRUE(settings.traceOn);

    // The input is empty, so clearing must work without asking for a secret.
    ASSERT_EQ(setSecret(dir, {"level3", "--clear"}, "").status, 0);
    // `settings` still holds the hash from the first read, so this read must also empty a field
    // the file no longer fills.
    ASSERT_TRUE(readConfiguration(settings, last));
    EXPECT_TRUE(settings.level3PasswordHash.empty());
}

// The secret would be lost (kvxh rewrites the file when it ends), or every
// other setting would be (a file that cannot be read is not written over).
TEST(SetSecret, RefusesBesideARunningKvxhAndOverAFileItCannotRead)
{
    TempDir dir;
    const std::string before = "J;1021;A;TOV;A;123\nE;1\n";
    const auto path = dir.write(configurationFileName, before);
    {
        // Held only within this block: the lock must be gone before the later runs, which have to
        // fail or succeed because of the file alone.
        InstanceLock kvxh;
        ASSERT_EQ(kvxh.acquire(dir.path()), InstanceLock::Result::Acquired);
        const SetSecretRun run = setSecret(dir, {"level2"}, "abc\nabc\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("kvxh is running in " + dir.path().string()), std::string::npos) << run.err;
        EXPECT_EQ(dir.read(configurationFileName), before);
    }

    std::filesystem::remove(path);
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // read at once, not waited on
    SetSecretRun run = setSecret(dir, {"level2", "--clear"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot be read (not a regular file"), std::string::npos) << run.err;
    // Still a FIFO, so the refused run did not put a new file in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(path));

    if (::geteuid() != 0) {  // root reads whatever the permissions say
        std::filesystem::remove(path);
        dir.write(configurationFileName, before);
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        run = setSecret(dir, {"level2", "--clear"}, "");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot be read (Permission denied)"), std::string::npos) << run.err;
        ::chmod(path.c_str(), 0600);
        // The permissions are given back just before, because this read needs them too.
        EXPECT_EQ(dir.read(configurationFileName), before);
    }

    std::filesystem::remove(path);  // a missing file is simply made
    run = setSecret(dir, {"level2", "--clear"}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    // The file is made even though there was no secret to clear.
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(SetSecret, RefusesBadValuesAndUsage)
{
    TempDir dir;
    const std::string before = "J;1021;A;TOV;A;123\n";
    dir.write(configurationFileName, before);
    struct Case {
        std::vector<std::string> args;
        const char* input;
        int status;
    };
    // Status 1 stands for a secret that was refused, 2 for arguments that were not understood; the
    // usage cases need no input.
    const Case cases[] = {
        {{"level2"}, "abc\nabd\n", 1},                  // entries differ
        {{"level2"}, "abcdefghijk\nabcdefghijk\n", 1},  // 11 characters
        {{"level2"}, "\n\n", 1},                        // empty
        {{"level2"}, "abc\n", 1},                       // no second entry
        {{"level4"}, "", 2},
        {{"level2", "--force"}, "", 2},
        {{}, "", 2},
    };
    for (const auto& c : cases) {
        const SetSecretRun run = setSecret(dir, c.args, c.input);
        EXPECT_EQ(run.status, c.status) << c.input;
        // Every refused secret here begins with "ab", so these two letters must not occur in an
        // error text at all: a message with the word "unable" would fail this test.
        EXPECT_EQ(run.err.find("ab"), std::string::npos);  // never echoes the value
    }
    // One comparison after the loop covers all the runs, as none of them may change the file.
    EXPECT_EQ(dir.read(configurationFileName), before);
}

}  // namespace
}  // namespace kvx::test
