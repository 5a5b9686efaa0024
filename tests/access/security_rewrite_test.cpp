// Rewriting a setup file's S lines: what is kept and in which order, plain
// passwords rewritten hashed, the scrambled form kept valid, and a failed
// write leaving the old file untouched.
#include <gtest/gtest.h>


#include <array>
#include <sstream>
#include <vector>

#include "access/access_rules.h"
#include "access/security_rewrite.h"
#include "services/configuration.h"
#include "setup/password_hash.h"
#include "setup/session.h"
#include "setup/setup_reader.h"
#include "setup/setup_scrambling.h"
#include "support/file_size_limit.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

using namespace kvx::security;

constexpr std::uint16_t tovA = static_cast<std::uint16_t>((1 << 8) | 'A');

// A TOV setup with S lines mixed among the others: screen 1 is not shown in
// the panel for TOV, "S;Q" is no kind the reader knows.
const std::string setupText =
    "; valve project\n"
    "J;1021;valve\n"
    "S;S;0;1;1;\n"
    "P;-1;8000;1\n"
    "S;S;1;2;0;\n"
    "P;0;W;Gain; ;0;0;1;100;0\n"
    "S;P;1;Secret;\n"
    "S;Q;junk\n"
    "F;0;N;Overpressure\n"
    "S;S;6;2;2;\n";

const std::string nonSecurityLines =
    "; valve project\n"
    "J;1021;valve\n"
    "P;-1;8000;1\n"
    "P;0;W;Gain; ;0;0;1;100;0\n"
    "F;0;N;Overpressure\n";

class SecurityRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.identity.typeCode = 1;
        session.identity.typeLetter = 'A';
        session.identity.esNumber = 1021;
        session.identity.firmwareVersion = 123;
    }
    void TearDown() override { host.verifyAllShown(); }

    bool read(const std::filesystem::path& file, SetupForm form)
    {
        return readSetupFile(session, tovA, file, form, host);
    }
    // Save Changes: Fault Mask to open level 1, edit level 0; every other row as it is.
    bool saveChanges(const SetupFileInUse& file, std::string* error = nullptr)
    {
        const std::vector<int> screens = securityPanelScreens(session);
        std::vector<int> open;
        std::vector<int> edit;
        for (const int screen : screens) {
            open.push_back(screen == 6 ? 1 : session.screenLevels[static_cast<std::size_t>(screen)].openLevel);
            edit.push_back(screen == 6 ? 0 : session.screenLevels[static_cast<std::size_t>(screen)].editLevel);
        }
        return saveScreenLevels(session, file, screens, open, edit, error);
    }
    // The screen levels a fresh read of the setup file gives.
    std::array<ScreenLevel, screenCount> levelsReadBack(const std::filesystem::path& file)
    {
        ControllerSession fresh;
        fresh.identity = session.identity;
        EXPECT_TRUE(readSetupFile(fresh, tovA, file, SetupForm::Plain, host));
        return fresh.screenLevels;
    }
    int levelFor(const std::string& entry) { return evaluatePassword(entry, session, settings).level; }

    TempDir dir;
    ScriptedHost host;
    ControllerSession session;
    HostSettings settings;
};

TEST_F(SecurityRewrite, PlainFileKeepsOtherLinesInOrderAndStoresThePasswordHashed)
{
    const auto path = dir.write("TOVA1021v123.ini", setupText);
    const auto inUse = findSetupFileInUse(session, dir.path());
    ASSERT_TRUE(inUse);
    EXPECT_EQ(inUse->path, path);
    ASSERT_TRUE(read(path, SetupForm::Plain));
    EXPECT_EQ(levelFor("SECRET"), 1);

    ASSERT_TRUE(saveChanges(*inUse));
    const std::string text = dir.read("TOVA1021v123.ini");
    const std::string stored = session.levelPasswords[0];
    EXPECT_EQ(text, nonSecurityLines
                  + "S;S;0;1;1;\nS;S;2;0;0;\nS;S;3;0;0;\nS;S;4;0;0;\nS;S;6;1;0;\nS;S;7;0;0;\n"
                    "S;S;8;0;0;\nS;S;9;0;0;\n"
                    "S;S;1;2;0;\n"  // not shown for TOV: kept, after the line for screen 0
                  + "S;P;1;" + stored + ";\n");
    EXPECT_EQ(text.find("Secret"), std::string::npos);

    EXPECT_EQ(session.screenLevels[1].openLevel, 2) << "screen 1's own line still overrides screen 0's";
    session = ControllerSession{};
    SetUp();
    ASSERT_TRUE(read(path, SetupForm::Plain));
    EXPECT_EQ(levelFor("secret"), 1);
    EXPECT_EQ(session.screenLevels[1].openLevel, 2);
    EXPECT_EQ(session.screenLevels[6].openLevel, 1);
}

