// The shared file routines under every reader and writer: replacing a file
// refuses anything that is not a regular file and links planted towards
// another user's file; reading opens only regular files and bounds its size.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "setup/text_file.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

namespace fs = std::filesystem;

// A user id that is not ours, for links and files of "another user".
constexpr uid_t otherUser = 65534;

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFileTest : public ::testing::Test {
protected:
    // Replaces `name` and expects a refusal that names it; nothing is written.
    void expectRefused(const std::string& name, const std::string& reason)
    {
        const auto before = namesIn(dir.path());
        std::string error;
        EXPECT_FALSE(replaceFile(dir / name, "new\n", &error)) << name;
        EXPECT_EQ(error.rfind((dir / name).string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(namesIn(dir.path()), before) << "no file made or removed for " << name;
    }
    TempDir dir;
    TempDir elsewhere;
};

TEST_F(ReplaceFileTest, AnythingButARegularFileIsRefusedAndLeftAlone)
{
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");

    expectRefused("pipe", "not a regular file");
    expectRefused("folder", "not a regular file");
    expectRefused("link-to-pipe", "not a regular file");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-pipe"));
}

// A link of the user's own to a regular file, wherever that file lives, is
// kept as a link, and the file it points to is replaced.
TEST_F(ReplaceFileTest, ALinkToARegularFileOfTheSameOwnerIsFollowed)
{
    const auto shared = elsewhere.write("PELORIN.INI", "old\n");
    fs::create_symlink(shared, dir / "PELORIN.INI");
    fs::create_symlink(elsewhere / "new.INI", dir / "dangling");

    ASSERT_TRUE(replaceFile(dir / "PELORIN.INI", "new\n"));
    EXPECT_TRUE(fs::is_symlink(dir / "PELORIN.INI"));
    EXPECT_EQ(elsewhere.read("PELORIN.INI"), "new\n");
    ASSERT_TRUE(replaceFile(dir / "dangling", "made\n"));
    EXPECT_EQ(elsewhere.read("new.INI"), "made\n");
    EXPECT_EQ(namesIn(elsewhere.path()), (std::vector<std::string>{"PELORIN.INI", "new.INI"}));
}

// Someone else's link towards our file (or ours towards theirs) is the
// planted-link attack: refused, and neither file changes.
TEST_F(ReplaceFileTest, ALinkWhoseOwnerDiffersFromTheFilesIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user can only be made by root";
    const auto target = elsewhere.write("passwd", "root:x:0:0\n");
    fs::create_symlink(target, dir / "PELORIN.INI");
    ASSERT_EQ(::lchown((dir / "PELORIN.INI").c_str(), otherUser, otherUser), 0);
    expectRefused("PELORIN.INI", "another user");
    EXPECT_EQ(elsewhere.read("passwd"), "root:x:0:0\n");

    // A link to a file not yet there, in a folder that is not the link owner's.
    fs::create_symlink(elsewhere / "cron-job", dir / "DEBUG.TXT");
    ASSERT_EQ(::lchown((dir / "DEBUG.TXT").c_str(), otherUser, otherUser), 0);
    expectRefused("DEBUG.TXT", "another user");
    EXPECT_FALSE(fs::exists(elsewhere / "cron-job"));
}

// The rule holds for every link on the way, a folder's too: a link of another
// user in a shared sticky folder, pointing into root's folder, must not make
// root write there. Root's own links on the way (as /var/run) are trusted.
TEST_F(ReplaceFileTest, ALinkOfAnotherUserInAFolderPartOfThePathIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user can only be made by root";
    elsewhere.write("precious.SEK", "good\n");
    fs::create_directories(dir / "s" / "sub");
    fs::permissions(dir / "s", fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink(elsewhere.path(), dir / "s" / "sub" / "dirlink");
    ASSERT_EQ(::lchown((dir / "s" / "sub" / "dirlink").c_str(), otherUser, otherUser), 0);
    expectRefused("s/sub/dirlink/precious.SEK", "a link to a file of another user (" +
                                                     (dir / "s" / "sub" / "dirlink").string() + ")");
    expectRefused("s/sub/dirlink/new.SEK", "a link to a file not yet there, in a folder of another user");
    EXPECT_EQ(elsewhere.read("precious.SEK"), "good\n");
    EXPECT_FALSE(fs::exists(elsewhere / "new.SEK"));

    // A link of root's towards a folder of that user's.
    fs::create_directory(elsewhere / "theirs");
    ASSERT_EQ(::chown((elsewhere / "theirs").c_str(), otherUser, otherUser), 0);
    fs::create_symlink(elsewhere / "theirs", dir / "rootlink");
    EXPECT_TRUE(replaceFile(dir / "rootlink" / "log.CSV", "new\n"));
    EXPECT_EQ(elsewhere.read("theirs/log.CSV"), "new\n");
}

// Links of one's own on the way are followed like the kernel does (relative,
// absolute, chained, with ".." after them); a name that cannot be reached
// says what is missing instead of blaming another user.
TEST_F(ReplaceFileTest, FolderLinksAreFollowedAndAMissingFolderIsNamed)
{
    fs::create_directory(elsewhere / "a");
    elsewhere.write("a/pump.SEK", "old\n");
    fs::create_symlink(elsewhere / "a", dir / "to-a");
    fs::create_symlink("to-a", dir / "chain");
    ASSERT_TRUE(replaceFile(dir / "chain" / "pump.SEK", "new\n"));
    EXPECT_EQ(elsewhere.read("a/pump.SEK"), "new\n");
    EXPECT_TRUE(fs::is_symlink(dir / "chain"));
    ASSERT_TRUE(replaceFile(dir / "to-a" / ".." / "b.SEK", "b\n"));  // ".." of the folder the link leads to
    EXPECT_EQ(elsewhere.read("b.SEK"), "b\n");

    fs::create_symlink(elsewhere / "gone" / "x.SEK", dir / "dangling");
    dir.write("plain", "x\n");
    expectRefused("dangling", "there is no folder " + (elsewhere / "gone").string());
    expectRefused("no-folder/x.SEK", "No such file or directory");
    expectRefused("plain/x.SEK", "Not a directory");
    EXPECT_FALSE(fs::exists(elsewhere / "gone"));
}

TEST_F(ReplaceFileTest, AFailedWriteSaysWhy)
{
    std::string error;
    EXPECT_FALSE(replaceFile(dir / "missing-folder" / "x.SEK", "new\n", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(ReadTextFileTest, OnlyRegularFilesAreReadAndTheirSizeIsBounded)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    dir.write("big", std::string(2000, 'x'));
    dir.write("small", "J;0001\n");

    struct Case {
        fs::path path;
        ReadFailure expected;
    };
    const std::vector<Case> cases = {
        {dir / "pipe", ReadFailure::NotRegular},     // would wait for a writer for ever
        {"/dev/zero", ReadFailure::NotRegular},      // would never end
        {dir / "folder", ReadFailure::NotRegular},
        {dir / "big", ReadFailure::TooLarge},
        {dir / "missing", ReadFailure::Missing},
        {dir / "small", ReadFailure::None},
    };
    for (const auto& c : cases) {
        std::string content;
        const TextFileRead read = readTextFile(c.path, 1000, content);
        EXPECT_EQ(read.failure, c.expected) << c.path;
        EXPECT_EQ(read.reason.empty(), c.expected == ReadFailure::None) << c.path << ": " << read.reason;
    }
    std::string content;
    ASSERT_TRUE(readTextFile(dir / "small", 1000, content));
    EXPECT_EQ(content, "J;0001\n");
}

}  // namespace
}  // namespace kvx::test
