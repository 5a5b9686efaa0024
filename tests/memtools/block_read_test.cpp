// Block Read's logic against simulated controllers: the dump layout, drawing
// only what changed, the counts, the length and address rules, the request
// each controller type gets, and the continuous read's stop and close rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/controller_types.h"
#include "memtools/block_read.h"
#include "support/online_controller.h"
#include "support/sim_shell.h"

namespace kvx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class BlockReadTest : public ::testing::Test {
protected:
    // A controller of `typeCode` at station B, online.
    sim::SimController& connect(std::uint8_t typeCode, ProtocolMode mode = ProtocolMode::Soh)
    {
        return connectStationB(shell, typeCode, mode);
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // Bytes count up from A0 and keep only the low 8 bits. 64 bytes run from A0 to DF, all
    // different, so a byte drawn in the wrong place shows up in the row text.
    Bytes counting(std::size_t n)
    {
        Bytes bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
        return bytes;
    }

    SimShell shell;
};

TEST_F(BlockReadTest, DumpShowsSixteenBytesPerLineInGroupsOfFour)
{
    connect(typeCodeTov).poke(0x0300, counting(64));
    BlockReader reader(shell);
    // The address text is hexadecimal and the length text is decimal: "300" means 0x0300, while
    // "70" means seventy and is cut to the 64 bytes the dump holds.
    ASSERT_EQ(reader.prepare("300", "70"), BlockReader::Prepared::Ready);
    EXPECT_EQ(reader.lengthText(), "64");  // 70 becomes 64
    reader.readOnce();
    // Row 0 holds offsets 0 to 15. Row 3 starts at offset 48, which is 0x30, so its first byte is
    // A0 + 30 = D0.
    EXPECT_EQ(reader.page().rowText(0), "A0A1 A2A3 A4A5 A6A7 A8A9 AAAB ACAD AEAF");
    EXPECT_EQ(reader.page().rowText(3), "D0D1 D2D3 D4D5 D6D7 D8D9 DADB DCDD DEDF");
    EXPECT_EQ(reader.page().rowText(6), "         Reads          I/O Errors");
    EXPECT_EQ(reader.page().rowText(7), "             1                 0");
    // '4' request for 64 bytes at 0x0300.
    const Bytes sent = shell.bus.hostBytes();
    // The size check must be an ASSERT: the next line builds a range from the first six bytes,
    // which would run past the end of a shorter vector.
    ASSERT_GE(sent.size(), 6u);
    // After 0x01, the station and the command come the address, low byte first (00 03 for 0x0300),
    // and then the count.
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 6), (Bytes{0x01, 'B', '4', 0x00, 0x03, 64}));
}

TEST_F(BlockReadTest, OnlyChangedBytesAreDrawnAgain)
{
    auto& controller = connect(typeCodeTov);
    controller.poke(0x0300, counting(16));
    BlockReader reader(shell);
    ASSERT_EQ(reader.prepare("300", "16"), BlockReader::Prepared::Ready);
    reader.readOnce();
    // bytesDrawn is a running total over reads, not the figure for the last one. It goes 16, 16,
    // then 17 when one byte differs.
    EXPECT_EQ(reader.bytesDrawn(), 16);
    reader.readOnce();
    EXPECT_EQ(reader.bytesDrawn(), 16) << "nothing changed, nothing drawn";
    // Address 0x0305 is offset 5, the second byte of the third group, so A4A5 turns into A45A and
    // the rest of the row stays.
    controller.poke(0x0305, Bytes{0x5A});
    reader.readOnce();
    EXPECT_EQ(reader.bytesDrawn(), 17);
    EXPECT_EQ(reader.page().rowText(0), "A0A1 A2A3 A45A A6A7 A8A9 AAAB ACAD AEAF");
    EXPECT_EQ(reader.page().rowText(7), "             3                 0");

    // Prepare blanks the dump and forgets what was drawn: the next read draws all.
    ASSERT_EQ(reader.prepare("300", "16"), BlockReader::Prepared::Ready);
    EXPECT_EQ(reader.page().rowText(0), "");
    EXPECT_EQ(reader.page().rowText(7), "             0                 0");
    reader.readOnce();
    // 17 from before plus 16 for the full redraw. Prepare sets the shown read count back to 0 but
    // leaves this total alone.
    EXPECT_EQ(reader.bytesDrawn(), 33);
}

