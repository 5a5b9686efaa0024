// Request layouts of every command in both framings, acknowledgements, and the
// refusal while no port is open.
#include <gtest/gtest.h>

#include "link/commands.h"
#include "support/link_fixture.h"

namespace kvx::test {
namespace {

// Sends commands over a simulated line and compares the bytes the host wrote with the expected
// request layout. A test first calls station(), which adds a controller and opens the line in the
// same mode, then issues commands through the link and reads the wire back with sent(). The
// expected bytes are built by withCheck and, where a 0x01 may follow the start byte, by sohFrame
// on top of it. The wire keeps accumulating, so a test that checks a second request clears it in
// between.
class CommandsTest : public LinkFixture {
protected:
    sim::SimController& station(ProtocolMode mode, sim::Generation generation = sim::Generation::Newer)
    {
        auto& controller = bus.add('A', 19200, mode, generation);
        openLine(mode);
        return controller;
    }
    // Covers the whole frame, start byte included: 01 41 34 00 7F 10 gives 1B, the check byte
    // ReadBlock16InSohModeUsesTheShortCommand expects.
    std::uint8_t xorOf(const Bytes& bytes)
    {
        std::uint8_t check = 0;
        for (auto b : bytes)
            check ^= b;
        return check;
    }
    Bytes withCheck(Bytes bytes)
    {
        // The check is worked out before the push, so it covers the bytes ahead of it and not
        // itself.
        bytes.push_back(xorOf(bytes));
        return bytes;
    }
    // An SOH-mode frame as the wire carries it: every 0x01 after the first doubled.
    Bytes sohFrame(Bytes bytes)
    {
        // Needs at least one byte. The first is the start mark and stays single; a later 0x01 is
        // data and is doubled to tell it apart. So 01 41 37 02 81 01 80 75 becomes 01 41 37 02 81
        // 01 01 80 75.
        Bytes frame{bytes.front()};
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            frame.push_back(bytes[i]);
            if (bytes[i] == 0x01)
                frame.push_back(0x01);
        }
        return frame;
    }
};

TEST_F(CommandsTest, ReadBlock16InSohModeUsesTheShortCommand)
{
    auto& controller = station(ProtocolMode::Soh, sim::Generation::Older);
    controller.pokeText(0x7F00, "0123456789abcdef");
    Bytes data(16);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::None);
    // Start, station, '4', address low byte, address high byte, count, check.
    EXPECT_EQ(sent(), (Bytes{0x01, 0x41, 0x34, 0x00, 0x7F, 0x10, 0x1B}));
    EXPECT_EQ(std::string(data.begin(), data.end()), "0123456789abcdef");
}

TEST_F(CommandsTest, ReadBlock16OfTypeNineUsesWideAddressesInSohMode)
{
    station(ProtocolMode::Soh);
    // Type 9 makes the same call send 'R' (0x52) with four address bytes, low first, in place of
    // '4' with two.
    session.typeCode = 9;
    Bytes data(16);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::None);
    EXPECT_EQ(sent(), withCheck({0x01, 0x41, 0x52, 0x00, 0x7F, 0x00, 0x00, 0x10}));
}

TEST_F(CommandsTest, NineBitReadsSendCountThenAddressHighByteFirst)
{
    station(ProtocolMode::NineBit);
    Bytes data16(16);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data16), LinkError::None);
    // There is no start byte here: station, 'R', count, then three address bytes, so 0x7F00 goes
    // out as 00 7F 00.
    EXPECT_EQ(sent(), withCheck({0x41, 0x52, 0x10, 0x00, 0x7F, 0x00}));
    bus.clearWire();
    Bytes data4(4);
    EXPECT_EQ(readBlock(link, 'A', 0x100F0, data4), LinkError::None);
    // The 0x01 in the address is sent once; doubling belongs to SOH framing.
    EXPECT_EQ(sent(), withCheck({0x41, 0x52, 0x04, 0x01, 0x00, 0xF0}));
    // The ninth bit marks the station byte that opens the frame.
    EXPECT_TRUE(sentWithNinthBit().front().second);
}

