// The termios driver against the simulated controllers on a pseudo-terminal:
// the library server in a thread, and the kvxsim program itself.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "link/commands.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/posix_serial_device.h"
#include "link/serial_port.h"
#include "sim/demo_bus.h"
#include "sim/pty_server.h"
#include "support/child_process.h"
#include "support/fake_sysfs.h"
#include "support/scripted_host.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {
namespace {

// Drives the link layer through the real serial driver, with a pseudo-terminal in place of the
// cable. The fixture opens a PtyServer on a simulated bus, serves it from a second thread and
// enters its path in the settings of port '1'; a request then goes from Link through SerialPort to
// the server, and the reply comes back the same way. The port is built before SetUp fills in the
// settings, and a test may change them later still, so changes must be made before openPort. The
// last test uses the kvxsim program instead of the thread.
class PtyEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::populateDemoBus(bus);
        bus.recording = false;
        ASSERT_TRUE(server.open()) << server.errorText();
        // An atomic cannot be copied, so serve watches the very flag that TearDown sets.
        serving = std::thread([this] { server.serve(stop); });
        settings.ports[0].devicePath = server.path();
        settings.ports[0].direction = DirectionControl::Rts;
        settings.replyTimeoutMs = 100;
    }
    // The thread uses the server, the bus and the flag, so it must be joined before these members
    // are destroyed; destroying a thread that is still joinable would also end the program.
    void TearDown() override
    {
        port.closePort('1');
        stop = true;
        serving.join();
    }

    // The order of the members counts: the server is built from the bus, and the link from the
    // port, settings, session and host declared above it.
    sim::SimBus bus;
    sim::PtyServer server{bus};
    std::atomic<bool> stop{false};
    std::thread serving;
    SerialSettings settings;
    SessionIdentity session;
    ScriptedHost host;
    SerialPort port{settings, posixDeviceFactory()};
    Link link{port, settings, session, host};
};

TEST_F(PtyEndToEndTest, IdentifiesReadsAndWritesOverTheRealDriver)
{
    ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();
    EXPECT_FALSE(port.echoOn());
    DeviceIdentity record;
    ASSERT_EQ(identifyController(link, 'B', record), LinkError::None);
    EXPECT_EQ(identityText(record).substr(0, 18), "Id: B  Type: SEK-B");
    ASSERT_EQ(identifyController(link, 'A', record), LinkError::None);
    EXPECT_EQ(record.esNumber, 1021);

    link.failedAttempts = 0;  // the older station A did not answer the newer generation's probe
    const std::vector<std::uint8_t> value{0x01, 0x01, 0x7E};
    ASSERT_EQ(writeBlock(link, 'A', 0x8100, value), LinkError::None);
    std::vector<std::uint8_t> back(3);
    ASSERT_EQ(readBlock16(link, 'A', 0x8100, back), LinkError::None);
    EXPECT_EQ(back, value);
    // Still zero after the reset above, so the write and the read-back each succeeded at the first
    // attempt.
    EXPECT_EQ(link.failedAttempts, 0u);
}

TEST_F(PtyEndToEndTest, AbsentStationAndWrongBaudTimeOut)
{
    ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();
    DeviceIdentity record;
    EXPECT_EQ(identifyController(link, 'Q', record), LinkError::Timeout);
    // E listens at 9600: the server follows the baud rate the host sets.
    EXPECT_EQ(identifyController(link, 'E', record), LinkError::Timeout);
    // Only the baud rate changes between the two requests to E, which pins the timeout on it.
    ASSERT_TRUE(port.openPort(9600, '1')) << port.lastError();
    EXPECT_EQ(identifyController(link, 'E', record), LinkError::None);
}

TEST_F(PtyEndToEndTest, NineBitModeRefusesToOpenOnALineWithoutParity)
{
    settings.protocolMode = ProtocolMode::NineBit;
    EXPECT_FALSE(port.openPort(19200, '1'));
    EXPECT_NE(port.lastError().find("parity"), std::string::npos) << port.lastError();
    // '0' stands for no open port: the refused open leaves nothing half open.
    EXPECT_EQ(port.openPortChar(), '0');
}

TEST_F(PtyEndToEndTest, KvxtoolSaysOnceHowToLowerASlowAdaptersLatencyTimer)
{
    // Only the last part of the path names the port here: "5" for "/dev/pts/5".
    FakeSysfs sysfs(std::filesystem::path(server.path()).filename().string());
    sysfs.setPortTimer("16\n");
    std::ostringstream out, err;
    const int status =
        runKvxtool({"--port", server.path(), "--timeout", "100", "identify", "B"}, out, err, nullptr, sysfs.root());
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str().substr(0, 18), "Id: B  Type: SEK-B");
    const std::string command = "echo 1 | sudo tee " + (sysfs.root() / "class/tty").string();
    // The first place of the full phrase is also the last place of its opening words, so the
    // advice is given just once. That it is given at all follows from the command looked for
    // below.
    EXPECT_EQ(err.str().find("holds received bytes back for 16 ms"), err.str().rfind("holds received bytes back"))
        << err.str();
    EXPECT_NE(err.str().find(command), std::string::npos) << err.str();
}

TEST(KvxsimProgramTest, KvxtoolIdentifiesAStationThroughKvxsim)
{
    ChildProcess kvxsim({KVXSIM_PATH});
    ASSERT_TRUE(kvxsim.started());
    const auto path = kvxsim.readLine();
    ASSERT_TRUE(path.has_value()) << "kvxsim names its pseudo-terminal first";

    std::ostringstream out, err;
    // One kvxsim serves both runs, so it has to accept a second opening of its terminal after the
    // first run is done.
    const int status = runKvxtool({"--port", *path, "--timeout", "100", "identify", "B"}, out, err);
    std::ostringstream outZ, errZ;
    const int statusZ = runKvxtool({"--port", *path, "--timeout", "60", "identify", "Z"}, outZ, errZ);
    kvxsim.stop();

    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str().substr(0, 18), "Id: B  Type: SEK-B");
    EXPECT_EQ(statusZ, 1);
    EXPECT_EQ(errZ.str(), "KVX Z: TIMEOUT\n");
}

}  // namespace
}  // namespace kvx::test
