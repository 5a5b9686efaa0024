// Opening the port: port characters, the reply-timeout floor, the echo probe,
// exclusive use, and the words of an open failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "link/commands.h"
#include "link/posix_serial_device.h"
#include "support/link_fixture.h"

namespace kvx::test {
namespace {

// Checks what opening a serial port settles before and around the first request. The fixture's
// tests run on a simulated bus: they prepare the settings and the bus, open the port, and then
// look at the port's state, its last error or the bytes on the wire. Settings and bus flags have
// to be in place before the open that is meant to see them. The last test uses a pseudo-terminal
// and the termios driver instead.
class SerialPortTest : public LinkFixture {};

TEST_F(SerialPortTest, OnlyPortsOneToEightOpen)
{
    settings.ports[0].devicePath = "sim";
    // '0' and '9' lie just outside the range on either side, and 'A' is no digit. After a refusal
    // openPortChar() still gives '0', its value for no open port.
    for (char bad : {'0', '9', 'A'}) {
        EXPECT_FALSE(port.openPort(19200, bad)) << bad;
        EXPECT_EQ(port.openPortChar(), '0');
    }
    EXPECT_TRUE(port.openPort(19200, '1'));
    EXPECT_EQ(port.openPortChar(), '1');
}

TEST_F(SerialPortTest, ReplyTimeoutBelowSixtyBecomesSixty)
{
    settings.replyTimeoutMs = 30;
    openLine();
    // The raised value is written back into the caller's settings, so 30 reads as 60 here after
    // the open.
    EXPECT_EQ(settings.replyTimeoutMs, 60u);
}

TEST_F(SerialPortTest, EchoProbeDecidesWhetherOurOwnBytesAreRemoved)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    controller.pokeText(0x7F00, "ABCD");
    openLine();
    EXPECT_FALSE(port.echoOn());
    // The echo is probed during an open, so the port is closed first and the changed bus is met by
    // a new probe.
    port.closePort('1');

    bus.echo = true;
    openLine();
    EXPECT_TRUE(port.echoOn());
    Bytes data(4);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::None);
    EXPECT_EQ(std::string(data.begin(), data.end()), "ABCD");
    // Without this count, an echo mistaken for an answer and then cured by a retry would pass
    // unnoticed.
    EXPECT_EQ(link.failedAttempts, 0u);
}

TEST_F(SerialPortTest, EchoIsRemovedInNineBitModeToo)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::NineBit, sim::Generation::Newer);
    controller.pokeText(0x100F0, "SEKB");
    bus.echo = true;
    openLine(ProtocolMode::NineBit);
    EXPECT_TRUE(port.echoOn());
    Bytes data(4);
    EXPECT_EQ(readBlock(link, 'A', 0x100F0, data), LinkError::None);
    EXPECT_EQ(std::string(data.begin(), data.end()), "SEKB");
}

TEST_F(SerialPortTest, TheLineServesOneProgramAtATime)
{
    openLine();
    SerialSettings otherSettings;
    otherSettings.ports[0].devicePath = "sim";
    // Separate settings, but the same bus: the two ports compete for one line.
    SerialPort other(otherSettings, sim::simOrHostFactory(bus));
    EXPECT_FALSE(other.openPort(19200, '1'));
    EXPECT_NE(other.lastError().find("in use"), std::string::npos) << other.lastError();
    port.closePort('1');
    EXPECT_TRUE(other.openPort(19200, '1'));
}

TEST_F(SerialPortTest, OpenFailureSaysWhyAndNamesTheDevice)
{
    // Index 2 belongs to port character '3', as index 0 belongs to '1'.
    settings.ports[2].devicePath = "/dev/kvx-no-such-device";
    EXPECT_FALSE(port.openPort(19200, '3'));
    EXPECT_EQ(port.openPortChar(), '0');
    EXPECT_NE(port.lastError().find("/dev/kvx-no-such-device"), std::string::npos) << port.lastError();
}

TEST_F(SerialPortTest, DirectionControlNoneLeavesRtsAlone)
{
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    settings.ports[0].direction = DirectionControl::None;
    openLine();
    Bytes data(2);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::None);
    // A single RtsOn or RtsOff event in the record fails this loop.
    for (const auto& e : bus.wire())
        EXPECT_TRUE(e.kind == sim::WireEvent::Kind::Host || e.kind == sim::WireEvent::Kind::Line);
}

// A real tty that goes away (the far end of a pseudo-terminal closes, as a
// pulled USB adapter does): the termios driver knows it, and the request says
// so rather than "TRANSMIT ERROR" or "SERIAL PORT NOT OPEN".
TEST(SerialPortTtyTest, AVanishedDeviceIsReportedAsDisconnected)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    SerialSettings settings;
    settings.ports[0] = {::ptsname(master), DirectionControl::None};
    SessionIdentity session;
    ScriptedHost host;
    SerialPort port(settings, posixDeviceFactory());
    Link link(port, settings, session, host);
    ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();

    ::close(master);
    Bytes data(4);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::Disconnected);
    EXPECT_NE(port.lastError().find("was disconnected"), std::string::npos) << port.lastError();
    // The second request must still say Disconnected, not fall back to PortNotOpen once the loss
    // has been noticed.
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::Disconnected);
}

}  // namespace
}  // namespace kvx::test
