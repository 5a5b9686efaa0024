/*
 * Runs the motion data log against the simulated demo bus and checks the CSV file it leaves in a
 * temporary folder. The fixture opens the line, reads a setup file and adjusts its labels; a test
 * then starts the log, moves a hand-driven clock and ticks, either through the window list or
 * directly. Each good tick adds a line, and close reports how many were written. The other tests
 * stop a log partway by a second start call, a file that cannot be created, a full disk or a
 * silent station, and check what stays in the file.
 */
#include "monitor/data_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "support/file_size_limit.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx {
namespace {

// The shell, the temporary folder and the clock value belong to the fixture, so each test starts
// with no log file and the same time.
class DataLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(shell.bus);
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        // The short timeout keeps the test with the silent station quick.
        shell.hostSettings.serial.replyTimeoutMs = 5;
        // The log is written to the working directory, which is where lines() looks for it.
        shell.hostSettings.workingDirectory = dir.path();
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
        // The shift binds tighter than the bitwise or, so the argument is 0x0200 | 0x42 = 0x0242.
        ASSERT_TRUE(readSetupFile(shell.controllerSession, 2 << 8 | 'B',
                                  std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini", SetupForm::Plain,
                                  shell.scriptedHost));
        shell.controllerSession.identity = {'B', 'B', 2, 2044, 205, true};
        // A reference, so the label changes go into the session itself, and the copy placed in
        // group 2 carries them too. If the log went on past the empty group 1, the header would
        // repeat these names.
        MonitorGroup& g = (*shell.controllerSession.motionGroups)[0];
        g.items[1].label = " Flow;Rate: l/min";  // trimmed, ';' as ',', cut at ':'
        g.items[2].label = "Hours";              // no ':' : not logged
        // A group after an empty one is not logged.
        (*shell.controllerSession.motionGroups)[2] = g;
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // The line feeds are dropped, and the one that ends the file adds no empty entry, so the size
    // is the header plus the samples.
    std::vector<std::string> lines() const
    {
        std::istringstream in(dir.read("BMotion.CSV"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    test::SimShell shell;
    test::TempDir dir;
    std::int64_t now = 5000;
    // The clock reads the member at each call, so a test moves time on by adding milliseconds to
    // it.
    DataLog::Clock clock = [this] { return now; };
};

TEST_F(DataLogTest, WritesHeaderAndOneLinePerTickUntilTheTimeIsUp)
{
    DataLog log(shell, false, clock);
    // The argument is the running time in seconds. At 250 and 1150 ms a line is written; at 2150
    // ms the two seconds are over, and that tick ends the log without a third line.
    ASSERT_TRUE(log.startStop(2));
    EXPECT_EQ(shell.windows.at(Slot::DataLog), &log);
    now += 250;
    shell.windows.tick(true, {});
    now += 900;  // past the first second
    shell.windows.tick(true, {});
    EXPECT_EQ(log.seconds(), 1);
    now += 1000;
    shell.windows.tick(true, {});  // seconds reach 0: the log ends
    EXPECT_TRUE(log.finished());
    EXPECT_FALSE(shell.windows.isOpen(Slot::DataLog));
    EXPECT_EQ(log.samples(), 2);

    const auto text = lines();
    ASSERT_EQ(text.size(), 3u);
    // The ';' in the second label comes out as a comma, so that one item reads as Flow,Rate here
    // while it has a single value in each sample line.
    EXPECT_EQ(text[0], "SEC,Pressure,Flow,Rate,Valve,Enable,Ready,");
    EXPECT_EQ(text[1].rfind("0.250,", 0), 0u) << text[1];
    EXPECT_EQ(text[2].rfind("1.150,", 0), 0u) << text[2];
    // Six columns: four numbers and two logical states.
    EXPECT_EQ(std::count(text[1].begin(), text[1].end(), ','), 6);
    // Each logical state is one digit and a comma, so the last four characters hold both. Either
    // state is accepted.
    const std::string tail = text[1].substr(text[1].size() - 4);
    EXPECT_TRUE(tail == "1,0," || tail == "1,1," || tail == "0,0," || tail == "0,1,") << text[1];

    shell.scriptedHost.expect("2 samples written to " + (dir.path() / "BMotion.CSV").string(), "Motion Data Log");
    log.close();
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

TEST_F(DataLogTest, SecondsZeroEndsAtOnceWithoutALine)
{
    DataLog log(shell, false, clock);
    ASSERT_TRUE(log.startStop(0));
    log.tick();
    EXPECT_TRUE(log.finished());
    EXPECT_EQ(lines().size(), 1u);
    log.close();  // no samples: no message
    EXPECT_TRUE(shell.scriptedHost.shown.empty());
}

TEST_F(DataLogTest, RestartAppendsWithoutANewHeader)
{
    DataLog log(shell, false, clock);
    ASSERT_TRUE(log.startStop(10));
    log.tick();
    // The same call stops a running log and starts a stopped one, so the second call here is the
    // stop.
    ASSERT_TRUE(log.startStop(10));  // stop
    EXPECT_FALSE(log.running());
    EXPECT_FALSE(shell.windows.isOpen(Slot::DataLog));
    ASSERT_TRUE(log.startStop(3));   // restart: same file, same count of seconds
    log.tick();
    const auto text = lines();
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0].rfind("SEC,", 0), 0u);
    EXPECT_NE(text[2].rfind("SEC,", 0), 0u);
    // The 3 passed at the restart is not taken: the log goes on with the 10 seconds of its first
    // start.
    EXPECT_EQ(log.seconds(), 10);
    shell.scriptedHost.expect("2 samples written to " + (dir.path() / "BMotion.CSV").string(), "Motion Data Log");
    log.close();
}

TEST_F(DataLogTest, UncreatableFileIsReportedAndNothingStarts)
{
    const auto path = dir.path() / "BMotion.CSV";
    for (const bool pipe : {false, true}) {  // a folder in the way; a pipe, which was waited on for ever
        if (pipe)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(path);
        DataLog log(shell, false, clock);
        shell.scriptedHost.expect("The log file " + path.string() + " could not be created: not a regular file (a "
                                  "device, a pipe or a folder); nothing was written.", "Motion Data Log");
        EXPECT_FALSE(log.startStop(10));
        EXPECT_FALSE(log.running());
        EXPECT_FALSE(shell.windows.isOpen(Slot::DataLog));
        // The folder has to go before the second round can create the pipe under the same name.
        std::filesystem::remove(path);
    }
}

// A full disk: the line that did not fit is cut off, the log stops and says
// why, and only the lines in the file are counted; a restart goes on after them.
TEST_F(DataLogTest, AWriteThatFailsStopsTheLogAndCountsOnlyTheLinesInTheFile)
{
    const auto path = dir.path() / "BMotion.CSV";
    DataLog log(shell, false, clock);
    ASSERT_TRUE(log.startStop(10));
    log.tick();
    const std::string before = dir.read("BMotion.CSV");
    {
        // The limit lies five bytes past the current end, so the next line is begun but cannot be
        // completed. The file must then equal its earlier content, with the partial line removed.
        const test::FileSizeLimit full(before.size() + 5);  // room for a few bytes of the next line only
        shell.scriptedHost.expect("The log file " + path.string() + " could not be written: File too large. The "
                                  "log stopped.", "Motion Data Log");
        log.tick();
    }
    EXPECT_FALSE(log.running());
    EXPECT_FALSE(shell.windows.isOpen(Slot::DataLog));
    EXPECT_EQ(log.samples(), 1);
    EXPECT_EQ(dir.read("BMotion.CSV"), before);

    // The limit ended with its block, so the restart can write again. Three lines are the header
    // and one sample from each run.
    ASSERT_TRUE(log.startStop(10));
    log.tick();
    EXPECT_EQ(lines().size(), 3u);
    shell.scriptedHost.expect("2 samples written to " + path.string(), "Motion Data Log");
    log.close();
}

TEST_F(DataLogTest, ADiskFullFromTheStartStartsNothing)
{
    const auto path = dir.path() / "BMotion.CSV";
    DataLog log(shell, false, clock);
    {
        // With no room at all even the header fails, so the start itself returns false, and the
        // later tick must leave the file empty.
        const test::FileSizeLimit full(0);
        shell.scriptedHost.expect("The log file " + path.string() + " could not be written: File too large. The "
                                  "log stopped.", "Motion Data Log");
        EXPECT_FALSE(log.startStop(10));
    }
    EXPECT_FALSE(log.running());
    log.tick();
    log.close();  // nothing written: a beep, no count
    EXPECT_EQ(dir.read("BMotion.CSV"), "");
}

TEST_F(DataLogTest, LinkFailureStopsAndTheSamplesAreStillReported)
{
    DataLog log(shell, false, clock);
    ASSERT_TRUE(log.startStop(10));
    log.tick();
    // No controller answers to this station, so the next tick times out after one good sample.
    shell.controllerSession.identity.stationId = 'X';
    shell.scriptedHost.expect("KVX X: TIMEOUT", "KVX COMMUNICATIONS");
    log.tick();
    EXPECT_FALSE(log.running());
    EXPECT_EQ(lines().size(), 2u);  // the incomplete line is not written
    // Stopping on a link failure keeps the count, so close still reports the sample written before
    // it.
    shell.scriptedHost.expect("1 samples written to " + (dir.path() / "BMotion.CSV").string(), "Motion Data Log");
    log.close();
}

}  // namespace
}  // namespace kvx