TEST_F(BlockReadTest, FailuresCountAsIoErrorsWithoutAMessage)
{
    auto& controller = connect(typeCodeTov);
    controller.faults.silent = true;
    // A count left over from earlier traffic. It is set to a value other than zero so that the
    // check after prepare can tell a reset from a count that was 0 all along.
    shell.serialLink.failedAttempts = 7;
    BlockReader reader(shell);
    ASSERT_EQ(reader.prepare("0", "8"), BlockReader::Prepared::Ready);
    EXPECT_EQ(reader.errorCount(), 0u) << "prepare resets the link's count";
    reader.readOnce();
    reader.readOnce();
    EXPECT_EQ(reader.page().rowText(0), "") << "a failed read draws nothing";
    // The left count includes reads that failed, so two calls give 2. The right one counts
    // attempts on the link: 2 reads times 3 attempts is 6.
    EXPECT_EQ(reader.page().rowText(7), "             2                 6");  // three attempts each
    EXPECT_TRUE(shell.scriptedHost.shown.empty());
}

// One text as typed and the text the reader gives back for it. The address test uses the same
// struct.
struct LengthCase {
    const char* text;
    const char* shown;
};

// One reader takes all the texts in turn, so their order matters. "abc" has no leading number and
// keeps the 12 that "12ab" left; moved elsewhere in the list it would give another result. Values
// outside 0 to 64 are moved to the nearer end.
TEST_F(BlockReadTest, LengthTextIsKeptWithinTheDump)
{
    connect(typeCodeTov);
    BlockReader reader(shell);
    for (const LengthCase& c : {LengthCase{"70", "64"}, LengthCase{"64", "64"}, LengthCase{"-5", "0"},
                                LengthCase{"9999", "64"}, LengthCase{"12ab", "12"}, LengthCase{"abc", "12"},
                                LengthCase{" 3", "3"}})
        EXPECT_EQ(reader.takeLength(c.text), c.shown) << c.text;
}

// The cases share one reader here too: "xyz" has no hexadecimal prefix and keeps the 12 taken from
// "12G4". Short addresses are padded to six digits, and of nine digits the first eight are kept.
TEST_F(BlockReadTest, AddressTextIsReadAsItsHexadecimalPrefix)
{
    connect(typeCodeTov);
    BlockReader reader(shell);
    for (const LengthCase& c : {LengthCase{"7f00", "007F00"}, LengthCase{"0x24", "000024"},
                                LengthCase{"12G4", "000012"}, LengthCase{"xyz", "000012"},
                                LengthCase{"123456789", "12345678"}})
        EXPECT_EQ(reader.takeAddress(c.text), c.shown) << c.text;
}

TEST_F(BlockReadTest, LengthZeroIsRefusedWithItsMessage)
{
    connect(typeCodeTov);
    BlockReader reader(shell);
    // The expected box is registered before prepare, because prepare itself shows it.
    shell.scriptedHost.expect("Length is zero", "Read");
    EXPECT_EQ(reader.prepare("300", "0"), BlockReader::Prepared::LengthZero);
    // A refusal must leave polling enabled, and it comes before anything is sent.
    EXPECT_TRUE(shell.controllerSession.pollingEnabled);
    EXPECT_TRUE(shell.bus.hostBytes().empty());
}

// Each type and framing gets the request its commands carry; a block beyond
// what they can address is refused, never wrapped to low memory.
struct ReachCase {
    const char* name;
    std::uint8_t typeCode;
    ProtocolMode mode;
    const char* address;
    Bytes request;  // the request's first bytes, or empty when refused
};

