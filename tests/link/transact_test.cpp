// Framing, check bytes, SOH doubling, retries and the link error box.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "link/commands.h"
#include "link/delay.h"
#include "link/link.h"
#include "support/link_fixture.h"

namespace kvx::test {
namespace {

using Kind = sim::WireEvent::Kind;

// Drives requests through Link::transact and the block commands, and compares the outcome with the
// simulated bus's record of the line. A test adds a controller, gives it memory or a fault, opens
// the port, sends, and then checks the error code, the attempt count and the bytes on the wire.
// Tests that loop over cases build their own bus, port and link, so no leftover bytes or counts
// pass between cases. Two substitute devices further down measure how the port waits for an
// answer. The end covers the error texts and the delay helper.
class TransactTest : public LinkFixture {};

// Loads a raw request without its check byte. The length counts one more than the bytes given,
// which keeps the place that transact fills: six bytes give length 7, and the check lands in
// bytes[6]. The length is held in eight bits, so at most 254 bytes can be passed before it wraps
// to 0, which means an empty request.
void setRequest(Link& link, Bytes bytes)
{
    std::copy(bytes.begin(), bytes.end(), link.request.bytes.begin());
    link.request.length = static_cast<std::uint8_t>(bytes.size() + 1);
}

TEST_F(TransactTest, SohFrameCarriesXorOfAllBytesIncludingTheLeadingSoh)
{
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    openLine();
    setRequest(link, {0x01, 'A', '4', 0x00, 0x7F, 0x10});
    // The answer length of 17 is 16 data bytes plus the check byte; the start byte is not counted.
    // The second argument is the number of attempts.
    EXPECT_EQ(link.transact(17, 3), LinkError::None);
    // The check is 01^41=40, ^34=74, ^00=74, ^7F=0B, ^10=1B. Leaving out the leading 01 would give
    // 1A.
    EXPECT_EQ(sent(), (Bytes{0x01, 0x41, 0x34, 0x00, 0x7F, 0x10, 0x1B}));
    EXPECT_EQ(link.request.bytes[6], 0x1B);
}

TEST_F(TransactTest, SohDoublesEveryDataSohButNotTheLeadingOne)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    openLine();
    // 0x01 ^ 'A' ^ '1' ^ 'p' = 0x01: the check byte itself is doubled.
    EXPECT_EQ(sendCode(link, 'A', 'p'), LinkError::None);
    EXPECT_EQ(sent(), (Bytes{0x01, 0x41, 0x31, 0x70, 0x01, 0x01}));
    // A single 'p' shows that the doubled check byte was read as one byte and the frame accepted
    // once.
    EXPECT_EQ(controller.codesReceived, std::vector<char>{'p'});
}

TEST_F(TransactTest, DoubledSohInTheAnswerIsOneDataByte)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    controller.poke(0x2000, Bytes{0x01, 0x05});
    openLine();
    Bytes data(2);
    EXPECT_EQ(readBlock16(link, 'A', 0x2000, data), LinkError::None);
    // The controller sent 01 | 01 01 05 04: start, doubled data 0x01, 0x05, check.
    Bytes line;
    for (const auto& e : bus.wire())
        if (e.kind == Kind::Line)
            line.push_back(e.byte);
    EXPECT_EQ(line, (Bytes{0x01, 0x01, 0x01, 0x05, 0x04}));
    // Five bytes on the line become three in the buffer: the start byte is dropped, the doubled 01
    // shrinks to one, and the check stays at the end. Unlike a request's check, an answer's leaves
    // out the start byte: 01^05 is 04, while counting the start would give 05.
    EXPECT_EQ((Bytes(link.answer.bytes.begin(), link.answer.bytes.begin() + 3)), (Bytes{0x01, 0x05, 0x04}));
    EXPECT_EQ(data, (Bytes{0x01, 0x05}));
}

TEST_F(TransactTest, OneByteAnswerIsTakenWithoutCheck)
{
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older).faults.nak = true;
    openLine();
    setRequest(link, {0x01, 'A', '2', 0xFF});
    // With an expected length of 1 there is no room for a check byte, so the byte is handed over
    // as it came. Even the refusal 0x15 counts as a successful exchange here; judging it is left
    // to the caller.
    EXPECT_EQ(link.transact(1, 3), LinkError::None);
    EXPECT_EQ(link.answer.bytes[0], 0x15);
    EXPECT_EQ(link.failedAttempts, 0u);
}

