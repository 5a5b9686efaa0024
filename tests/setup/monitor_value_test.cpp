/*
 * Checks how a monitor item turns bytes of a controller's block into shown text. decodeMonitorRaw
 * picks the item's bytes by offset and data type, with the byte order depending on the controller
 * type, and yields 32 raw bits or nothing. showMonitorValue then scales those bits, or compares
 * them for a logical item, and formats the result through the bounded format functions. The stages
 * are tested apart, so raw values are handed to the later ones directly.
 */
#include "setup/monitor_value.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kvx {
namespace {

// k is set to 1 so that the linear formula leaves a raw value as it is until a test changes it; k
// = 0 selects the conversion on type 7.
MonitorItem item(char itemType, char dataType, int offset, const char* format = "%d")
{
    MonitorItem m;
    m.itemType = itemType;
    m.dataType = dataType;
    m.offset = offset;
    m.format = format;
    m.k = 1;
    return m;
}

struct DecodeCase {
    char dataType;
    std::uint8_t typeCode;
    std::vector<std::uint8_t> bytes;
    std::uint32_t expected;
};

TEST(MonitorValue, DecodesByDataTypeAndControllerType)
{
    const DecodeCase cases[] = {
        {'C', 2, {0xFE}, 0xFFFFFFFE},                       // signed byte
        {'B', 2, {0xFE}, 0xFE},                             // other: as copied
        {'I', 2, {0x34, 0x12}, 0x1234},                     // little-endian
        {'I', 2, {0x00, 0x80}, 0xFFFF8000},                 // sign-extended
        {'I', 9, {0x12, 0x34}, 0x1234},                     // big-endian on 9 and 10
        {'I', 10, {0x80, 0x00}, 0xFFFF8000},
        {'W', 9, {0x34, 0x12}, 0x1234},                     // W stays in block order
        {'D', 10, {0x78, 0x56, 0x34, 0x12}, 0x12345678},    // so does D
        {'L', 9, {0x12, 0x34, 0x56, 0x78}, 0x12345678},     // L big-endian on 9
        {'L', 2, {0xFF, 0x0F, 0x34, 0x12}, 0x00000FFF},     // 16-bit rule: low word below 0x1000
        {'L', 2, {0x01, 0xF0, 0x34, 0x12}, 0xFFFFF001},     // above 0xF000
        {'L', 2, {0x00, 0x50, 0x34, 0x12}, 0x12345000},     // otherwise as read
        {'M', 9, {1, 2, 3, 4, 5, 6, 7, 8}, 0x04030201},     // only the first 4 of 8 bytes
    };
    for (const DecodeCase& c : cases) {
        std::array<std::uint8_t, 64> block{};
        // The bytes start at offset 4 rather than 0, so a decoder that ignored the offset would
        // read zeros and fail. Even the 8-byte M item ends at 12, inside the block length of 16.
        std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + 4);
        const auto raw = decodeMonitorRaw(item('H', c.dataType, 4), block, 16, c.typeCode);
        ASSERT_TRUE(raw) << c.dataType << int(c.typeCode);
        EXPECT_EQ(*raw, c.expected) << c.dataType << " type " << int(c.typeCode);
    }
}

TEST(MonitorValue, ItemsOutsideTheBlockShowNothing)
{
    std::array<std::uint8_t, 64> block{};
    EXPECT_FALSE(decodeMonitorRaw(item('H', 'I', 7), block, 8, 2));   // one byte past the block
    EXPECT_TRUE(decodeMonitorRaw(item('H', 'I', 6), block, 8, 2));
    // 62 + 4 = 66 passes the 64 bytes of the buffer although the stated length of 200 would allow
    // it, so both bounds have to hold.
    EXPECT_FALSE(decodeMonitorRaw(item('H', 'D', 62), block, 200, 2));  // beyond 64
    EXPECT_FALSE(decodeMonitorRaw(item('H', 'W', -1), block, 8, 2));
}

