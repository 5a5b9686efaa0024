// The command line, one copy per working directory, and the demo directory.
#include <gtest/gtest.h>

#include <algorithm>

#include "discovery/connect.h"
#include "link/identify.h"
#include "services/configuration.h"
#include "setup/setup_fields.h"
#include "shell/start_up.h"
#include "sim/demo_bus.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"

namespace kvx::test {
namespace {

// Tests start-up in three parts: reading the command line, locking a working directory, and
// filling a demo directory from the samples. The demo tests call prepareDemoDirectory first and
// readConfiguration second, with workingDirectory set in between, since the configuration is read
// from the files just put there. The station test then opens a simulated line for one station
// after another and compares the names from the file with what the controller itself reports and
// what the connect page shows. Each test builds its own objects and directories.
TEST(StartUpTest, CommandLines)
{
    struct Case {
        std::vector<std::string> args;
        std::string directory;
        bool demo;
        bool error;
    };
    // An error does not leave the directory unset: two paths keep the first, "one", and an unknown
    // option keeps the current directory. After --demo an argument is its directory only if it is
    // not an option, so "--demo --help" still gets "/demo".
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
    // Declared after the directories, so the locks are destroyed before the TempDir objects they
    // refer to.
    InstanceLock first, second, elsewhere;
    EXPECT_EQ(first.acquire(dir.path()), InstanceLock::Result::Acquired);
    // Both locks live in this one process, so the lock has to belong to the object that took it;
    // one held per process would let this second acquire succeed.
    EXPECT_EQ(second.acquire(dir.path()), InstanceLock::Result::HeldByAnother);
    EXPECT_EQ(elsewhere.acquire(other.path()), InstanceLock::Result::Acquired);
}

// A link planted in the lock file's place makes no file where it points.
TEST(StartUpTest, TheLockFileIsNotFollowedThroughALink)
{
    TempDir dir, other;
    // The link's target does not exist, so an open that follows the link and creates files would
    // make it there.
    std::filesystem::create_symlink(other / "made-by-kvxh", dir / ".kvxh.lock");
    InstanceLock lock;
    EXPECT_EQ(lock.acquire(dir.path()), InstanceLock::Result::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(other / "made-by-kvxh"));
}

TEST(StartUpTest, DemoDirectoryGetsTheSamplesAndASimulatedComOne)
{
    TempDir dir;
    // Neither level exists yet, so the preparation has to create the parents too.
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

// The demo's PELORIN.INI names every station of the demo line by the type
// letter and code its controller identifies with, and each type as its
// controller describes itself (so that connecting keeps the name): the
// connect window describes every station and its type.
TEST(StartUpTest, DemoConfigurationNamesEveryStationOfTheLineAndItsType)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(prepareDemoDirectory(dir.path(), KVX_DEMO_DIR, error)) << error;
    SimShell shell;
    sim::populateDemoBus(shell.bus);
    shell.hostSettings.workingDirectory = dir.path();
    shell.hostSettings.serial.replyTimeoutMs = 5;
    SessionIdentity last;
    ASSERT_TRUE(readConfiguration(shell.hostSettings, last));
    const UserNames& names = shell.hostSettings.names;
    // Seven entries here and seven different ids found in the loop below: together they show that
    // no entry is doubled or left over.
    EXPECT_EQ(names.stations.size(), 7u);
    struct Station {
        char id;
        std::uint32_t baud;
        ProtocolMode mode;
    };
    // Baud rate and protocol mode differ between stations, so the line is opened anew for each one
    // before it is asked to identify itself.
    for (const Station& line : {Station{'A', 19200, ProtocolMode::Soh}, Station{'B', 19200, ProtocolMode::Soh},
                                Station{'C', 19200, ProtocolMode::Soh}, Station{'D', 19200, ProtocolMode::NineBit},
                                Station{'E', 9600, ProtocolMode::Soh}, Station{'G', 9600, ProtocolMode::Soh},
                                Station{'H', 9600, ProtocolMode::Soh}}) {
        SCOPED_TRACE(std::string("station ") + line.id);
        ASSERT_TRUE(shell.openSimLine(line.baud, line.mode));
        DeviceIdentity record;
        ASSERT_EQ(identifyController(shell.serialLink, line.id, record), LinkError::None);
        const auto station = std::find_if(names.stations.begin(), names.stations.end(),
                                          [&](const StationEntry& e) { return e.stationId == line.id; });
        ASSERT_NE(station, names.stations.end());
        EXPECT_EQ(station->typeLetter, record.typeLetter);
        EXPECT_EQ(station->typeCode, record.typeCode);
        // A type is found by letter and code together; one of them alone is not taken as a match.
        const auto type = std::find_if(names.typeNames.begin(), names.typeNames.end(), [&](const TypeNameEntry& e) {
            return e.typeLetter == record.typeLetter && e.typeCode == record.typeCode;
        });
        ASSERT_NE(type, names.typeNames.end());
        EXPECT_EQ(type->name, setupread::trimmed(record.description));

        ConnectLogic logic(shell);
        ASSERT_TRUE(logic.selectId(line.id));
        EXPECT_EQ(logic.page().rowText(ConnectLogic::idRow),
                  std::string("   ID: ") + line.id + " - " + station->description);
        EXPECT_EQ(logic.page().rowText(ConnectLogic::typeRow),
                  std::string(" TYPE: ") + record.typeLetter + " - " + type->name);
    }
}

TEST(StartUpTest, DemoPreparationNeverReplacesTheUsersFiles)
{
    TempDir dir;
    // Both names also occur among the samples, but with contents that no sample would have by
    // chance, so an overwrite shows up below.
    dir.write("SEKB2044v205.ini", "# mine\n");
    dir.write("PELORIN.INI", "J;0001;A;TOV;A;100\n");
    std::string error;
    ASSERT_TRUE(prepareDemoDirectory(dir.path(), KVX_DEMO_DIR, error)) << error;
    EXPECT_EQ(dir.read("SEKB2044v205.ini"), "# mine\n");
    EXPECT_EQ(dir.read("PELORIN.INI"), "J;0001;A;TOV;A;100\n");
    // Existing files are passed over one by one: a sample that is missing is still added beside
    // them.
    EXPECT_TRUE(std::filesystem::exists(dir / "TOVA1021v123.ini"));
}

}  // namespace
}  // namespace kvx::test