TEST_F(TransactTest, SilentStationTimesOutAfterThreeAttemptsEachFlushed)
{
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older).faults.silent = true;
    openLine();
    setRequest(link, {0x01, 'A', '4', 0x00, 0x7F, 0x10});
    EXPECT_EQ(link.transact(17, 3), LinkError::Timeout);
    EXPECT_EQ(link.failedAttempts, 3u);
    // Each attempt sends the six request bytes and the check 0x1B. None of those after the start
    // is 0x01, so nothing is doubled and a frame is 7 bytes on the wire.
    EXPECT_EQ(sent().size(), 3u * 7);
}

TEST_F(TransactTest, StrayBytesAfterAFailedAnswerAreFlushedBeforeTheRetry)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    controller.faults.corruptCheck = true;
    // These bytes trail the answer. If they stayed in the input, the next attempt would read them
    // as the start of its own answer.
    controller.faults.strayBytes = {0x55, 0xAA, 0x55};
    openLine();
    Bytes data(4);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::Checksum);
    EXPECT_EQ(link.failedAttempts, 3u);
    EXPECT_FALSE(bus.nextArrival().has_value()) << "the last flush leaves nothing behind";
}

TEST_F(TransactTest, StrayBytesAfterAGoodAnswerAreDroppedBeforeTheNextRequest)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    controller.poke(0x100, Bytes{1, 2, 3, 4});
    controller.faults.strayBytes = {0x55};
    openLine();
    Bytes data(4);
    ASSERT_EQ(readBlock16(link, 'A', 0x100, data), LinkError::None);
    // The second answer comes without a stray byte, so the one thing that can disturb the second
    // read is the 0x55 left behind by the first.
    controller.faults.strayBytes.clear();
    EXPECT_EQ(readBlock16(link, 'A', 0x100, data), LinkError::None);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
    // A leftover byte that was taken for an answer and put right by a retry would show up here.
    EXPECT_EQ(link.failedAttempts, 0u);
}

// A line that delivers every answer twice (an echoing converter, a repeater):
// the second copy is a whole valid frame of the same length, and must not be
// taken as the answer to the next request.
TEST_F(TransactTest, ARepeatedAnswerIsNotTakenForTheNextOne)
{
    for (const ProtocolMode mode : {ProtocolMode::Soh, ProtocolMode::NineBit}) {
        sim::SimBus caseBus;
        caseBus.repeatAnswers = true;
        auto& controller = caseBus.add('A', 19200, mode, sim::Generation::Newer);
        controller.poke(0x100, Bytes{1, 2, 3, 4});
        // The two addresses hold different data of equal length, so a stale copy of the first
        // answer would pass its check and give itself away by its contents alone.
        controller.poke(0x200, Bytes{5, 6, 7, 8});
        SerialSettings caseSettings;
        caseSettings.protocolMode = mode;
        caseSettings.ports[0].devicePath = "sim";
        SerialPort casePort(caseSettings, sim::simOrHostFactory(caseBus));
        Link caseLink(casePort, caseSettings, session, host);
        ASSERT_TRUE(casePort.openPort(19200, '1'));
        Bytes data(4);
        ASSERT_EQ(readBlock16(caseLink, 'A', 0x100, data), LinkError::None);
        EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
        ASSERT_EQ(readBlock16(caseLink, 'A', 0x200, data), LinkError::None);
        EXPECT_EQ(data, (Bytes{5, 6, 7, 8})) << (mode == ProtocolMode::Soh ? "SOH" : "nine-bit");
        // A write goes in between because its answer is repeated as well; the read that follows
        // must not take the second copy for its own data.
        EXPECT_EQ(writeBlock(caseLink, 'A', 0x300, Bytes{9}), LinkError::None);
        ASSERT_EQ(readBlock16(caseLink, 'A', 0x300, data), LinkError::None);
        EXPECT_EQ(data[0], 9);
    }
}

