// The SZZ and BIR calibration through the plug-in: finding and loading it,
// the eleven arguments it is called with, and the port released around it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "link/controller_types.h"
#include "services/calibration_plugin.h"
#include "sim/sim_bus.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"
#include "tables/companion_calibration.h"

namespace kvx::test {
namespace {

// The build defines this macro as the directory that holds the plug-in used by the tests.
const std::filesystem::path pluginDirectory = KVX_TEST_PLUGIN_DIR;

// What the test sees while the plug-in's dialog runs.
SimShell* running = nullptr;
// Both flags start true, the opposite of what the test expects, so a callback that never runs
// makes the test fail.
bool portOpenDuringCall = true;
bool pollingDuringCall = true;

// The plug-in takes a plain function pointer with no context argument, so the callback reaches the
// fixture's shell through the file-level pointer.
void duringCall()
{
    portOpenDuringCall = running->serialPort.isOpen();
    pollingDuringCall = running->controllerSession.pollingEnabled;
}

TEST(CalibrationPluginTest, TheFileNameOfTheCalibration)
{
    // The number is padded to four digits, 42 becoming 0042, and the version follows the v
    // unpadded.
    EXPECT_EQ(calibrationFileName("SZZ", 'B', 42, 123), "SZZB0042v123.cal");
    EXPECT_EQ(calibrationFileName("BIR", 'C', 4210, 310), "BIRC4210v310.cal");
}

TEST(CalibrationPluginTest, WithoutAPluginTheReasonIsKept)
{
    TempDir empty;
    CalibrationPlugin plugin;
    EXPECT_FALSE(plugin.load({empty.path()}));
    EXPECT_FALSE(plugin.loaded());
    EXPECT_EQ(plugin.why(), "no libszzcalibrate.so in " + empty.path().string());

    // Now the name is found, so the second load gets past the search and fails at loading; the
    // kept reason must change with it.
    const auto junk = empty.write("libszzcalibrate.so", "not a library");
    EXPECT_FALSE(plugin.load({empty.path()}));
    EXPECT_NE(plugin.why().find("cannot be loaded"), std::string::npos) << plugin.why();

    const auto dirs = calibrationPluginDirectories("/opt/kvxh/bin");
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], "/opt/kvxh/bin");
}

class CompanionCalibrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.bus.add('C', 19200, ProtocolMode::Soh, sim::Generation::Newer);
        ASSERT_TRUE(shell.openSimLine());
        shell.controllerSession.identity = {'C', 'B', typeCodeSzz, 42, 123, true};
        shell.hostSettings.workingDirectory = dir.path();
        // The first directory is empty, so this also shows that the search goes on to the next
        // one.
        ASSERT_TRUE(plugin.load({dir.path(), pluginDirectory})) << plugin.why();
        // RTLD_NOLOAD returns the library that load has just brought in, so the symbols below
        // belong to the same instance the plug-in object calls. It must therefore come after load,
        // and it adds a reference that TearDown gives back.
        handle = dlopen((pluginDirectory / calibrationPluginName).c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        observe = reinterpret_cast<void (*)(void (*)())>(dlsym(handle, "TestCalibrationObserve"));
        lastCall = reinterpret_cast<const char* (*)()>(dlsym(handle, "TestCalibrationLastCall"));
        ASSERT_TRUE(observe && lastCall);
        running = &shell;
        observe(duringCall);
        // The calibration changes the process's current directory, so the old one is kept for
        // TearDown.
        workingDirectory = std::filesystem::current_path();
    }
    void TearDown() override
    {
        // The callback is taken out before running is cleared and before dlclose, since observe
        // itself is code inside the library.
        observe(nullptr);
        running = nullptr;
        // Leaves the temporary directory before the dir member removes it.
        std::filesystem::current_path(workingDirectory);
        if (handle)
            dlclose(handle);
        shell.scriptedHost.verifyAllShown();
    }

    SimShell shell;
    TempDir dir;
    CalibrationPlugin plugin;
    void* handle = nullptr;
    void (*observe)(void (*)()) = nullptr;
    const char* (*lastCall)() = nullptr;
    std::filesystem::path workingDirectory;
};

TEST_F(CompanionCalibrationTest, ThePortIsReleasedForThePluginAndOpenedAgain)
{
    shell.scriptedHost.expect(std::string(companionCalibrateQuestion), std::string(companionCalibrateCaption),
                              Answer::Yes);
    ASSERT_TRUE(runCompanionCalibration(shell, plugin, 100, 220));
    const std::string timeout = std::to_string(shell.hostSettings.serial.replyTimeoutMs);
    // The window position 100, 220 arrives as 130,250, each coordinate moved by 30. open=0 is the
    // plug-in's own report that the port was closed when it was called.
    EXPECT_EQ(std::string(lastCall()), "device 1=sim; 130,250 es=42 file=SZZB0042v123.cal station=C platform=2 "
                                       "baud=19200 mode=0 port=1 open=0 timeout=" + timeout);
    EXPECT_FALSE(portOpenDuringCall);
    EXPECT_FALSE(pollingDuringCall);
    EXPECT_TRUE(shell.serialPort.isOpen());
    EXPECT_TRUE(shell.controllerSession.pollingEnabled);
    // current_path gives a resolved path, while the temporary folder may be reached through a
    // symbolic link, so the expected path is resolved too.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
}

TEST_F(CompanionCalibrationTest, NoMeansNoCall)
{
    shell.scriptedHost.expect(std::string(companionCalibrateQuestion), std::string(companionCalibrateCaption),
                              Answer::No);
    EXPECT_FALSE(runCompanionCalibration(shell, plugin, 0, 0));
    // The plug-in was never entered.
    EXPECT_EQ(std::string(lastCall()), "");
    EXPECT_TRUE(shell.serialPort.isOpen());
}

}  // namespace
}  // namespace kvx::test
