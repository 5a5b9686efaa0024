// Block Write's logic: the value in each size and format, the parsing rules,
// the byte order of SZZ and BIR and their 'W' request in either framing, a
// size or format change reading at once, link failures and the beep after
// Load Value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/controller_types.h"
#include "memtools/block_value.h"
#include "memtools/block_write.h"
#include "support/online_controller.h"
#include "support/sim_shell.h"

namespace kvx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Format = BlockValueFormat;

// One value with its size in bytes (1, 2 or 4) and the text it must be shown as.
struct FormatCase {
    std::uint32_t value;
    int size;
    Format format;
    const char* text;
};

// Hexadecimal is padded to two digits per byte and binary to eight, while decimal is not padded.
// The value is cut to the size first: 0x1FF as one byte is FF, so 255. In decimal one and two
// bytes are unsigned, so FFFF shows 65535, but four bytes are signed, so FFFFFFFF shows -1.
TEST(BlockValueTest, ValueShownInEachSizeAndFormat)
{
    for (const FormatCase& c : {
             FormatCase{0x41, 1, Format::Hex, "41"},
             FormatCase{0x1234, 1, Format::Hex, "34"},  // only the byte that is written
             FormatCase{0x1234, 2, Format::Hex, "1234"},
             FormatCase{0xBEEF, 4, Format::Hex, "0000BEEF"},
             FormatCase{0x41, 1, Format::Dec, "65"},
             FormatCase{0x1FF, 1, Format::Dec, "255"},
             FormatCase{0xFFFF, 2, Format::Dec, "65535"},
             FormatCase{0xFFFFFFFF, 4, Format::Dec, "-1"},
             FormatCase{0x05, 1, Format::Bin, "00000101"},
             FormatCase{0x8001, 2, Format::Bin, "1000000000000001"},
             FormatCase{0x80000000, 4, Format::Bin, "10000000000000000000000000000000"},
         })
        EXPECT_EQ(formatBlockValue(c.value, c.size, c.format), c.text) << c.value << " size " << c.size;
}

// The parser is given no size, so the expected value is the whole 32-bit result, whatever size the
// writer is set to.
struct ParseCase {
    const char* text;
    Format format;
    std::uint32_t value;
};

// Decimal and hexadecimal skip characters they don't know, but binary takes each one as a digit:
// "1 1" becomes 101, which is 5. 4294967297 is 2^32 + 1, so keeping 32 bits leaves 1. In the last
// check the "1" is the 33rd character and is not read, so the result is 0.
TEST(BlockValueTest, TextTakenByTheFormatsRules)
{
    for (const ParseCase& c : {
             ParseCase{"65", Format::Dec, 65},
             ParseCase{" 1,000 ", Format::Dec, 1000},      // other characters are skipped
             ParseCase{"-1", Format::Dec, 0xFFFFFFFF},      // what a DWord of all ones shows
             ParseCase{"4294967297", Format::Dec, 1},       // 32 bits kept
             ParseCase{"beef", Format::Hex, 0xBEEF},
             ParseCase{"0x1G2", Format::Hex, 0x12},          // X and G skipped
             ParseCase{"101", Format::Bin, 5},
             ParseCase{"2", Format::Bin, 0},                 // any character but "1" is a 0 bit
             ParseCase{"1 1", Format::Bin, 5},
             ParseCase{"", Format::Hex, 0},
         })
        EXPECT_EQ(parseBlockValue(c.text, c.format), c.value) << c.text;
    // At most 32 characters are read.
    EXPECT_EQ(parseBlockValue(std::string(32, '0') + "1", Format::Bin), 0u);
}