TEST_F(TransactTest, BadAnswersGiveTheirErrorCodes)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimController&)> fault;
        LinkError expected;
    };
    // Several faults end as Timeout rather than as an error of their own: the link keeps waiting
    // for bytes that do not come or cannot be read. The undoubled 0x01 is among them, although
    // SingleSoh exists as a code.
    const std::vector<Case> cases = {
        {"corrupted check byte", [](auto& c) { c.faults.corruptCheck = true; }, LinkError::Checksum},
        {"short answer", [](auto& c) { c.faults.truncate = true; }, LinkError::Timeout},
        {"undoubled 0x01 in data", [](auto& c) { c.faults.undoubledSoh = true; }, LinkError::Timeout},
        {"wrong baud rate", [](auto& c) { c.setBaud(9600); }, LinkError::Timeout},
        {"nine-bit controller on an SOH line", [](auto& c) { c.setMode(ProtocolMode::NineBit); }, LinkError::Timeout},
    };
    for (const auto& c : cases) {
        sim::SimBus caseBus;
        auto& controller = caseBus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        // The data holds 0x01 twice because the undoubled case has nothing to leave undoubled
        // without it.
        controller.poke(0x10, Bytes{0x01, 0x22, 0x01});
        c.fault(controller);
        SerialSettings caseSettings;
        caseSettings.ports[0].devicePath = "sim";
        SerialPort casePort(caseSettings, sim::simOrHostFactory(caseBus));
        Link caseLink(casePort, caseSettings, session, host);
        ASSERT_TRUE(casePort.openPort(19200, '1'));
        // Starts as three zeros, which differ from the controller's 01 22 01, so a partial copy
        // after a failed read is visible below.
        Bytes data(3);
        EXPECT_EQ(readBlock16(caseLink, 'A', 0x10, data), c.expected) << c.name;
        EXPECT_EQ(data, Bytes(3, 0)) << c.name << ": a failed read leaves the destination alone";
    }
}

// A station byte sent without its ninth bit would address nobody (or, after a
// data byte of the same value, the wrong station): a refused parity change
// stops the frame before anything is sent.
TEST_F(TransactTest, NineBitFrameIsNotSentWhenTheAddressParityIsRefused)
{
    bus.add('A', 19200, ProtocolMode::NineBit, sim::Generation::Newer);
    openLine(ProtocolMode::NineBit);
    // Set after the open, so that the open succeeds and the refusal meets the parity change of the
    // request.
    bus.parityStuck = true;
    Bytes data(4);
    EXPECT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::Transmit);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(port.isOpen()) << "a refused setting is no vanished device";
}

TEST_F(TransactTest, EmptyRequestIsRefusedWithoutTouchingThePort)
{
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    openLine();
    // Set directly, since setRequest counts the check byte and gives at least 1 even for an empty
    // list.
    link.request.length = 0;
    EXPECT_EQ(link.transact(5, 3), LinkError::EmptyRequest);
    EXPECT_TRUE(bus.wire().empty());
}

TEST_F(TransactTest, NineBitModeSendsTheStationAloneWithMarkParity)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::NineBit, sim::Generation::Newer);
    controller.poke(0x7F00, Bytes(16, 0x33));
    openLine(ProtocolMode::NineBit);
    Bytes data(16);
    ASSERT_EQ(readBlock16(link, 'A', 0x7F00, data), LinkError::None);
    // The station byte is part of the check although it travels separately: 41^52=13, ^10=03,
    // ^7F=7C, and the zeros change nothing.
    const std::uint8_t check = 0x41 ^ 0x52 ^ 0x10 ^ 0x00 ^ 0x7F ^ 0x00;
    // The station has its own RTS period and is the one byte with the ninth bit set. RTS drops and
    // rises again before the rest of the frame, which goes out with that bit clear.
    const std::vector<sim::WireEvent> expected = {
        {Kind::RtsOn},  {Kind::Host, 0x41, true},  {Kind::RtsOff}, {Kind::RtsOn},
        {Kind::Host, 0x52, false}, {Kind::Host, 0x10, false}, {Kind::Host, 0x00, false},
        {Kind::Host, 0x7F, false}, {Kind::Host, 0x00, false}, {Kind::Host, check, false},
    };
    std::vector<sim::WireEvent> hostSide;
    for (const auto& e : bus.wire())
        if (e.kind != Kind::Line)
            hostSide.push_back(e);
    // Cuts off the events that follow the frame. A record that is too short is filled up with
    // default events instead, and then fails the comparison.
    hostSide.resize(expected.size());
    EXPECT_EQ(hostSide, expected);
    EXPECT_EQ(bus.wire().back(), (sim::WireEvent{Kind::Line, 0x00, false})) << "16 equal bytes XOR to a check byte of 0";
    EXPECT_EQ(data, Bytes(16, 0x33));
}