TEST_F(CommandsTest, WideReadInSohModeSendsFourAddressBytesLowFirst)
{
    auto& controller = station(ProtocolMode::Soh);
    controller.pokeText(0x10070, "ES2044");
    Bytes data(6);
    EXPECT_EQ(readBlock(link, 'A', 0x10070, data), LinkError::None);
    // Address 0x10070 goes out as 70 00 01 00 with its 01 doubled. The check 0x65 is taken over
    // the undoubled bytes; counting the extra 01 would give 0x64.
    EXPECT_EQ(sent(), (Bytes{0x01, 0x41, 0x52, 0x70, 0x00, 0x01, 0x01, 0x00, 0x06, 0x65}));
    EXPECT_EQ(std::string(data.begin(), data.end()), "ES2044");
}

TEST_F(CommandsTest, WritesInEveryLayoutNeedTheAcknowledgement)
{
    struct Case {
        const char* name;
        ProtocolMode mode;
        std::uint8_t typeCode;
        std::uint32_t address;
        Bytes expected;
    };
    // Expected bytes stand without check or doubling. Nine-bit puts the count before the address,
    // high byte first; both SOH forms put it after the address, low byte first.
    const std::vector<Case> cases = {
        {"nine-bit", ProtocolMode::NineBit, 10, 0x10F000, {0x41, 'W', 0x01, 0x10, 0xF0, 0x00, 0x80}},
        {"SOH short", ProtocolMode::Soh, 2, 0x8102, {0x01, 0x41, '7', 0x02, 0x81, 0x01, 0x80}},
        {"SOH type 9", ProtocolMode::Soh, 9, 0x10F000, {0x01, 0x41, 'W', 0x00, 0xF0, 0x10, 0x00, 0x01, 0x80}},
    };
    for (const auto& c : cases) {
        // A fresh bus, port and session for each case keeps the mode, type code and faults of one
        // case out of the next.
        sim::SimBus caseBus;
        auto& controller = caseBus.add('A', 19200, c.mode, sim::Generation::Newer);
        SerialSettings caseSettings;
        caseSettings.protocolMode = c.mode;
        caseSettings.ports[0].devicePath = "sim";
        SessionIdentity caseSession;
        caseSession.typeCode = c.typeCode;
        SerialPort casePort(caseSettings, sim::simOrHostFactory(caseBus));
        Link caseLink(casePort, caseSettings, caseSession, host);
        ASSERT_TRUE(casePort.openPort(19200, '1'));
        caseBus.clearWire();
        const Bytes value{0x80};
        EXPECT_EQ(writeBlock(caseLink, 'A', c.address, value), LinkError::None) << c.name;
        // The check is added before the doubling, so a check byte of 0x01 would be doubled as
        // well.
        const Bytes frame = withCheck(c.expected);
        EXPECT_EQ(caseBus.hostBytes(), c.mode == ProtocolMode::Soh ? sohFrame(frame) : frame) << c.name;
        // The mask follows the address width of the layout, 16 bits for the short form and 24
        // otherwise; the addresses used here fit and pass unchanged.
        EXPECT_EQ(controller.peek(c.address & (c.typeCode == 2 ? 0xFFFF : 0xFFFFFF), 1), value) << c.name;

        // Set after the memory check, so the refused second write cannot disturb it.
        controller.faults.nak = true;
        EXPECT_EQ(writeBlock(caseLink, 'A', c.address, value), LinkError::AckNotReceived) << c.name;
    }
}

TEST_F(CommandsTest, StoreSelectionAndCodesInBothFramings)
{
    auto& soh = station(ProtocolMode::Soh);
    EXPECT_EQ(storeSelection(link, 'A', 255), LinkError::None);
    EXPECT_EQ(sent(), withCheck({0x01, 0x41, '2', 0xFF}));
    bus.clearWire();
    EXPECT_EQ(sendCode(link, 'A', '6'), LinkError::None);
    EXPECT_EQ(sent(), withCheck({0x01, 0x41, '1', '6'}));
    EXPECT_EQ(soh.storesReceived, Bytes{255});
    EXPECT_EQ(soh.codesReceived, std::vector<char>{'6'});

    // Both ends have to change framing: the controller here, the host by closing the port and
    // opening it again.
    soh.setMode(ProtocolMode::NineBit);
    port.closePort('1');
    openLine(ProtocolMode::NineBit);
    EXPECT_EQ(storeSelection(link, 'A', 255), LinkError::None);
    // Store changes its command letter from '2' to 'S' in nine-bit framing, while sendCode keeps
    // '1' in both.
    EXPECT_EQ(sent(), withCheck({0x41, 'S', 0xFF}));
    bus.clearWire();
    EXPECT_EQ(sendCode(link, 'A', '0'), LinkError::None);
    EXPECT_EQ(sent(), withCheck({0x41, '1', '0'}));
}

