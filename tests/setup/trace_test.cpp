/*
 * Checks the trace log: configureTrace sets a folder and an on/off switch, and traceLine then
 * appends one line at a time to the trace file there. These settings outlast a single test, so
 * TearDown puts them back after each one. The tests cover tracing switched off, places that cannot
 * be written, and rotation, where a file found full before a line goes in is first moved to a .1
 * copy.
 */
#include "setup/trace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace kvx {
namespace {

constexpr std::uintmax_t fourMiB = 4u << 20;

class TraceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        configureTrace({}, false);
        setTraceRotationSize(fourMiB);
    }

    test::TempDir dir;
};

TEST_F(TraceTest, OffWritesNothing)
{
    configureTrace(dir.path(), false);
    EXPECT_FALSE(traceEnabled());
    traceLine("status update_window a");
    EXPECT_FALSE(std::filesystem::exists(dir / traceFileName));
}

TEST_F(TraceTest, OnAppendsEachLineToWhatIsThere)
{
    dir.write(traceFileName, "old\n");
    configureTrace(dir.path(), true);
    EXPECT_TRUE(traceEnabled());
    traceLine("status update_window a");
    traceLine("case w xparam.f=1.000000 xparam.w=0.000000");
    EXPECT_EQ(dir.read(traceFileName),
              "old\nstatus update_window a\ncase w xparam.f=1.000000 xparam.w=0.000000\n");
}

// A pipe at the trace file's name would wait for a reader for ever.
TEST_F(TraceTest, APipeInTheFilesPlaceIsNotWaitedOn)
{
    ASSERT_EQ(::mkfifo((dir / traceFileName).c_str(), 0600), 0);
    configureTrace(dir.path(), true);
    traceLine("lost");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / traceFileName));
}

TEST_F(TraceTest, MissingDirectoryDoesNotStopTheCaller)
{
    // The folder is not made on demand: the line is dropped and the call returns as usual.
    configureTrace(dir / "gone", true);
    traceLine("lost");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST_F(TraceTest, FullFileIsRotatedBeforeTheNextLine)
{
    configureTrace(dir.path(), true);
    setTraceRotationSize(10);
    traceLine("first line");   // 11 bytes: full after this
    traceLine("second");       // rotates "first line"
    EXPECT_EQ(dir.read("DEBUG.TXT.1"), "first line\n");
    EXPECT_EQ(dir.read(traceFileName), "second\n");

    traceLine("third");        // 7 + 6 bytes: still below 10 before writing
    traceLine("fourth");       // rotates again, replacing the older copy
    EXPECT_EQ(dir.read("DEBUG.TXT.1"), "second\nthird\n");
    EXPECT_EQ(dir.read(traceFileName), "fourth\n");
}

TEST_F(TraceTest, DefaultRotationSizeIsFourMiB)
{
    configureTrace(dir.path(), true);
    const auto file = dir.write(traceFileName, "");
    // One byte short of 4 MiB, so "a" and its newline still go in and leave 4194305 bytes; the
    // next line finds the file full and rotates it first.
    std::filesystem::resize_file(file, fourMiB - 1);
    traceLine("a");
    EXPECT_FALSE(std::filesystem::exists(dir / "DEBUG.TXT.1"));
    EXPECT_EQ(std::filesystem::file_size(file), fourMiB + 1);

    traceLine("b");
    EXPECT_EQ(std::filesystem::file_size(dir / "DEBUG.TXT.1"), fourMiB + 1);
    EXPECT_EQ(dir.read(traceFileName), "b\n");
}

}  // namespace
}  // namespace kvx
