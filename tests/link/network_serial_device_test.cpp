// Network ports against peers on the loopback interface that play a device
// server, well and badly: the RFC 2217 negotiation and line settings, 0xFF
// escaping both ways, raw TCP, refused and unanswered connections, and the
// serial port's time-out allowance and reconnection over them.
#include "link/network_serial_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "link/network_address.h"
#include "link/rfc2217.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "link/device_factory.h"
#include "support/loopback.h"
#include "support/name_server_sandbox.h"

namespace kvx::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Short names for the telnet bytes, so that the scripts below read like the stream on the wire.
constexpr std::uint8_t IAC = telnet::iac, WILL = telnet::will, WONT = telnet::wont, DO = telnet::doOption,
                       DONT = telnet::dont, SB = telnet::subBegin, SE = telnet::subEnd, COMPORT = telnet::comPortOption;

// What the client says first: WILL COM-PORT, WILL BINARY, DO BINARY, DTR on.
const Bytes clientOpening{IAC, WILL, COMPORT, IAC, WILL, 0, IAC, DO, 0, IAC, SB, COMPORT, 5, 8, IAC, SE};
// The line settings of 9600 baud, 8 data bits, no parity, 1 stop bit.
const Bytes settings9600{IAC, SB, COMPORT, 1, 0, 0, 0x25, 0x80, IAC, SE, IAC, SB, COMPORT, 2, 8, IAC, SE,
                         IAC, SB, COMPORT, 3, 1, IAC, SE,       IAC, SB, COMPORT, 4, 1, IAC, SE};

// Builds one server answer. The server's command number is the client's plus 100, so answer(1,
// ...) carries 101. The value goes in unescaped: a 0xFF in it would read as the start of a telnet
// command, so the values given here must hold none.
Bytes answer(std::uint8_t command, Bytes value)
{
    Bytes bytes{IAC, SB, COMPORT, static_cast<std::uint8_t>(command + 100)};
    for (const std::uint8_t byte : value)
        bytes.push_back(byte);
    bytes.push_back(IAC);
    bytes.push_back(SE);
    return bytes;
}

// Joins the parts in order. Both plain byte lists and results of answer() fit as parts, so one
// send can mix option replies with command answers.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A server that takes the COM port option and answers the opening and every
// setting as asked.
void acceptComPort(PeerConnection& c)
{
    // Takes exactly the 16 bytes of the opening. Any left unread would count towards the next
    // readCount() and shift what the script takes for the settings.
    c.readCount(clientOpening.size());
    c.send(concat({{IAC, DO, COMPORT, IAC, WILL, 0, IAC, DO, 0}, answer(5, {8})}));
}

// Follows acceptComPort() in a script. With another answeredBaud the server confirms a rate that
// was not asked for. Only the low two bytes of the rate are sent, so it must stay below 65536:
// 9600 goes out as 0x25 0x80, 19200 as 0x4B 0x00.
void answerSettings(PeerConnection& c, std::uint32_t answeredBaud = 9600)
{
    // The four settings are 31 bytes together: 10 for the baud rate and 7 for each of the other
    // three.
    c.readCount(settings9600.size());
    c.send(concat({answer(1, {0, 0, static_cast<std::uint8_t>(answeredBaud >> 8), static_cast<std::uint8_t>(answeredBaud)}),
                   answer(2, {8}), answer(3, {1}), answer(4, {1})}));
}

// Ends at count bytes or at the first read that gives no byte, be it a time-out or a lost peer, so
// a short result is how a failure shows. The wait applies to each byte anew, not to the whole.
Bytes readAll(NetworkSerialDevice& device, std::size_t count, std::chrono::milliseconds each = 1000ms)
{
    Bytes bytes;
    std::uint8_t byte = 0;
    while (bytes.size() < count && device.readByte(byte, each) == ReadStatus::Byte)
        bytes.push_back(byte);
    return bytes;
}

