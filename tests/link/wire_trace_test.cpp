// The wire trace: each frame and each answer's bytes, exactly as they were on
// the simulated line, one line each with a timestamp and the station.
#include "link/wire_trace.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "link/commands.h"
#include "support/link_fixture.h"

namespace kvx::test {
namespace {

using Kind = sim::WireEvent::Kind;

// Checks the text of the wire trace against the simulated bus's own record of the same exchange.
// The fixture hooks a writer into the link before each test, and the writer's callback collects
// the finished lines. Tests run a request and compare those lines, with their timestamps removed,
// to fixed text and to hex built from the bus events. One test calls the line formatter directly,
// and one takes the writer away again.
class WireTraceTest : public LinkFixture {
protected:
    void SetUp() override { link.setWireTrace(&writer); }

    // The lines without their timestamps, which must be there and well formed.
    std::vector<std::string> traced() const
    {
        // Matches a date, a time with six decimals and the space after them, as in "2024-01-02
        // 03:04:05.000006 ".
        static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} )");
        std::vector<std::string> bare;
        for (const auto& line : lines) {
            // A malformed stamp is reported but does not end the loop. The line then keeps its
            // stamp, so the caller's comparison fails as well.
            EXPECT_TRUE(std::regex_search(line, stamp)) << line;
            bare.push_back(std::regex_replace(line, stamp, ""));
        }
        return bare;
    }
    // What the host sent and what it heard on the line, as the trace writes them.
    std::string hostBytes() const { return hexOf(Kind::Host); }
    std::string lineBytes() const { return hexOf(Kind::Line); }
    // Puts a space before each byte, so the result can follow "A >" or "A <" directly and must
    // equal the traced line.
    std::string hexOf(Kind kind) const
    {
        std::string hex;
        for (const auto& e : bus.wire())
            if (e.kind == kind)
                hex += hexByte(e.byte);
        return hex;
    }
    static std::string hexByte(std::uint8_t b)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        // High half first, then the low half: 0x5A becomes " 5A".
        return {' ', digits[b >> 4], digits[b & 0x0F]};
    }

    std::vector<std::string> lines;
    // The text arrives as a view, so it is copied into lines, which is declared first and
    // therefore exists before the writer.
    WireTraceWriter writer{[this](std::string_view line) { lines.emplace_back(line); }};
};

TEST_F(WireTraceTest, SohFrameAndAnswerAsTheyWereOnTheLine)
{
    auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    controller.poke(0x2000, Bytes{0x01, 0x05});
    openLine();
    Bytes data(2);
    ASSERT_EQ(readBlock16(link, 'A', 0x2000, data), LinkError::None);
    // The answer's start byte and the doubled data byte 0x01 are traced as received.
    EXPECT_EQ(traced(), (std::vector<std::string>{"A > 01 41 34 00 20 02 56", "A < 01 01 01 05 04"}));
    EXPECT_EQ(traced()[0], "A >" + hostBytes());
    EXPECT_EQ(traced()[1], "A <" + lineBytes());
}

TEST_F(WireTraceTest, NineBitFrameStartsWithTheStation)
{
    bus.add('D', 19200, ProtocolMode::NineBit, sim::Generation::Newer).poke(0x10, Bytes{0x12, 0x34});
    openLine(ProtocolMode::NineBit);
    Bytes data(2);
    ASSERT_EQ(readBlock(link, 'D', 0x10, data), LinkError::None);
    ASSERT_EQ(traced().size(), 2u);
    EXPECT_EQ(traced()[0], "D >" + hostBytes());
    EXPECT_EQ(traced()[0].substr(0, 9), "D > 44 52");
    EXPECT_EQ(traced()[1], "D <" + lineBytes());
    // A nine-bit answer has no start byte: the two data bytes are followed by their check,
    // 12^34=26.
    EXPECT_EQ(traced()[1], "D < 12 34 26");
}

TEST_F(WireTraceTest, EveryAttemptOfAFailedRequestIsTracedWithItsError)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimController&)> fault;
        std::string answer;  // the answer line of each attempt
    };
    // The error text follows the bytes that did arrive, after two spaces. The good check would be
    // 11^22=33; the corrupted one is traced as received, 69.
    const std::vector<Case> cases = {
        {"silent", [](auto& c) { c.faults.silent = true; }, "A <  TIMEOUT"},
        {"truncated", [](auto& c) { c.faults.truncate = true; }, "A < 01 11 22  TIMEOUT"},
        {"bad check byte", [](auto& c) { c.faults.corruptCheck = true; }, "A < 01 11 22 69  LRC CHECKSUM ERROR"},
    };
    for (const auto& c : cases) {
        // The cases share the fixture's bus, so the previous station 'A' and its fault must go
        // before a new one is added.
        bus.controllers().clear();
        lines.clear();
        auto& controller = bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        controller.poke(0x10, Bytes{0x11, 0x22});
        c.fault(controller);
        openLine();
        Bytes data(2);
        EXPECT_NE(readBlock16(link, 'A', 0x10, data), LinkError::None) << c.name;
        // Three attempts give three pairs of lines, with the same request bytes each time.
        const std::vector<std::string> expected = {"A > 01 41 34 10 00 02 66", c.answer, "A > 01 41 34 10 00 02 66",
                                                   c.answer, "A > 01 41 34 10 00 02 66", c.answer};
        EXPECT_EQ(traced(), expected) << c.name;
    }
}

TEST(WireTraceLineTest, ControlCharacterStationsShowAsQuestionMarks)
{
    // A newline as the station character would split the trace line in two if it were written as
    // it is.
    const auto line = wireTraceLine(std::chrono::system_clock::now(), '\n', WireDirection::Sent, Bytes{0x00, 0xFF});
    EXPECT_TRUE(line.ends_with(" ? > 00 FF")) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST_F(WireTraceTest, NoTraceWhenNoneIsGiven)
{
    // Undoes what SetUp has set. The request must still succeed, so the link has to work without a
    // writer.
    link.setWireTrace(nullptr);
    bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    openLine();
    Bytes data(2);
    ASSERT_EQ(readBlock16(link, 'A', 0x10, data), LinkError::None);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace kvx::test