// Each test gets its own shell, so the shared block length, the beep count and the recorded bytes
// start afresh.
class BlockWriteTest : public ::testing::Test {
protected:
    sim::SimController& connect(std::uint8_t typeCode, ProtocolMode mode = ProtocolMode::Soh)
    {
        return connectStationB(shell, typeCode, mode);
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    SimShell shell;
};

TEST_F(BlockWriteTest, SetUpTakesTheSharedSize)
{
    // 16 is a valid length for Block Read but not a value size, so the writer falls back to 1 and
    // stores that in the shared field. A stored 4 is a valid size and is taken over when the next
    // writer is constructed.
    shell.controllerSession.blockTools.length = 16;  // Block Read's length
    BlockWriter writer(shell);
    EXPECT_EQ(writer.size(), 1);
    EXPECT_EQ(shell.controllerSession.blockTools.length, 1);
    shell.controllerSession.blockTools.length = 4;
    EXPECT_EQ(BlockWriter(shell).size(), 4);
}

TEST_F(BlockWriteTest, DecimalByteLoadsOneByteAndBeeps)
{
    auto& controller = connect(typeCodeTov);
    BlockWriter writer(shell);
    // The format is set before the load because it decides how the text is read: 65 in decimal is
    // the byte 0x41, in hexadecimal it would be 0x65.
    ASSERT_TRUE(writer.setFormat(Format::Dec, "300"));
    ASSERT_TRUE(writer.loadValue("300", "65"));
    EXPECT_EQ(controller.peek(0x0300, 1), Bytes{0x41});
    EXPECT_EQ(writer.valueText(), "65");
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

TEST_F(BlockWriteTest, SizeOrFormatChangeReadsAtOnce)
{
    auto& controller = connect(typeCodeTov);
    // This type keeps the low byte first, so 34 12 in memory is the word 1234.
    controller.poke(0x0300, Bytes{0x34, 0x12});
    BlockWriter writer(shell);
    ASSERT_TRUE(writer.setSize(2, "300"));
    EXPECT_EQ(writer.valueText(), "1234");
    EXPECT_EQ(shell.controllerSession.blockTools.length, 2) << "Block Read's length follows";
    // Memory is changed between the two calls so that the new text can only come from a fresh
    // read. The old word redrawn in binary would show 1234's bits instead of 2.
    controller.poke(0x0300, Bytes{0x02, 0x00});
    ASSERT_TRUE(writer.setFormat(Format::Bin, "300"));
    EXPECT_EQ(writer.valueText(), "0000000000000010");
    // In binary "2" counts as a 0 bit, so the value taken is 0, shown in the 16 digits of a
    // two-byte size.
    EXPECT_EQ(writer.takeValue("2"), "0000000000000000");
}

// SZZ and BIR keep the most significant byte first: memory 12 34 is the word
// 1234 there and 3412 on the other types; a load writes it back the same way,
// with the wide 'W' request that a controller of the framing takes.
struct OrderCase {
    // The word field is what the bytes 12 34 must show as on this type; the name becomes the
    // test's suffix.
    const char* name;
    std::uint8_t typeCode;
    ProtocolMode mode;
    const char* word;
    Bytes loadRequest;  // the request's first bytes when 0xABCD is loaded
};

class BlockWriteOrderTest : public BlockWriteTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(BlockWriteOrderTest, WordReadAndLoaded)
{
    const OrderCase& c = GetParam();
    auto& controller = connect(c.typeCode, c.mode);
    // The same bytes go to both places, so that each type finds them at the address it is asked
    // for. The types with the high byte first are tried at 10F000, which needs the wide request,
    // and the other at 300, within its two-byte address.
    controller.poke(0x10F000, Bytes{0x12, 0x34});
    controller.poke(0x0300, Bytes{0x12, 0x34});
    const char* address = bigEndianType(c.typeCode) ? "10F000" : "300";
    BlockWriter writer(shell);
    ASSERT_TRUE(writer.setSize(2, address));
    EXPECT_EQ(writer.valueText(), std::string(c.word));

    // setSize has already sent a read request. Without clearing the wire the recorded bytes would
    // start with that request and not with the load's.
    shell.bus.clearWire();
    ASSERT_TRUE(writer.loadValue(address, "ABCD"));
    const Bytes sent = shell.bus.hostBytes();
    ASSERT_GE(sent.size(), c.loadRequest.size());
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + static_cast<long>(c.loadRequest.size())), c.loadRequest);
    const std::uint32_t at = bigEndianType(c.typeCode) ? 0x10F000 : 0x0300;
    // The bytes are checked in the controller's memory as well as on the wire: ABCD is stored as
    // AB CD with the high byte first and as CD AB otherwise.
    EXPECT_EQ(controller.peek(at, 2), bigEndianType(c.typeCode) ? Bytes({0xAB, 0xCD}) : Bytes({0xCD, 0xAB}))
        << "the controller took the write";
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
}

// The SOH 'W' request has the address in four bytes, low byte first, before the count; the
// nine-bit one has the count first and three address bytes, high byte first. In both the data
// follows the type's own order, which is independent of the order of the address bytes. '7'
// carries a two-byte address.
INSTANTIATE_TEST_SUITE_P(
    Types, BlockWriteOrderTest,
    ::testing::Values(
        OrderCase{"szz_soh", typeCodeSzz, ProtocolMode::Soh, "1234",
                  {0x01, 'B', 'W', 0x00, 0xF0, 0x10, 0x00, 2, 0xAB, 0xCD}},
        OrderCase{"bir_soh", typeCodeBir, ProtocolMode::Soh, "1234",
                  {0x01, 'B', 'W', 0x00, 0xF0, 0x10, 0x00, 2, 0xAB, 0xCD}},
        OrderCase{"bir_ninebit", typeCodeBir, ProtocolMode::NineBit, "1234", {'B', 'W', 2, 0x10, 0xF0, 0x00, 0xAB, 0xCD}},
        OrderCase{"tov_soh", typeCodeTov, ProtocolMode::Soh, "3412", {0x01, 'B', '7', 0x00, 0x03, 2, 0xCD, 0xAB}}),
    [](const auto& info) { return info.param.name; });