bool mentions(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The same line that settings9600 spells out in bytes; the last field is nine-bit mode.
const LineSettings line9600{9600, Parity::None, false};
// The connect time-out, then the wait for an option's answer. Some cases below check against these
// values, so a change here reaches their expected texts and times too.
const NetworkTiming shortWaits{1000ms, 100ms};

TEST(NetworkAddressTest, ReadsBothSchemesAndRefusesMalformedPaths)
{
    const auto raw = parseNetworkAddress("tcp://10.0.0.5:4001");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->protocol, NetworkProtocol::RawTcp);
    EXPECT_EQ(raw->hostAndPort(), "10.0.0.5:4001");
    // The brackets keep the colons of an IPv6 address apart from the one before the port. The
    // parsed host is without them, and hostAndPort() puts them back.
    const auto v6 = parseNetworkAddress("rfc2217://[fe80::1%eth0]:2001");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->protocol, NetworkProtocol::Rfc2217);
    EXPECT_EQ(v6->host, "fe80::1%eth0");
    EXPECT_EQ(v6->hostAndPort(), "[fe80::1%eth0]:2001");
    // One flaw each: no host, no port, a port outside 1 to 65535 or with a letter in it, a
    // character no host name has, brackets around something that is no IPv6 address, and paths
    // without a network scheme.
    for (const char* bad : {"tcp://", "tcp://host", "tcp://host:", "tcp://:4001", "tcp://host:0", "tcp://host:65536",
                            "tcp://host:40x1", "tcp://ho;st:1", "rfc2217://[zz]:1", "/dev/ttyS0", "sim"})
        EXPECT_FALSE(parseNetworkAddress(bad)) << bad;
    EXPECT_TRUE(isNetworkPath("tcp://host"));  // named a network port, though not a usable one
    EXPECT_FALSE(isNetworkPath("/dev/ttyUSB0"));
    // Port 0 was refused above; it passes only when the caller asks for it, as a listener does
    // that lets the system choose a port.
    EXPECT_TRUE(parseNetworkAddress("tcp://127.0.0.1:0", PortZero::Allowed));
}

// The decoder keeps its place across reads: a stream fed byte by byte gives
// what it gives in one piece.
TEST(Rfc2217CodecTest, DecodesTheSameWhereverTheStreamIsCut)
{
    // Five data bytes with everything else strewn between them: an escaped 0xFF, a notification
    // (107), a NOP (241), the answer to the baud rate (101, with 0x4B00 = 19200) and an offer of
    // option 3, which calls for a reply.
    const Bytes stream{0x41, IAC, IAC, 0x42, IAC, SB, COMPORT, 107, 0x30, IAC, SE, IAC, 241, 0x43,
                       IAC,  SB,  COMPORT, 101, 0, 0, 0x4B, 0x00, IAC, SE, IAC, WILL, 3, 0x44};
    Rfc2217Codec whole;
    // Decoding never yields more data than it was given, so a buffer as long as the stream is
    // enough; the returned count then cuts it to size.
    Bytes data(stream.size()), replies;
    data.resize(whole.receive(stream, data, replies));
    EXPECT_EQ(data, (Bytes{0x41, 0xFF, 0x42, 0x43, 0x44}));
    EXPECT_EQ(whole.answer(ComPortCommand::SetBaudRate), 19200u);
    EXPECT_EQ(replies, (Bytes{IAC, DO, 3}));

    Rfc2217Codec pieces;
    Bytes pieceData, pieceReplies;
    // One byte at a time puts a cut at every place there is: between the two halves of an escaped
    // 0xFF, inside the baud rate's value, and before the option number of WILL.
    for (const std::uint8_t byte : stream) {
        std::uint8_t out = 0;
        // The count is 1 only when this byte completed a data byte. For the escaped 0xFF that is
        // at the second IAC, not the first.
        if (pieces.receive(std::span(&byte, 1), std::span(&out, 1), pieceReplies) == 1)
            pieceData.push_back(out);
    }
    EXPECT_EQ(pieceData, data);
    EXPECT_EQ(pieceReplies, replies);
    EXPECT_EQ(pieces.answer(ComPortCommand::SetBaudRate), 19200u);
}

