/*
 * Exercises the text form of a screen layout, one line per screen with a kind letter and four
 * numbers, and the choice of which entries get opened. The file cases go through files in a
 * temporary folder: entries are written and compared as text, hand-made text is read and compared
 * as entries, and a round trip joins both directions. The apply cases need no file and pass
 * entries with permissions straight to entriesToApply. Unknown kinds are dropped by the writer,
 * kept by the reader and dropped again by the apply step.
 */
#include "shell/layout_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kvx {
namespace {

// GoogleTest builds a new fixture object for every test, so each test works with a dir of its own.
class LayoutFileTest : public ::testing::Test {
protected:
    // Goes around writeLayoutFile, so that malformed lines the writer would not produce can reach
    // the reader too.
    std::vector<LayoutEntry> readText(const std::string& text) { return readLayoutFile(dir.write("a.lay", text)); }

    test::TempDir dir;
};

TEST_F(LayoutFileTest, WritesOneLinePerScreenInTheGivenOrder)
{
    const std::vector<LayoutEntry> statusOnly{{'S', 10, 20, 300, 200}};
    ASSERT_TRUE(writeLayoutFile(dir / "s.lay", statusOnly));
    EXPECT_EQ(dir.read("s.lay"), "S;10;20;300;200\n");

    // The 'X' entry has no line in the expected text: the writer leaves out a kind it does not
    // know and carries on with the next entry. Negative positions are written with their sign.
    const std::vector<LayoutEntry> all{
        {'V', -8, -8, 640, 480}, {'X', 1, 1, 1, 1}, {'2', 5, 6, 7, 8}, {'M', 0, 0, 1, 1}, {'P', 100, 50, 625, 381},
        {'S', 1920, 0, 300, 200},
    };
    ASSERT_TRUE(writeLayoutFile(dir / "all.lay", all));
    EXPECT_EQ(dir.read("all.lay"), "V;-8;-8;640;480\n2;5;6;7;8\nM;0;0;1;1\nP;100;50;625;381\nS;1920;0;300;200\n");

    // Nothing open: the file is replaced by an empty one.
    ASSERT_TRUE(writeLayoutFile(dir / "all.lay", {}));
    EXPECT_EQ(dir.read("all.lay"), "");
}

TEST_F(LayoutFileTest, RoundTripKeepsEveryScreenAndExtremeNumbers)
{
    // The smallest int is spelled as -2147483647 - 1 because 2147483648 does not fit an int, and
    // negating it would give a wider type that braces refuse to narrow.
    const std::vector<LayoutEntry> entries{
        {'P', 2147483647, -2147483647 - 1, 0, 1}, {'2', -1, -2, 3, 4}, {'M', 7, 8, 9, 10}, {'S', 0, 0, 0, 0},
        {'V', 11, 12, 13, 14},
    };
    ASSERT_TRUE(writeLayoutFile(dir / "r.lay", entries));
    EXPECT_EQ(readLayoutFile(dir / "r.lay"), entries);
}

TEST_F(LayoutFileTest, FailuresLeaveEverythingAsItWas)
{
    const std::vector<LayoutEntry> entries{{'S', 1, 2, 3, 4}};
    // The parent folder does not exist. The writer has to report false and must not create the
    // folder on the way.
    EXPECT_FALSE(writeLayoutFile(dir / "missing" / "x.lay", entries));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_TRUE(readLayoutFile(dir / "none.lay").empty());
    EXPECT_TRUE(readLayoutFile(dir.path()).empty());  // a folder, not a file
}

TEST(LayoutName, ANameWithoutExtensionGetsDotLay)
{
    // The extension check ignores case, so .LAY counts as present and the name comes back
    // unchanged instead of becoming press.LAY.lay.
    EXPECT_EQ(withLayoutExtension("/w/press"), "/w/press.lay");
    EXPECT_EQ(withLayoutExtension("/w/press.lay"), "/w/press.lay");
    EXPECT_EQ(withLayoutExtension("/w/press.LAY"), "/w/press.LAY");
    EXPECT_EQ(withLayoutExtension("/w.d/press"), "/w.d/press.lay") << "a dot in a folder name is no extension";
}

TEST_F(LayoutFileTest, ReadsEachLineAsKindAndFourNumbersAndSkipsTheRest)
{
    // entry is compared only when read is true, which is why the rejected lines carry an empty {}.
    struct Case {
        const char* line;
        bool read;
        LayoutEntry entry;
    };
    const Case cases[] = {
        {"P;1;2;3;4", true, {'P', 1, 2, 3, 4}},
        {"S;1;2;3;4 and more", true, {'S', 1, 2, 3, 4}},    // text after the numbers is ignored
        {"M; 1;\t+2;-3;  4", true, {'M', 1, 2, -3, 4}},     // blanks and signs before a number
        {"M;5;6;7;8\r", true, {'M', 5, 6, 7, 8}},           // a line written with CR LF
        {"Q;1;2;3;4", true, {'Q', 1, 2, 3, 4}},             // unknown kinds are left to the apply step
        {"V;2147483647;-2147483648;0;0", true, {'V', 2147483647, -2147483647 - 1, 0, 0}},
        {"V;2147483648;0;0;0", false, {}},
        {"V;0;-2147483649;0;0", false, {}},
        {"V;0;0;0;99999999999999999999999999999999999999", false, {}},
        {"P ;1;2;3;4", false, {}},
        {"P;1;2;3", false, {}},
        {"P;1;2;3;", false, {}},
        {"P;1;2;x;4", false, {}},
        {"P;1;2;-;4", false, {}},
        {"P,1,2,3,4", false, {}},
        {"", false, {}},
        {";", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The added newline makes the "" case an empty line rather than an empty file.
        const auto entries = readText(std::string(c.line) + "\n");
        if (c.read)
            EXPECT_EQ(entries, std::vector<LayoutEntry>{c.entry});
        else
            EXPECT_TRUE(entries.empty());
    }
}

TEST_F(LayoutFileTest, ReadsLongLinesInPiecesOf79Characters)
{
    // The rest of a longer line is read as a line of its own.
    const std::string longLine = std::string(79, 'x') + "S;1;2;3;4";
    // This line has 9 + 200 = 209 characters and is read in pieces of 79, 79 and 51. The first
    // holds the whole entry, the other two are blanks and yield nothing. The M line after it has
    // no line end and must still be read.
    const std::string paddedLine = "P;5;6;7;8" + std::string(200, ' ');
    const auto entries = readText(longLine + "\n" + paddedLine + "\nM;9;9;9;9");
    const std::vector<LayoutEntry> expected{{'S', 1, 2, 3, 4}, {'P', 5, 6, 7, 8}, {'M', 9, 9, 9, 9}};
    EXPECT_EQ(entries, expected);
    // The same lines with CR-only line ends, as some editors save them.
    EXPECT_EQ(readText(longLine + "\r" + paddedLine + "\rM;9;9;9;9"), expected);

    // Binary junk and a NUL inside a line neither crash nor invent entries.
    std::string junk(1000, '\xff');
    junk[10] = '\0';
    junk += "\nV;1;1;1;1\n";
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(readText(junk), (std::vector<LayoutEntry>{{'V', 1, 1, 1, 1}}));
}

TEST(LayoutApply, SkipsScreensTheMenuOrTheLinkDoesNotAllow)
{
    // The last two entries match no kind in any case below: 'X' is unknown, and 'p' shows that
    // kinds are compared with their case.
    const std::vector<LayoutEntry> file{
        {'P', 1, 0, 0, 0}, {'2', 2, 0, 0, 0}, {'M', 3, 0, 0, 0}, {'S', 4, 0, 0, 0},
        {'V', 5, 0, 0, 0}, {'X', 6, 0, 0, 0}, {'p', 7, 0, 0, 0},
    };
    struct Case {
        const char* name;
        LayoutPermissions allowed;
        std::string kinds;
    };
    // The six flags stand for P, 2, M, S, V and the online state, in that order. The last one
    // matters to S and V alone: with it false, they drop out although their own flags are true.
    const Case cases[] = {
        {"everything online", {true, true, true, true, true, true}, "P2MSV"},
        {"offline skips S and V", {true, true, true, true, true, false}, "P2M"},
        {"no setup: Parameter greyed", {false, false, true, true, true, true}, "MSV"},
        {"Parameter2 alone", {false, true, false, false, false, true}, "2"},
        {"Status greyed online", {true, false, true, false, true, true}, "PMV"},
        {"Voltmeter greyed online", {false, false, false, true, false, true}, "S"},
        {"nothing enabled", {false, false, false, false, false, true}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string kinds;
        for (const auto& entry : entriesToApply(file, c.allowed))
            kinds += entry.kind;
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST(LayoutApply, AScreenNamedTwiceOpensOnceAndEndsAtItsLastPlace)
{
    // P is named at 1,1 and again at 3,3, M at 2,2 and again at 4,4. One entry of each remains,
    // with the later numbers, and S is gone because the link is offline.
    const std::vector<LayoutEntry> file{
        {'P', 1, 1, 100, 100}, {'S', 9, 9, 9, 9}, {'M', 2, 2, 200, 200}, {'P', 3, 3, 300, 300}, {'M', 4, 4, 40, 40},
    };
    const LayoutPermissions offline{true, true, true, true, true, false};
    const std::vector<LayoutEntry> expected{{'P', 3, 3, 300, 300}, {'M', 4, 4, 40, 40}};
    EXPECT_EQ(entriesToApply(file, offline), expected);
}

}  // namespace
}  // namespace kvx