// The simulated line, with its reads counted: a read made while nothing has
// arrived waits for its byte, a wake-up of the thread.
class CountedWaits final : public SerialDevice {
public:
    // Keeps references to the bus and the counter, so both must outlive the device. The port owns
    // the device, so the test declares them before the port.
    CountedWaits(sim::SimBus& bus, int& waits) : line_(bus), waits_(waits) {}
    bool open(const std::string& path) override { return line_.open(path); }
    void close() override { line_.close(); }
    bool applyLine(const LineSettings& line) override { return line_.applyLine(line); }
    bool enableKernelRs485() override { return true; }
    bool write(std::span<const std::uint8_t> bytes) override { return line_.write(bytes); }
    // Passed on explicitly: the interface has its own version, which FirstByteOnly relies on, and
    // that one would bypass the simulated line's.
    bool writeThenPause(std::span<const std::uint8_t> bytes, std::chrono::microseconds pause) override
    {
        return line_.writeThenPause(bytes, pause);
    }
    ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override
    {
        // The look at the input must come before the read, because the read itself takes a byte
        // away. A read that finds a byte ready costs no wake-up and is not counted.
        waits_ += line_.bytesWaiting() == 0 ? 1 : 0;
        return line_.readByte(byte, timeout);
    }
    std::size_t bytesWaiting() const override { return line_.bytesWaiting(); }
    void setRts(bool on) override { line_.setRts(on); }
    void discardInput() override { line_.discardInput(); }
    std::string errorText() const override { return line_.errorText(); }

private:
    sim::SimSerialDevice line_;
    int& waits_;
};

TEST_F(TransactTest, AnAnswerOnTheTimedLineIsWaitedForAtItsStartItsRestAndItsLastByte)
{
    struct Case {
        ProtocolMode mode;
        std::size_t bytes;
    };
    // Two and 64 data bytes face the same limit of three waits, which shows that the number of
    // waits does not grow with the answer.
    for (const Case c : {Case{ProtocolMode::Soh, 2}, Case{ProtocolMode::Soh, 64}, Case{ProtocolMode::NineBit, 2},
                         Case{ProtocolMode::NineBit, 64}}) {
        SCOPED_TRACE(c.bytes);
        sim::SimBus timed;
        timed.timingModel = true;
        auto& controller = timed.add('A', 57600, c.mode, sim::Generation::Newer);
        controller.poke(0x1000, Bytes(c.bytes, 0x33));
        int waits = 0;
        SerialSettings line;
        line.protocolMode = c.mode;
        line.replyTimeoutMs = 60;  // opening waits that long for an echo
        line.ports[0].devicePath = "sim";
        SerialPort timedPort(line, [&](const std::string&) { return std::make_unique<CountedWaits>(timed, waits); });
        ASSERT_TRUE(timedPort.openPort(57600, '1'));
        Link timedLink(timedPort, line, session, host);
        // Drops the waits counted while the port was opened, so the limit applies to the request
        // alone.
        waits = 0;
        Bytes data(c.bytes);
        ASSERT_EQ(readBlock16(timedLink, 'A', 0x1000, data), LinkError::None);
        EXPECT_EQ(data, Bytes(c.bytes, 0x33));
        // Byte by byte it was one wait for each of the answer's bytes.
        EXPECT_LE(waits, 3) << "the answer's " << c.bytes + 1 << " bytes";
    }
}

// A device on which the first answer byte comes and then nothing: it notes
// how long each read may wait.
class FirstByteOnly final : public SerialDevice {
public:
    explicit FirstByteOnly(std::vector<std::chrono::milliseconds>& timeouts) : timeouts_(timeouts) {}
    bool open(const std::string&) override { return true; }
    void close() override {}
    bool applyLine(const LineSettings&) override { return true; }
    bool enableKernelRs485() override { return true; }
    bool write(std::span<const std::uint8_t>) override
    {
        // Each write makes one answer byte available, so a repeated request would get its start
        // byte again.
        firstPending_ = true;
        return true;
    }
    ReadStatus readByte(std::uint8_t& byte, std::chrono::milliseconds timeout) override
    {
        timeouts_.push_back(timeout);
        // The exchange reads the flag and clears it in one step: the first read after a write gets
        // the byte, later ones time out. The timeout was noted above in both cases.
        if (!std::exchange(firstPending_, false))
            return ReadStatus::Timeout;
        // 0x01 is the start byte of an SOH answer, so the link goes on to wait for the rest.
        byte = 0x01;
        return ReadStatus::Byte;
    }
    void setRts(bool) override {}
    void discardInput() override {}
    std::string errorText() const override { return {}; }

private:
    std::vector<std::chrono::milliseconds>& timeouts_;
    bool firstPending_ = false;
};