TEST_F(CommandsTest, EveryCommandIsRefusedWhileThePortIsClosed)
{
    // With a station present, the refusal can come only from the closed port and not from a
    // missing reply.
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Newer);
    // Marker values: a refused command must leave the request buffer as it found it.
    link.request.bytes[0] = 0xEE;
    link.request.length = 9;
    Bytes data(4);
    const Bytes value{1};
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::PortNotOpen);
    EXPECT_EQ(readBlock(link, 'A', 0x100F0, data), LinkError::PortNotOpen);
    EXPECT_EQ(writeBlock(link, 'A', 0x8100, value), LinkError::PortNotOpen);
    EXPECT_EQ(sendCode(link, 'A', '0'), LinkError::PortNotOpen);
    EXPECT_EQ(storeSelection(link, 'A', 255), LinkError::PortNotOpen);
    EXPECT_EQ(link.request.bytes[0], 0xEE);
    EXPECT_EQ(link.request.length, 9);
    EXPECT_TRUE(bus.wire().empty());
}

// A pulled adapter is reported as such in both framings (in nine-bit mode the
// address parity is the first step to fail), and the port opens again once
// the adapter is back.
TEST_F(CommandsTest, AnUnpluggedAdapterSaysDisconnectedAndIsReopenedWhenBack)
{
    for (const ProtocolMode mode : {ProtocolMode::Soh, ProtocolMode::NineBit}) {
        station(mode);
        bus.unplugged = true;
        Bytes data(4);
        EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::Disconnected);
        // The first failure leaves the port closed, yet the second call must still say
        // Disconnected and not PortNotOpen.
        EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::Disconnected);
        EXPECT_EQ(port.openPortChar(), '0');
        EXPECT_FALSE(port.lastError().empty());
        EXPECT_EQ(linkErrorMessage('A', LinkError::Disconnected), "KVX A: SERIAL PORT DISCONNECTED");

        bus.unplugged = false;
        // Nothing opens the port explicitly here; the read itself does so once the adapter answers
        // again.
        EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::None);
        EXPECT_EQ(port.openPortChar(), '1');

        port.closePort('1');
        EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::PortNotOpen)
            << "a port closed on purpose stays closed";
        // The next round adds its own station A, so the old one has to go.
        bus.controllers().clear();
    }
}

// The largest count a request carries, 255, answers 256 bytes with the check
// byte: the length must not wrap to nothing.
TEST_F(CommandsTest, AReadOf255BytesCarriesThemAll)
{
    for (const ProtocolMode mode : {ProtocolMode::Soh, ProtocolMode::NineBit}) {
        auto& controller = station(mode);
        Bytes stored(255);
        // Values 1 to 255 are all different and never zero, so a lost, shifted or blank byte
        // shows.
        for (std::size_t i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<std::uint8_t>(i + 1);
        controller.poke(0x1000, stored);
        Bytes data(255, 0xEE);
        // The buffer sets the length, not the 16 in the name: this call fetches all 255 bytes.
        EXPECT_EQ(readBlock16(link, 'A', 0x1000, data), LinkError::None);
        EXPECT_EQ(data, stored);
        EXPECT_EQ(readBlock(link, 'A', 0x1000, data), LinkError::None);
        EXPECT_EQ(data, stored);
        // 256 does not fit the one-byte count, and the call is answered with EmptyRequest.
        Bytes tooMany(256);
        EXPECT_EQ(readBlock(link, 'A', 0x1000, tooMany), LinkError::EmptyRequest);
        port.closePort('1');
        bus.controllers().clear();
    }
}

}  // namespace
}  // namespace kvx::test
