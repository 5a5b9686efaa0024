// Where the programs find their manual and sample projects: under share/kvxh
// beside an installed bin/, in the source tree when run from the build tree
// (the manual the build laid out with its pictures first), and nowhere else.
#include "services/program_files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kvx::test {
namespace {

namespace fs = std::filesystem;

// Lays out a small installed tree, source tree and build tree in a temporary folder and checks
// which data folder or manual is found for a program started from each place. SetUp makes the
// folders anew for each test and find always passes the same layout, so a test varies just the
// program's folder or what is on disk.
class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"usr/bin", "usr/share/kvxh/docs", "usr/share/kvxh/demo", "src/docs", "src/demo",
                                   "build/tests", "elsewhere/bin"})
            fs::create_directories(dir / folder);
        dir.write("usr/share/kvxh/docs/manual.html", "<html>");
        dir.write("src/docs/manual.html", "<html>");
    }
    fs::path find(const char* programFolder) const
    {
        return dataDirectory(dir / programFolder, {"../share/kvxh", dir / "build", dir / "src", {}});
    }

    TempDir dir;
};

TEST_F(ProgramFilesTest, InstalledProgramUsesItsShareFolder)
{
    EXPECT_EQ(find("usr/bin"), dir / "usr/share/kvxh");
}

TEST_F(ProgramFilesTest, BuildTreeProgramsUseTheSourceTree)
{
    EXPECT_EQ(find("build"), dir / "src");
    EXPECT_EQ(find("build/tests"), dir / "src");
}

TEST_F(ProgramFilesTest, ProgramAnywhereElseFindsNothing)
{
    EXPECT_EQ(find("elsewhere/bin"), fs::path());
    // With the share folder gone, usr/bin has nothing beside it. It lies outside build, so the
    // source tree must not be offered although it exists.
    fs::remove_all(dir / "usr/share");
    EXPECT_EQ(find("usr/bin"), fs::path()) << "an installed program never falls back on a source tree";
}

TEST_F(ProgramFilesTest, BuildTreeProgramsOpenTheManualTheBuildLaidOut)
{
    const ProgramFileLayout layout{"../share/kvxh", dir / "build", dir / "src", dir / "build/manual/docs/manual.html"};
    // The layout already names the built manual, but the file is missing, so the source manual is
    // the answer until it is written below.
    EXPECT_EQ(manualFile(dir / "build/tests", layout), dir / "src/docs/manual.html") << "not built yet";
    fs::create_directories(dir / "build/manual/docs");
    dir.write("build/manual/docs/manual.html", "<html>");
    EXPECT_EQ(manualFile(dir / "build/tests", layout), dir / "build/manual/docs/manual.html");
    EXPECT_EQ(manualFile(dir / "usr/bin", layout), dir / "usr/share/kvxh/docs/manual.html");
    EXPECT_EQ(manualFile(dir / "elsewhere/bin", layout), fs::path());
}

TEST_F(ProgramFilesTest, StagedInstallInsideTheBuildTreeUsesItsOwnFiles)
{
    fs::create_directories(dir / "build/stage/bin");
    // The stage lies inside build, so the source tree would fit too; the share folder beside bin
    // has to win, even with only demo in it.
    fs::create_directories(dir / "build/stage/share/kvxh/demo");
    EXPECT_EQ(find("build/stage/bin"), dir / "build/stage/share/kvxh");
}

}  // namespace
}  // namespace kvx::test