TEST(NetworkSerialDeviceTest, Rfc2217NegotiatesSetsTheLineAndEscapesFFBothWays)
{
    // Filled by the peer's script and compared only after the block, when the device and then the
    // peer have been destroyed. They are declared outside it because the script refers to them.
    Bytes opening, settings, data;
    {
        ScriptedPeer peer([&](PeerConnection& c) {
            opening = c.readCount(clientOpening.size());
            // Beyond what the client asked for, the server offers options 3 and 1, to see one
            // taken and the other turned down.
            c.send(concat({{IAC, WILL, 3, IAC, DO, COMPORT, IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 1}, answer(5, {8})}));
            // Six more bytes than the settings: two replies of three bytes each. They come before
            // the settings, as the check after the block requires.
            settings = c.readCount(settings9600.size() + 6);  // and the answers to WILL SGA and WILL ECHO
            c.send(concat({answer(1, {0, 0, 0x25, 0x80}), answer(2, {8}), answer(3, {1}), answer(4, {1})}));
            // Four bytes for the three that the client writes, because its 0xFF travels doubled.
            data = c.readCount(4);
            // The answer: an escaped 0xFF, a modem state notification and a NOP among the data.
            c.send({0x41, IAC, IAC, 0x42, IAC, SB, COMPORT, 107, 0x30, IAC, SE, IAC, 241, 0x43});
            c.read();
        });
        NetworkSerialDevice device(shortWaits);
        ASSERT_TRUE(device.open(peer.address("rfc2217://"))) << device.errorText();
        ASSERT_TRUE(device.applyLine(line9600)) << device.errorText();
        ASSERT_TRUE(device.write(Bytes{0x01, 0xFF, 0x02}));
        EXPECT_EQ(readAll(device, 4), (Bytes{0x41, 0xFF, 0x42, 0x43}));
    }
    EXPECT_EQ(opening, clientOpening);
    // SGA is taken, ECHO refused; then the settings.
    EXPECT_EQ(settings, concat({{IAC, DO, 3, IAC, DONT, 1}, settings9600}));
    EXPECT_EQ(data, (Bytes{0x01, 0xFF, 0xFF, 0x02}));
}

TEST(NetworkSerialDeviceTest, RawTcpCarriesTheBytesAsTheyAreAndSendsNoSettings)
{
    // The first three bytes the server gets. An option request or a setting sent ahead of the data
    // would show up here in place of the written bytes.
    Bytes seen;
    {
        ScriptedPeer peer([&](PeerConnection& c) {
            seen = c.readCount(3);
            // Bytes that mean something in telnet: IAC SB would open a subnegotiation and vanish
            // from the data. On a raw port all four must come out unchanged.
            c.send({0xFF, 0x00, IAC, SB});
            c.read();
        });
        NetworkSerialDevice device(shortWaits);
        ASSERT_TRUE(device.open(peer.address())) << device.errorText();
        // Succeeds although nothing is sent: a raw connection has no means to pass the settings
        // on.
        ASSERT_TRUE(device.applyLine(line9600));
        ASSERT_TRUE(device.write(Bytes{0x01, 0xFF, 0x02}));
        EXPECT_EQ(readAll(device, 4), (Bytes{0xFF, 0x00, IAC, SB}));
        EXPECT_TRUE(device.facts().roundTrip);
    }
    EXPECT_EQ(seen, (Bytes{0x01, 0xFF, 0x02}));
}

TEST(NetworkSerialDeviceTest, NineBitModeIsRefusedWithTheReason)
{
    ScriptedPeer peer([](PeerConnection& c) { c.read(); });
    NetworkSerialDevice device(shortWaits);
    ASSERT_TRUE(device.open(peer.address())) << device.errorText();
    // The open is given only a path, so nine-bit mode can be turned down no earlier than here, on
    // a connection that is already up.
    EXPECT_FALSE(device.applyLine({19200, Parity::Space, true}));
    EXPECT_TRUE(mentions(device.errorText(), "Nine-bit mode cannot run on a network port")) << device.errorText();
    EXPECT_TRUE(mentions(device.errorText(), "switches the parity")) << device.errorText();
}

// Device servers that misbehave: each case is a server's script and what the
// client must make of it.
struct MisbehavingPeer {
    const char* name;
    // Plays the server's side of the connection, while the test drives the client.
    ScriptedPeer::Script script;
    // Called whether or not the open succeeded, since some cases expect it to fail. An ASSERT
    // inside leaves only this function: the device is still closed and the remaining cases still
    // run.
    std::function<void(NetworkSerialDevice&, bool opened)> check;
};