// After Save Changes the session holds what reading the rewritten file gives,
// screen 1 (never shown in the panel) included.
TEST_F(SecurityRewrite, SaveChangesLeavesMemoryAsTheFileReadsBack)
{
    struct Case {
        const char* name;
        const char* securityLines;
        int screen0Open;        // selected for screen 0
        int expectedScreen1Open;
    };
    const Case cases[] = {
        {"screen 1's own line stays", "S;S;0;0;1;\nS;S;1;2;0;\n", 0, 2},
        {"screen 1's own line stays when screen 0 changes", "S;S;0;0;1;\nS;S;1;2;0;\n", 1, 2},
        {"without its own line screen 1 follows screen 0", "S;S;0;1;1;\n", 2, 2},
        {"a line for screen 1 before screen 0's", "S;S;1;2;1;\nS;S;0;0;0;\n", 1, 0},
        {"a short line for a screen not shown", "S;S;0;1;2;\nS;S;5;2\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = ControllerSession{};
        SetUp();
        const auto path = dir.write("TOVA1021v123.ini", nonSecurityLines + c.securityLines);
        ASSERT_TRUE(read(path, SetupForm::Plain));
        const std::vector<int> screens = securityPanelScreens(session);
        std::vector<int> open;
        std::vector<int> edit;
        for (const int screen : screens) {
            const ScreenLevel& levels = session.screenLevels[static_cast<std::size_t>(screen)];
            open.push_back(screen == 0 ? c.screen0Open : levels.openLevel);
            edit.push_back(levels.editLevel);
        }
        ASSERT_TRUE(saveScreenLevels(session, SetupFileInUse{path, SetupForm::Plain}, screens, open, edit));
        EXPECT_EQ(session.screenLevels[1].openLevel, c.expectedScreen1Open);
        const auto readBack = levelsReadBack(path);
        for (std::size_t screen = 0; screen < screenCount; ++screen) {
            EXPECT_EQ(session.screenLevels[screen].openLevel, readBack[screen].openLevel) << "screen " << screen;
            EXPECT_EQ(session.screenLevels[screen].editLevel, readBack[screen].editLevel) << "screen " << screen;
        }
    }
}

TEST_F(SecurityRewrite, WindowsLineEndsStayAndAMissingLastLineEndIsAdded)
{
    const std::string text = "J;1021;x\r\nS;S;0;1;1;\r\nP;-1;8000;1";
    EXPECT_EQ(replaceSecurityLines(text, session, {0}), "J;1021;x\r\nP;-1;8000;1\r\nS;S;0;0;0;\r\n");
    // CR-only line ends: the old S line is found and replaced, the new lines end alike.
    const std::string crOnly = "J;1021;x\rS;S;0;1;1;\rP;-1;8000;1\r";
    EXPECT_EQ(replaceSecurityLines(crOnly, session, {0}), "J;1021;x\rP;-1;8000;1\rS;S;0;0;0;\r");
    EXPECT_TRUE(holdsScreenLine(crOnly, 0));
}

TEST_F(SecurityRewrite, ScrambledFileIsRewrittenScrambledWithAValidCheck)
{
    std::string refusal;
    const std::string scrambled = scrambleSetupText(setupText, &refusal);
    ASSERT_FALSE(scrambled.empty()) << refusal;
    const auto path = dir.write("TOVA1021v123.set", scrambled);
    const auto inUse = findSetupFileInUse(session, dir.path());
    ASSERT_TRUE(inUse);
    EXPECT_EQ(inUse->form, SetupForm::Scrambled);
    ASSERT_TRUE(read(path, SetupForm::Scrambled));

    std::string error;
    ASSERT_TRUE(saveChanges(*inUse, &error)) << error;
    // Every line is written scrambled: none is a plain S line, and once
    // unscrambled the password line holds a hash, never the password.
    std::vector<std::string> passwordLines;
    std::istringstream lines(dir.read("TOVA1021v123.set"));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("S;S;") || line.starts_with("S;P;")) << line;
        std::uint8_t sum = 0;
        unscrambleLine(line.data(), line.size(), sum);
        if (line.starts_with("S;P;"))
            passwordLines.push_back(line);
    }
    ASSERT_EQ(passwordLines.size(), 1u);
    EXPECT_EQ(passwordLines[0], "S;P;1;" + session.levelPasswords[0] + ";");
    EXPECT_TRUE(isStoredHash(session.levelPasswords[0]));

    session = ControllerSession{};
    SetUp();
    ASSERT_TRUE(read(path, SetupForm::Scrambled));  // a broken check would show a box and fail
    EXPECT_EQ(session.screenLevels[6].openLevel, 1);
    EXPECT_EQ(levelFor("secret"), 1);
}

TEST_F(SecurityRewrite, ScrambledFileFailingItsCheckIsNotRewritten)
{
    std::string scrambled = scrambleSetupText(setupText, nullptr);
    scrambled[3] = static_cast<char>(scrambled[3] + 1);
    dir.write("TOVA1021v123.set", scrambled);
    std::string error;
    EXPECT_FALSE(rewriteSecurityLines({dir / "TOVA1021v123.set", SetupForm::Scrambled}, session, {0}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.read("TOVA1021v123.set"), scrambled);
}

// A write that fails half-way (here: the file size limit, which holds for
// root too) leaves the old setup file byte for byte and no work file.
TEST_F(SecurityRewrite, FailedWriteLeavesTheOldFile)
{
    const auto path = dir.write("TOVA1021v123.ini", setupText);
    ASSERT_TRUE(read(path, SetupForm::Plain));

    std::string error;
    bool written = false;
    {
        const FileSizeLimit fullDisk(16);
        written = saveChanges({path, SetupForm::Plain}, &error);
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.read("TOVA1021v123.ini"), setupText);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(SecurityRewrite, NoSetupFileInUse)
{
    EXPECT_FALSE(findSetupFileInUse(session, dir.path()));
    EXPECT_FALSE(rewriteSecurityLines({dir / "missing.ini", SetupForm::Plain}, session, {0}));
}

}  // namespace
}  // namespace kvx::test
