// The command line, one copy per working directory, and the demo directory.
#include <gtest/gtest.h>

#include "services/configuration.h"
#include "shell/start_up.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

TEST(StartUpTest, CommandLines)
{
    struct Case {
        std::vector<std::string> args;
        std::string directory;
        bool demo;
        bool error;
    };
    const std::vector<Case> cases = {
        {{}, "/cwd", false, false},
        {{"/work/project with a long name/that is well over fifty-nine characters in all"},
         "/work/project with a long name/that is well over fifty-nine characters in all", false, false},
        {{"--demo"}, "/demo", true, false},
        {{"--demo", "/tmp/mine"}, "/tmp/mine", true, false},
        {{"--demo", "--help"}, "/demo", true, false},
        {{"--frobnicate"}, "/cwd", false, true},
        {{"one", "two"}, "one", false, true},
    };
    for (const auto& c : cases) {
        const auto options = parseCommandLine(c.args, "/cwd", "/demo");
        EXPECT_EQ(options.workingDirectory, c.directory);
        EXPECT_EQ(options.demo, c.demo);
        EXPECT_EQ(!options.error.empty(), c.error) << options.error;
    }
    EXPECT_TRUE(parseCommandLine({"--version"}, "/cwd", "/demo").version);
}

TEST(StartUpTest, OneCopyPerWorkingDirectory)
{
    TempDir dir, other;
    InstanceLock first, second, elsewhere;
    EXPECT_EQ(first.acquire(dir.path()), InstanceLock::Result::Acquired);
    EXPECT_EQ(second.acquire(dir.path()), InstanceLock::Result::HeldByAnother);
    EXPECT_EQ(elsewhere.acquire(other.path()), InstanceLock::Result::Acquired);
}

// A link planted in the lock file's place makes no file where it points.
TEST(StartUpTest, TheLockFileIsNotFollowedThroughALink)
{
    TempDir dir, other;
    std::filesystem::create_symlink(other / "made-by-kvxh", dir / ".kvxh.lock");
    InstanceLock lock;
    EXPECT_EQ(lock.acquire(dir.path()), InstanceLock::Result::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(other / "made-by-kvxh"));
}

TEST(StartUpTest, DemoDirectoryGetsTheSamplesAndASimulatedComOne)
{
    TempDir dir;
    const auto demo = dir / "nested" / "demo";
    std::string error;
    ASSERT_TRUE(prepareDemoDirectory(demo, KVX_DEMO_DIR, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(demo / "SEKB2044v205.ini"));
    HostSettings settings;
    settings.workingDirectory = demo;
    SessionIdentity last;
    ASSERT_TRUE(readConfiguration(settings, last));
    EXPECT_EQ(settings.serial.ports[0].devicePath, "sim");
    EXPECT_EQ(last.stationId, 'B');
    EXPECT_EQ(last.esNumber, 2044);
}

TEST(StartUpTest, DemoPreparationNeverReplacesTheUsersFiles)
{
    TempDir dir;
    dir.write("SEKB2044v205.ini", "# mine\n");
    dir.write("PELORIN.INI", "J;0001;A;TOV;A;100\n");
    std::string error;
    ASSERT_TRUE(prepareDemoDirectory(dir.path(), KVX_DEMO_DIR, error)) << error;
    EXPECT_EQ(dir.read("SEKB2044v205.ini"), "# mine\n");
    EXPECT_EQ(dir.read("PELORIN.INI"), "J;0001;A;TOV;A;100\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "TOVA1021v123.ini"));
}

}  // namespace
}  // namespace kvx::test