const MisbehavingPeer misbehavingPeers[] = {
    {"takes the COM port option but never answers a command: tolerated once the short wait has passed",
     [](PeerConnection& c) {
         c.readCount(clientOpening.size());
         c.send({IAC, DO, COMPORT});
         c.read(300ms);
     },
     [](NetworkSerialDevice& device, bool opened) {
         ASSERT_TRUE(opened) << device.errorText();
         const auto start = Clock::now();
         EXPECT_TRUE(device.applyLine(line9600)) << device.errorText();
         // At least the 100 ms of optionAnswer must pass: the client really waited for an answer
         // before going on without one.
         EXPECT_GE(Clock::now() - start, shortWaits.optionAnswer);
     }},
    {"never answers the COM port option (a raw TCP port): the open fails and names raw TCP instead",
     [](PeerConnection& c) { c.read(1500ms, 3000ms); },
     [](NetworkSerialDevice& device, bool opened) {
         EXPECT_FALSE(opened);
         // 1100 ms is both waits of shortWaits together, 1000 + 100.
         EXPECT_TRUE(mentions(device.errorText(), "did not answer the request for serial settings (RFC 2217) within "
                                                  "1100 ms"))
             << device.errorText();
         EXPECT_TRUE(mentions(device.errorText(), "name it tcp://127.0.0.1:")) << device.errorText();
     }},
    {"refuses the COM port option: the open fails and names raw TCP instead",
     [](PeerConnection& c) {
         c.readCount(clientOpening.size());
         c.send({IAC, DONT, COMPORT});
         c.read();
     },
     [](NetworkSerialDevice& device, bool opened) {
         EXPECT_FALSE(opened);
         EXPECT_TRUE(mentions(device.errorText(), "does not take serial settings (RFC 2217)")) << device.errorText();
         EXPECT_TRUE(mentions(device.errorText(), "name it tcp://127.0.0.1:")) << device.errorText();
         // The server did answer, and would answer the same again, so this failure is not one to
         // wait out, unlike a refused connection.
         EXPECT_FALSE(device.openFailureMayPass());
     }},
    {"answers another baud rate than asked: the setting fails",
     [](PeerConnection& c) {
         acceptComPort(c);
         // The client asks for 9600 and is told 19200; the other three settings are confirmed as
         // asked.
         answerSettings(c, 19200);
         c.read();
     },
     [](NetworkSerialDevice& device, bool opened) {
         ASSERT_TRUE(opened) << device.errorText();
         EXPECT_FALSE(device.applyLine(line9600));
         EXPECT_TRUE(mentions(device.errorText(), "did not accept 9600 baud")) << device.errorText();
     }},
    {"floods requests for options: each is refused once, and nothing loops",
     [](PeerConnection& c) {
         acceptComPort(c);
         answerSettings(c);
         Bytes flood;
         // Each round is a DO and a WILL for options the client does not support: six bytes that
         // call for six bytes of refusal.
         for (int i = 0; i < 200; ++i)
             flood.insert(flood.end(), {IAC, DO, 99, IAC, WILL, 98});
         c.send(flood);
         const Bytes replies = c.read(200ms);
         // 200 rounds of six bytes make 1200. More would mean that a request was answered twice,
         // fewer that one was dropped.
         EXPECT_EQ(replies.size(), 200u * 6);
         EXPECT_TRUE(std::equal(replies.begin(), replies.begin() + 6, Bytes{IAC, WONT, 99, IAC, DONT, 98}.begin()));
         // One data byte after the flood, to show that the stream is still read in step.
         c.send({0x55});
         c.read();
     },
     [](NetworkSerialDevice& device, bool opened) {
         ASSERT_TRUE(opened) << device.errorText();
         ASSERT_TRUE(device.applyLine(line9600)) << device.errorText();
         // The byte is sent only after the script has gathered the refusals, hence a wait well
         // beyond the 200 ms given there.
         EXPECT_EQ(readAll(device, 1, 2000ms), Bytes{0x55});
     }},
    {"never ends a subnegotiation: what follows is no data, and the read times out",
     [](PeerConnection& c) {
         acceptComPort(c);
         answerSettings(c);
         // A notification with no IAC SE to close it. Were the decoder to give up on it and pass
         // the rest on, the read below would return a byte such as 0x41 instead of timing out.
         c.send({IAC, SB, COMPORT, 107, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
                 0x4E, 0x4F, 0x50, 0x51, 0x52});
         c.read(400ms);
     },
     [](NetworkSerialDevice& device, bool opened) {
         ASSERT_TRUE(opened) << device.errorText();
         ASSERT_TRUE(device.applyLine(line9600)) << device.errorText();
         std::uint8_t byte = 0;
         EXPECT_EQ(device.readByte(byte, 150ms), ReadStatus::Timeout);
     }},
    {"goes away in the middle of an answer: the bytes before it, then Gone",
     [](PeerConnection& c) {
         acceptComPort(c);
         answerSettings(c);
         // Waits for the whole request, so that the connection breaks during the answer and not
         // during the set-up.
         c.readCount(3);
         c.send({0x01, 0x42});
         c.close();
     },
     [](NetworkSerialDevice& device, bool opened) {
         ASSERT_TRUE(opened) << device.errorText();
         ASSERT_TRUE(device.applyLine(line9600)) << device.errorText();
         ASSERT_TRUE(device.write(Bytes{0x01, 0x42, 0x34}));
         // Three bytes are asked for and two arrive; what came before the close is still
         // delivered.
         EXPECT_EQ(readAll(device, 3), (Bytes{0x01, 0x42}));
         std::uint8_t byte = 0;
         // The loss is lasting: readAll() has already run into the end, and a further read and a
         // write must both fail as well.
         EXPECT_EQ(device.readByte(byte, 100ms), ReadStatus::Gone);
         EXPECT_TRUE(mentions(device.errorText(), "closed the connection")) << device.errorText();
         EXPECT_FALSE(device.write(Bytes{0x01}));
     }},
};