TEST(MonitorValue, ScaledValuesAndTypeSevenConversion)
{
    MonitorItem f = item('F', 'I', 0, "%7.1f");
    f.k = 0.1f;
    f.zero = 10;
    f.add = 5;
    EXPECT_EQ(showMonitorValue(f, 0xFFFFFF9Cu /* -100 */, 2, {})->text, "   -6.0");
    int conversions = 0;
    const MonitorConversion conv = [&](std::uint16_t raw, float mode) {
        ++conversions;
        EXPECT_EQ(raw, 100);
        EXPECT_EQ(mode, 2.0f);
        return 42.0f;
    };
    // On type 7 a k of 0 hands the raw value to the conversion, with zero as its mode. The result
    // is shown as it comes: add is still 5 here, yet the text is 42.0 and not 47.0.
    f.k = 0;
    f.zero = 2;
    EXPECT_EQ(showMonitorValue(f, 100, 7, conv)->text, "   42.0");
    EXPECT_EQ(conversions, 1);
    f.k = 1;  // any other k: the linear formula
    f.zero = 0;
    f.add = 0;
    EXPECT_EQ(showMonitorValue(f, 100, 7, conv)->text, "  100.0");
    EXPECT_EQ(conversions, 1);
}

TEST(MonitorValue, LogicalItemsAndEmptyTexts)
{
    MonitorItem l = item('L', 'W', 0);
    l.mask = 0x0002;
    l.compare = 0x0002;
    l.textEqual = "ON";
    EXPECT_EQ(showMonitorValue(l, 0x0003, 2, {})->text, "ON");
    // The key is the masked value, 0x0003 & 0x0002 = 2, not the raw word.
    EXPECT_EQ(showMonitorValue(l, 0x0003, 2, {})->key, 2u);
    EXPECT_EQ(showMonitorValue(l, 0x0001, 2, {})->text, "");  // empty: nothing shown
    // The 'l' item compares with 20000 instead of using its mask. Under the mask rule the results
    // would be swapped: 20000 & 1 is 0, which would give LOW, and 19999 & 1 is 1, which would give
    // HIGH.
    MonitorItem big = item('l', 'W', 0);
    big.mask = 1;
    big.compare = 1;
    big.textEqual = "HIGH";
    big.textNotEqual = "LOW";
    EXPECT_EQ(showMonitorValue(big, 20000, 2, {})->text, "HIGH");
    EXPECT_EQ(showMonitorValue(big, 19999, 2, {})->text, "LOW");
    // A T item has no value at all, unlike an item with an empty text, which yields a result whose
    // text is empty.
    EXPECT_FALSE(showMonitorValue(item('T', 'W', 0), 1, 2, {}));
}

TEST(MonitorValue, OnlyCheckedFormatsAreUsedAndTextIsBounded)
{
    EXPECT_EQ(formatMonitorInt("%6u", 42), "    42");
    EXPECT_EQ(formatMonitorInt("%x%%", 255), "ff%");
    EXPECT_EQ(formatMonitorInt("%40d", 1).size(), maxMonitorText);
    EXPECT_EQ(formatMonitorFloat("%40.20f", 1.5).size(), maxMonitorText);
    // A refused format gives an empty text and is not passed on to printf, where a second
    // conversion or a '*' would read arguments that were not given.
    for (const char* bad : {"%s", "%n", "%d%d", "%*d", "%f", "abc", "%", "%99d"})
        EXPECT_EQ(formatMonitorInt(bad, 1), "") << bad;
    // What the setup reader accepts is printed: an 'l' length is taken as the value's own.
    EXPECT_EQ(formatMonitorInt("%ld", 7), "7");
    EXPECT_EQ(formatMonitorFloat("%7.1lf", 2.5), "    2.5");
    for (const char* bad : {"%d", "%s", "%.99f", "%Lf"})
        EXPECT_EQ(formatMonitorFloat(bad, 1.0), "") << bad;
}

}  // namespace
}  // namespace kvx