TEST_F(BlockWriteTest, LoadValueReadsTheBytesBackAndSaysWhatTheControllerHolds)
{
    auto& controller = connect(typeCodeTov);
    BlockWriter writer(shell);
    ASSERT_TRUE(writer.setSize(2, "300"));
    // The limit 1000 is 03E8, and the load asks for 07D0, which is 2000, so the read-back differs.
    // The load still returns true: the transfer worked, and the box reports the difference.
    controller.faults.clampLimit = 1000;
    shell.scriptedHost.expect("The controller holds other values than were loaded:\n"
                              "Address 000300: loaded 07D0, read back 03E8",
                              "Load check");
    ASSERT_TRUE(writer.loadValue("300", "07D0"));
    EXPECT_EQ(writer.valueText(), "07D0") << "the typed value stays";
    EXPECT_EQ(shell.scriptedHost.beeps, 1) << "the beep, then the box";

    // A read that fails is a failed load.
    controller.faults.clampLimit.reset();
    // The fault is switched on from the read hook and not beforehand, so the write itself gets
    // through and only the read-back meets the bad check byte.
    controller.setReadHook([](sim::SimController& c, std::uint32_t, std::size_t) { c.faults.corruptCheck = true; });
    shell.scriptedHost.expect("KVX B: LRC CHECKSUM ERROR", "KVX COMMUNICATIONS");
    EXPECT_FALSE(writer.loadValue("300", "0010"));
}

// Four bytes from FFFE cover FFFE, FFFF, 10000 and 10001. Because the controller keeps its old
// zeros, the expected box can appear only if the read-back also ran across that boundary.
TEST_F(BlockWriteTest, AValueAcrossFFFFInNineBitModeIsReadBackToo)
{
    // Nine-bit mode reaches 24 bits on every type: a double word at FFFE ends at 10001.
    auto& controller = connect(typeCodeTov, ProtocolMode::NineBit);
    BlockWriter writer(shell);
    ASSERT_TRUE(writer.setSize(4, "FFFE"));
    controller.faults.keepOld = true;
    shell.scriptedHost.expect("The controller holds other values than were loaded:\n"
                              "Address 00FFFE: loaded 00001234, read back 00000000",
                              "Load check");
    EXPECT_TRUE(writer.loadValue("FFFE", "1234"));
}

TEST_F(BlockWriteTest, LinkFailureIsShownAndLeavesTheValue)
{
    auto& controller = connect(typeCodeTov);
    controller.poke(0x0300, Bytes{0x77});
    BlockWriter writer(shell);
    // A good read first puts 77 in the value, so that the check after the timeout can show that a
    // failed read does not replace it.
    ASSERT_TRUE(writer.readValue("300"));
    controller.faults.silent = true;
    shell.scriptedHost.expect("KVX B: TIMEOUT", "KVX COMMUNICATIONS");
    EXPECT_FALSE(writer.readValue("300"));
    EXPECT_EQ(writer.valueText(), "77");
    EXPECT_TRUE(shell.controllerSession.pollingEnabled);

    controller.faults.silent = false;
    controller.faults.nak = true;
    shell.scriptedHost.expect("KVX B: ACK NOT RECEIVED", "KVX COMMUNICATIONS");
    EXPECT_FALSE(writer.loadValue("300", "12"));
    // The count is 1 after a good read, a failed read and a failed load, so reads do not beep.
    EXPECT_EQ(shell.scriptedHost.beeps, 1) << "the beep follows a failed load too";
}

TEST_F(BlockWriteTest, AddressBeyondTheReachIsRefused)
{
    connect(typeCodeTov);
    BlockWriter writer(shell);
    shell.scriptedHost.expect("Address 010000 lies beyond FFFF, the highest address this controller's commands reach.",
                              "Write");
    EXPECT_FALSE(writer.loadValue("10000", "1"));
    EXPECT_TRUE(shell.bus.hostBytes().empty());
    // A refused address stops before any request goes out, so there is no beep either, unlike a
    // load that fails on the link.
    EXPECT_EQ(shell.scriptedHost.beeps, 0);
}

}  // namespace
}  // namespace kvx::test