TEST(NetworkSerialDeviceTest, MisbehavingRfc2217PeersNeverHangTheClient)
{
    // A new peer and a new device for each case, so no connection or decoder state carries over to
    // the next.
    for (const MisbehavingPeer& peerCase : misbehavingPeers) {
        SCOPED_TRACE(peerCase.name);
        ScriptedPeer peer(peerCase.script);
        NetworkSerialDevice device(shortWaits);
        const bool opened = device.open(peer.address("rfc2217://"));
        peerCase.check(device, opened);
        device.close();
    }
}

TEST(NetworkSerialDeviceTest, ARefusedConnectionSaysSoAndMayPass)
{
    const int port = freeLoopbackPort();
    NetworkSerialDevice device(shortWaits);
    EXPECT_FALSE(device.open("tcp://127.0.0.1:" + std::to_string(port)));
    EXPECT_EQ(device.errorText(), "The device server 127.0.0.1:" + std::to_string(port) +
                                      " refused the connection: nothing listens on that port.");
    // Something may listen on that port later, so trying again makes sense.
    EXPECT_TRUE(device.openFailureMayPass());
    // The same device again, now with a path that lacks its port. The answer of
    // openFailureMayPass() turns from true to false, so it speaks of the latest open, and a
    // malformed path stays malformed.
    EXPECT_FALSE(device.open("tcp://127.0.0.1"));
    EXPECT_TRUE(mentions(device.errorText(), "is not a network port")) << device.errorText();
    EXPECT_FALSE(device.openFailureMayPass());
}

// A server whose queue of connections is full answers no new one: the
// connect gives up at its time-out.
TEST(NetworkSerialDeviceTest, AServerThatDoesNotAnswerTimesOutAtTheConnectTimeout)
{
    LoopbackListener full(0, 0);
    // Takes up the listener's queue and must stay open to the end of the test; with room in the
    // queue the second connect would succeed at once.
    NetworkSerialDevice filler(shortWaits);
    ASSERT_TRUE(filler.open(full.address()));
    NetworkSerialDevice device({300ms, 100ms});
    const auto start = Clock::now();
    EXPECT_FALSE(device.open(full.address()));
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_TRUE(mentions(device.errorText(), "did not answer within 300 ms")) << device.errorText();
    EXPECT_TRUE(device.openFailureMayPass());
}