TEST_F(TransactTest, AnAnswerThatStopsTimesOutOneReplyTimeoutAfterItsLastByteAsBefore)
{
    // The rest of the answer is slept for; the byte that does not come is
    // then waited for only what is left of the reply timeout.
    struct Case {
        std::uint32_t baud;
        std::size_t answerLength;
    };
    // The cases cover a short sleep, a long one and one that reaches the limit. At ten bits to a
    // byte, 64 bytes take about 33 ms at 19200 baud but about 67 ms at 9600, which is cut to the
    // 60 ms reply timeout.
    for (const Case c : {Case{19200, 3}, Case{19200, 65}, Case{9600, 65}}) {
        SCOPED_TRACE(c.answerLength);
        std::vector<std::chrono::milliseconds> timeouts;
        SerialSettings line;
        line.replyTimeoutMs = 60;
        line.ports[0].devicePath = "fake";
        SerialPort fakePort(line, [&](const std::string&) { return std::make_unique<FirstByteOnly>(timeouts); });
        ASSERT_TRUE(fakePort.openPort(c.baud, '1'));
        Link fakeLink(fakePort, line, session, host);
        // Forgets reads made during the open, so that index 0 is the wait for the answer's start
        // and index 1 the wait after the sleep.
        timeouts.clear();
        setRequest(fakeLink, {0x01, 'A', '4', 0x00, 0x7F, 0x10});
        EXPECT_EQ(fakeLink.transact(c.answerLength, 1), LinkError::Timeout);
        ASSERT_GE(timeouts.size(), 2u);
        EXPECT_EQ(timeouts[0], std::chrono::milliseconds(60));  // the answer's start
        // All but the last of the answer's bytes after its start were slept for.
        const auto slept = std::min<std::chrono::nanoseconds>(
            fakePort.byteTime() * static_cast<long>(c.answerLength - 1), std::chrono::milliseconds(60));
        // The rest of the wait is in whole milliseconds and must be rounded up: after 33.3 ms of
        // sleep, 27 ms makes 60.3, while 26 would give up early. Where the sleep took the full 60
        // ms, nothing but 0 fits the bounds.
        const auto allowed = slept + timeouts[1];
        EXPECT_GE(allowed, std::chrono::milliseconds(60));
        EXPECT_LT(allowed, std::chrono::milliseconds(61));
    }
}

TEST_F(TransactTest, LinkErrorBoxTexts)
{
    host.expect("KVX B: TIMEOUT", "KVX COMMUNICATIONS");
    showLinkError(host, 'B', LinkError::Timeout);
    // A code without a text of its own is shown by its number.
    host.expect("UNKNOWN ERROR 10", "KVX COMMUNICATIONS");
    showLinkError(host, 'B', LinkError::UnknownType);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0].icon, Icon::Error);
    EXPECT_EQ(host.shown[0].modality, Modality::Task);
    EXPECT_EQ(host.shown[0].buttons, Buttons::Ok);
}

TEST_F(TransactTest, EveryErrorCodeHasItsText)
{
    const std::vector<std::pair<LinkError, const char*>> texts = {
        {LinkError::None, "KVX A: NO ERROR"},
        {LinkError::Transmit, "KVX A: TRANSMIT ERROR"},
        {LinkError::SingleSoh, "KVX A: SINGLE SOH RECEIVED"},
        {LinkError::Checksum, "KVX A: LRC CHECKSUM ERROR"},
        {LinkError::Timeout, "KVX A: TIMEOUT"},
        {LinkError::PortNotOpen, "KVX A: SERIAL PORT NOT OPEN"},
        {LinkError::EmptyRequest, "KVX A: OUTPUT LENGTH = 0"},
        {LinkError::AckNotReceived, "KVX A: ACK NOT RECEIVED"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(linkErrorMessage('A', code), text);
}

}  // namespace
}  // namespace kvx::test

namespace kvx::test {
namespace {

TEST(DelayTest, LongerWaitsKeepTheWindowAliveAndOneMillisecondDoesNot)
{
    ScriptedHost host;
    const auto start = std::chrono::steady_clock::now();
    delayMs(host, 1);
    EXPECT_EQ(host.eventPumps, 0);
    delayMs(host, 20);
    // The clock started before both delays, so they must take at least 1 + 20 ms together. There
    // is no upper limit, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(21));
    // More than one pump means the 20 ms wait is broken into pieces, with events handled along the
    // way.
    EXPECT_GT(host.eventPumps, 1);
}

}  // namespace
}  // namespace kvx::test