class BlockReadReachTest : public BlockReadTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(BlockReadReachTest, RequestOrRefusal)
{
    const ReachCase& c = GetParam();
    // The bytes are put at 10F000 for each case, though the refused one never reads them: it asks
    // for 10000, the first address past FFFF.
    connect(c.typeCode, c.mode).poke(0x10F000, Bytes{0x12, 0x34});
    BlockReader reader(shell);
    if (c.request.empty())
        shell.scriptedHost.expect(
            "010000 to 010001 lies beyond FFFF, the highest address this controller's commands reach.", "Read");
    const auto prepared = reader.prepare(c.address, "2");
    if (c.request.empty()) {
        EXPECT_EQ(prepared, BlockReader::Prepared::OutOfReach);
        EXPECT_TRUE(shell.bus.hostBytes().empty());
        return;
    }
    ASSERT_EQ(prepared, BlockReader::Prepared::Ready);
    reader.readOnce();
    const Bytes sent = shell.bus.hostBytes();
    ASSERT_GE(sent.size(), c.request.size());
    // Only the start of the request is compared, as long as the case lists it, so the bytes that
    // follow it are left open.
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + static_cast<long>(c.request.size())), c.request);
    EXPECT_EQ(reader.page().rowText(0), "1234");
}

// The SOH form sends a four-byte address, low byte first, and then the count: 00 F0 10 00, 2. The
// nine-bit form sends the count first and then a three-byte address, high byte first: 2, 10 F0 00.
// Mixing up the two orders would address other memory.
INSTANTIATE_TEST_SUITE_P(
    Types, BlockReadReachTest,
    ::testing::Values(ReachCase{"szz_soh", typeCodeSzz, ProtocolMode::Soh, "10F000", {0x01, 'B', 'R', 0x00, 0xF0, 0x10, 0x00, 2}},
                      ReachCase{"bir_ninebit", typeCodeBir, ProtocolMode::NineBit, "10F000", {'B', 'R', 2, 0x10, 0xF0, 0x00}},
                      ReachCase{"sek_ninebit_wide", typeCodeSek, ProtocolMode::NineBit, "10F000", {'B', 'R', 2, 0x10, 0xF0, 0x00}},
                      ReachCase{"tov_soh_beyond", typeCodeTov, ProtocolMode::Soh, "10000", {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(BlockReadTest, ContinuousReadStopsWithABeepAtTheNextTurn)
{
    connect(typeCodeTov).poke(0x0024, counting(16));
    BlockReader reader(shell);
    ASSERT_EQ(reader.prepare("24", "16"), BlockReader::Prepared::Ready);
    reader.startContinuous();
    // Each turn makes one read, so five turns account for the count of 5 checked after the hold.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reader.turn(), BlockReader::Turn::Read);
    {
        // A box elsewhere (or an upload) holds polls off: no read goes out.
        const PollingHold hold(shell.controllerSession);
        EXPECT_EQ(reader.turn(), BlockReader::Turn::Held);
    }
    EXPECT_EQ(reader.readCount(), 5);
    // The request alone does not end the run. The next turn sees it, beeps once and reports
    // Finished, and turns after that report Idle.
    reader.requestStop();  // a click or a key
    EXPECT_EQ(reader.turn(), BlockReader::Turn::Finished);
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(reader.turn(), BlockReader::Turn::Idle);
}

TEST_F(BlockReadTest, FirstCloseDuringAContinuousReadStopsItTheSecondCloses)
{
    connect(typeCodeTov);
    BlockReader reader(shell);
    EXPECT_TRUE(reader.mayClose()) << "nothing runs: the dialog may close";
    ASSERT_EQ(reader.prepare("24", "16"), BlockReader::Prepared::Ready);
    reader.startContinuous();
    reader.turn();
    // mayClose is more than a query: while a read runs it answers false and also asks for the
    // stop. That is why the next turn is Finished although requestStop was never called.
    EXPECT_FALSE(reader.mayClose());
    EXPECT_EQ(reader.turn(), BlockReader::Turn::Finished);
    EXPECT_TRUE(reader.mayClose());
}

}  // namespace
}  // namespace kvx::test