// Finding the server's name counts against the connect time-out, however long
// the name server keeps the C library waiting. One that does not answer, or
// answers "try again", may be back later; one that knows no such name will not
// change its mind.
TEST(NetworkSerialDeviceTest, FindingTheServersNameEndsWithinTheConnectTimeout)
{
    struct Case {
        NameServer server;
        const char* says;
        // What openFailureMayPass() must say after the failed open.
        bool mayPass;
    };
    const Case cases[] = {
        {NameServer::Silent, "Cannot find the device server kvx-server.test: its name was not found within 500 ms", true},
        {NameServer::ServerFailure, "Cannot find the device server kvx-server.test: Temporary failure", true},
        {NameServer::NoSuchName, "Cannot find the device server kvx-server.test: Name or service not known", false},
    };
    for (const Case& c : cases) {
        const SandboxRun run = runWithNameServer(c.server, [] {
            NetworkSerialDevice device({500ms, 100ms});
            const auto start = Clock::now();
            const bool opened = device.open("rfc2217://kvx-server.test:4001");
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            // The outcome comes back as a single string: both flags, the milliseconds and, on a
            // line of its own, the error text, such as "0 1 503" followed by the message.
            return std::to_string(opened) + " " + std::to_string(device.openFailureMayPass()) + " " +
                   std::to_string(took.count()) + "\n" + device.errorText();
        });
        // Ends the whole test, not just this case, since the other cases need the same sandbox.
        if (!run.unavailable.empty())
            GTEST_SKIP() << "no name server of our own: " << run.unavailable;
        std::istringstream said(run.result);
        // Starts as true so that an empty result fails the check below instead of passing for a
        // failed open.
        bool opened = true, mayPass = false;
        long tookMs = 0;
        std::string error;
        said >> opened >> mayPass >> tookMs;
        // Skipping white space first gets past the line break after the number; otherwise getline
        // would return an empty line.
        std::getline(said >> std::ws, error);
        SCOPED_TRACE(error);
        EXPECT_FALSE(opened);
        // Only the beginning is compared, so the message may go on after it.
        EXPECT_TRUE(error.starts_with(c.says));
        EXPECT_EQ(mayPass, c.mayPass);
        EXPECT_LT(tookMs, 2500);  // the unanswered lookup alone holds the library for 10 s
    }
}

// Through the serial port: the allowance joins the reply timeout, and a port
// whose server was not there at the open connects at the next request.
TEST(NetworkPortTest, TheNetworkAllowanceJoinsTheReplyTimeout)
{
    ScriptedPeer peer([](PeerConnection& c) { c.read(1000ms, 3000ms); });
    SerialSettings settings;
    settings.replyTimeoutMs = 100;
    // The first entry is port '1'. Its last field is the allowance in milliseconds, which makes
    // the expected time-out 100 + 70 = 170 ms.
    settings.ports[0] = {peer.address(), DirectionControl::Rts, 70};
    SerialPort port(settings, hostDeviceFactory());
    ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();
    EXPECT_EQ(port.replyTimeout(), 170ms);
    EXPECT_EQ(port.devicePath(), peer.address());
    port.closePort('1');
}

TEST(NetworkPortTest, AServerThatWasNotThereIsConnectedAtTheNextRequest)
{
    const int free = freeLoopbackPort();
    SerialSettings settings;
    settings.ports[0].devicePath = "tcp://127.0.0.1:" + std::to_string(free);
    SerialPort port(settings, hostDeviceFactory());
    EXPECT_FALSE(port.openPort(19200, '1'));
    EXPECT_TRUE(mentions(port.lastError(), "refused the connection")) << port.lastError();
    // Counts as vanished although it was never there; a port in this state is what
    // readyForRequest() tries to reconnect.
    EXPECT_TRUE(port.deviceVanished());
    // Nothing listens yet, so this attempt fails too.
    EXPECT_FALSE(port.readyForRequest());

    // The same port number that was refused a moment ago, now with a listener behind it.
    LoopbackListener server(free);
    // A failed reconnect holds the next one off for as long as it took.
    std::this_thread::sleep_for(20ms);
    // The call makes the connection itself: nothing reopens the port in between, yet it is open
    // afterwards.
    EXPECT_TRUE(port.readyForRequest()) << port.lastError();
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(port.deviceVanished());
}

}  // namespace
}  // namespace kvx::test
