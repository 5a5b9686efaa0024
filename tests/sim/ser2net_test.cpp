// Controllers behind a real device server: Debian's ser2net serving the
// simulated controllers' pseudo-terminal (SOH framing: a pseudo-terminal
// carries no parity) on a loopback port, reached through raw TCP and through
// RFC 2217, by the link and by kvxtool. A server that goes away in the middle
// of a request, and a port nobody listens on. Skipped, with the reason, where
// ser2net is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "link/commands.h"
#include "link/device_factory.h"
#include "link/identify.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "sim/demo_bus.h"
#include "support/child_process.h"
#include "support/loopback.h"
#include "support/pty_rig.h"
#include "support/scripted_host.h"
#include "support/ser2net.h"
#include "support/temp_dir.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {
namespace {

using namespace std::chrono_literals;
using Mode = Ser2net::Mode;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class Ser2netTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        if (Ser2net::program().empty())
            GTEST_SKIP() << Ser2net::missingText;
        sim::populateDemoBus(bus);
        bus.recording = false;
        ASSERT_TRUE(rig.open()) << rig.server().errorText();
        rig.start();
        server2net = std::make_unique<Ser2net>(rig.server().path(), GetParam(), folder.path());
        std::string why;
        ASSERT_TRUE(server2net->start(why)) << why;
        settings.ports[0].devicePath = server2net->address();
        settings.replyTimeoutMs = 100;
    }
    void TearDown() override
    {
        port.closePort('1');
        if (server2net)
            server2net->stop();
        rig.stop();
    }

    ToolRun kvxtool(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--port", server2net->address(), "--timeout", "100", "--dir", KVX_DEMO_DIR});
        std::ostringstream out, err;
        const int status = runKvxtool(args, out, err);
        return {status, out.str(), err.str()};
    }

    TempDir folder;
    sim::SimBus bus;
    PtyRig rig{bus};
    std::unique_ptr<Ser2net> server2net;
    SerialSettings settings;
    SessionIdentity session;
    ScriptedHost host;
    SerialPort port{settings, hostDeviceFactory()};
    Link link{port, settings, session, host};
};

TEST_P(Ser2netTest, KvxtoolIdentifiesListsParamsReadsATablePingsAndUploads)
{
    const auto identity = kvxtool({"identify", "B"});
    EXPECT_EQ(identity.status, 0) << identity.err;
    EXPECT_EQ(identity.out, "Id: B  Type: SEK-B\nVersion: ES2044 v2.05    \nDate: 30 Jun 2021\n"
                            "Desc: Pump pressure and flow          \n");

    const auto params = kvxtool({"params", "B"});
    EXPECT_EQ(params.status, 0) << params.err;
    EXPECT_NE(params.out.find("  Pressure Setpoint                            125.0    bar\n"), std::string::npos)
        << params.out;

    const auto table = kvxtool({"table", "A"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 400);
    EXPECT_NE(table.out.find("  150     12.000       120.00\n"), std::string::npos);

    const auto ping = kvxtool({"ping", "B", "-c", "2", "-i", "0"});
    EXPECT_EQ(ping.status, 0) << ping.err;
    EXPECT_NE(ping.out.find("2 sent, 2 answered, 0% lost\n"), std::string::npos) << ping.out;

    std::string program;
    for (int i = 0; i < 10; ++i)
        program += "S2" + std::string(44, static_cast<char>('0' + i)) + "\n";
    const auto file = folder.write("ES4210.ram", program);
    const auto upload = kvxtool({"upload", file.string()});
    EXPECT_EQ(upload.status, 0) << upload.err;
    EXPECT_EQ(upload.out.substr(upload.out.size() - 5), "100%\n");
    rig.stop();
    EXPECT_EQ(bus.flashReceiver()->program(), program);
}

// 0xFF in a request and in an answer: RFC 2217 doubles it both ways, raw TCP
// carries it as it is; either way the controller's memory holds what was written.
TEST_P(Ser2netTest, BytesFFReachTheControllerAndComeBack)
{
    ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();
    const Bytes written{0xFF, 0x01, 0xFF};
    ASSERT_EQ(writeBlock(link, 'A', 0x8100, written), LinkError::None);
    Bytes back(3);
    ASSERT_EQ(readBlock16(link, 'A', 0x8100, back), LinkError::None);
    EXPECT_EQ(back, written);
    const StationHealth& a = *link.health().station('A');
    EXPECT_EQ(a.requests, 2u);
    EXPECT_EQ(a.answers, 2u);
    EXPECT_EQ(a.retries, 0u);
}

// RFC 2217 sets the server's line: at 9600 baud the 19200 station goes quiet
// and the 9600 one answers. Raw TCP sends no settings: the line stays at the
// server's own 19200 whatever the program asks.
TEST_P(Ser2netTest, TheBaudRateReachesTheLineOnlyThroughRfc2217)
{
    ASSERT_TRUE(port.openPort(9600, '1')) << port.lastError();
    DeviceIdentity record;
    if (GetParam() == Mode::Rfc2217) {
        EXPECT_EQ(identifyController(link, 'E', record), LinkError::None);
        EXPECT_EQ(identifyController(link, 'A', record), LinkError::Timeout);
    } else {
        EXPECT_EQ(identifyController(link, 'A', record), LinkError::None);
        EXPECT_EQ(identifyController(link, 'E', record), LinkError::Timeout);
    }
}

TEST_P(Ser2netTest, AServerThatGoesAwayMidRequestIsALinkErrorAndTheNextRequestConnectsAgain)
{
    ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();
    DeviceIdentity record;
    ASSERT_EQ(identifyController(link, 'A', record), LinkError::None);

    // Q never answers: ser2net is stopped while the link waits for it.
    std::thread goAway([this] {
        std::this_thread::sleep_for(50ms);
        server2net->stop();
    });
    Bytes data(4);
    const LinkError error = readBlock16(link, 'Q', 0x8100, data);
    goAway.join();
    EXPECT_EQ(error, LinkError::Disconnected);
    EXPECT_EQ(linkErrorMessage('Q', error), "KVX Q: SERIAL PORT DISCONNECTED");
    EXPECT_TRUE(port.deviceVanished());
    EXPECT_NE(port.lastError().find("The device server 127.0.0.1:"), std::string::npos) << port.lastError();
    // While it is away, requests are refused at once in the same words.
    EXPECT_EQ(readBlock16(link, 'A', 0x8100, data), LinkError::Disconnected);

    Ser2net again(rig.server().path(), GetParam(), folder.path(), server2net->port());
    std::string why;
    ASSERT_TRUE(again.start(why)) << why;
    std::this_thread::sleep_for(20ms);  // past the hold-off of the last failed reconnect
    EXPECT_EQ(identifyController(link, 'A', record), LinkError::None);
    EXPECT_TRUE(port.isOpen());
    again.stop();
}

INSTANTIATE_TEST_SUITE_P(Ser2net, Ser2netTest, ::testing::Values(Mode::RawTcp, Mode::Rfc2217),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::Rfc2217 ? "Rfc2217" : "RawTcp";
                         });

TEST(NetworkPortToolTest, APortNobodyListensOnSaysSoAndExits3)
{
    const std::string address = "tcp://127.0.0.1:" + std::to_string(freeLoopbackPort());
    std::ostringstream out, err;
    EXPECT_EQ(runKvxtool({"--port", address, "identify", "A"}, out, err), 3);
    EXPECT_EQ(err.str(), "CANNOT INITIALIZE SERIAL PORT\nThe device server " + address.substr(6) +
                             " refused the connection: nothing listens on that port.\n");
}

TEST(NetworkPortToolTest, KvxsimListensOnRawTcpBesideItsPseudoTerminal)
{
    ChildProcess kvxsim({KVXSIM_PATH, "--listen", "tcp://127.0.0.1:0"});
    ASSERT_TRUE(kvxsim.started());
    const auto pty = kvxsim.readLine();
    const auto address = kvxsim.readLine();
    ASSERT_TRUE(pty && address);
    EXPECT_TRUE(pty->starts_with("/dev/pts/")) << *pty;
    ASSERT_TRUE(address->starts_with("tcp://127.0.0.1:")) << *address;

    std::ostringstream out, err;
    EXPECT_EQ(runKvxtool({"--port", *address, "--timeout", "100", "identify", "B"}, out, err), 0) << err.str();
    EXPECT_EQ(out.str().substr(0, 18), "Id: B  Type: SEK-B");
    std::ostringstream ptyOut, ptyErr;
    EXPECT_EQ(runKvxtool({"--port", *pty, "--timeout", "100", "identify", "A"}, ptyOut, ptyErr), 0) << ptyErr.str();
    EXPECT_EQ(ptyOut.str().substr(0, 18), "Id: A  Type: TOV-A");
}

}  // namespace
}  // namespace kvx::test
