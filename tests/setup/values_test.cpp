// Parameter values: raw conversions, single reads and writes, read-all and
// load-all traffic against a simulated controller, tables, monitor values and
// the value texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "setup/session.h"
#include "setup/values.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"

namespace kvx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills the controller's memory before a test, so that a byte nobody wrote can be told from a
// written one. It must differ from the bytes the load-all test expects to be written.
constexpr std::uint8_t sentinel = 0xEE;

// Puts one descriptor at `index` and counts it.
ParamDescriptor& setParam(ControllerSession& s, int index, std::int32_t number, char kind, float offset = 0,
                          float scale = 0)
{
    auto& d = s.params[index];
    // Starts from an empty descriptor, so an offset, scale or limit from an earlier call at the
    // same index does not leak into the next case.
    d = ParamDescriptor{};
    d.number = number;
    d.kind = kind;
    d.offset = offset;
    d.scale = scale;
    // The count only grows: setting index 0 again after index 8 leaves it at 9. Table cells start
    // right after the last parameter, so this count also decides where the table tests find their
    // cells.
    s.paramCount = std::max(s.paramCount, index + 1);
    return d;
}

Bytes bytesOf(const RawValue& raw)
{
    // Copied into a vector so that the bytes compare by content and gtest can print them when they
    // differ.
    return Bytes(raw.view().begin(), raw.view().end());
}

// ---------------------------------------------------------------- conversions

struct ToRawCase {
    const char* what;
    std::uint8_t type;
    char kind;
    float offset;
    float scale;
    ValueCell cell;
    Bytes raw;
    ValueCell cellAfter;  // the caller's cell after the conversion
};

// For I, U and L the raw number is (value - offset) * scale, with a scale of 0 counting as no
// scaling, then rounded with halves away from zero: (7.25 - 10) * 2 = -5.5 gives -6, which is FA
// FF, or FF FA on type 9. Period coding on type 7 sends 750000 / value instead: 1000 gives 750
// (02EE), and 50 is first raised to 80, giving 9375 (249F).
TEST(ValueToRaw, ByteOrderScalingRoundingAndPeriods)
{
    const auto i = ValueCell::fromInt;
    const auto f = ValueCell::fromFloat;
    const ToRawCase cases[] = {
        {"W big-endian on type 9", 9, 'W', 0, 0, i(0x1234), {0x12, 0x34}, i(0x1234)},
        {"W little-endian on type 1", 1, 'W', 0, 0, i(0x1234), {0x34, 0x12}, i(0x1234)},
        {"D big-endian on type 10", 10, 'D', 0, 0, i(0x01020304), {1, 2, 3, 4}, i(0x01020304)},
        {"D little-endian on type 2", 2, 'D', 0, 0, i(0x01020304), {4, 3, 2, 1}, i(0x01020304)},
        {"I offset 10 scale 2: -5.5 rounds to -6", 1, 'I', 10, 2, f(7.25f), {0xFA, 0xFF}, f(7.25f)},
        {"I big-endian on type 9", 9, 'I', 10, 2, f(7.25f), {0xFF, 0xFA}, f(7.25f)},
        {"I 2.5 rounds away from zero", 1, 'I', 0, 0, f(2.5f), {0x03, 0x00}, f(2.5f)},
        {"I just below a half rounds down", 1, 'I', 0, 1, f(0.49999997f), {0x00, 0x00}, f(0.49999997f)},
        {"U above 32767", 1, 'U', 0, 0, f(40000.0f), {0x40, 0x9C}, f(40000.0f)},
        {"L scale 10", 1, 'L', 0, 10, f(-1.25f), {0xF3, 0xFF, 0xFF, 0xFF}, f(-1.25f)},
        {"L huge value saturates", 1, 'L', 0, 0, f(1e20f), {0xFF, 0xFF, 0xFF, 0x7F}, f(1e20f)},
        {"NaN writes 0", 1, 'I', 0, 0, f(std::nanf("")), {0x00, 0x00}, f(std::nanf(""))},
        {"B writes the low byte", 1, 'B', 0, 0, i(0x1FF), {0xFF}, i(0x1FF)},
        {"C writes the low byte", 1, 'C', 0, 0, i(-2), {0xFE}, i(-2)},
        {"G writes the low byte", 1, 'G', 0, 0, i(7), {0x07}, i(7)},
        {"type 7 period 50 is raised to 80", 7, 'I', 0, 0, f(50.0f), {0x9F, 0x24}, f(80.0f)},
        {"type 7 period 1000", 7, 'U', 0, 0, f(1000.0f), {0xEE, 0x02}, f(1000.0f)},
        {"type 7 scale 0 with an offset writes 0", 7, 'I', 2.5f, 0, f(500.0f), {0x00, 0x00}, f(500.0f)},
        {"type 7 with a scale is plain I", 7, 'I', 0, 1, f(50.0f), {0x32, 0x00}, f(50.0f)},
        {"type 7 W is a plain integer", 7, 'W', 0, 0, i(0x1234), {0x34, 0x12}, i(0x1234)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each row, so neither the type nor a descriptor carries over.
        ControllerSession s;
        s.identity.typeCode = c.type;
        setParam(s, 0, 1, c.kind, c.offset, c.scale);
        // A copy, because the conversion may change the caller's cell: the period of 50 comes back
        // as 80, the value that was really sent.
        ValueCell cell = c.cell;
        EXPECT_EQ(bytesOf(valueToRaw(s, 0, cell)), c.raw);
        // The NaN row can pass only if cells are not compared as plain floats, since a NaN never
        // equals itself. A change to the cell's equality has to keep this.
        EXPECT_EQ(cell, c.cellAfter);
    }
}

struct FromRawCase {
    const char* what;
    std::uint8_t type;
    char kind;
    float offset;
    float scale;
    Bytes raw;
    ValueCell cell;
    // Whether the cell holds a float (I, U, L) or an integer (the other letters). holdsFloat finds
    // this from the descriptor alone, without any raw bytes.
    bool isFloat;
};

// The way back is raw / scale + offset: FA FF is -6, and -6 / 2 + 10 = 7. Rounding on the way out
// is therefore not undone, as 7.25 was sent as the same -6. Period coding divides again, 750000 /
// 30000 = 25, after raising the raw number to at least 3000; it is read as signed, so FFFF is -1
// and ends up as 250 too.
TEST(RawToValue, ByteOrderSignsScalingAndPeriods)
{
    const auto i = ValueCell::fromInt;
    const auto f = ValueCell::fromFloat;
    const FromRawCase cases[] = {
        {"C is sign-extended", 1, 'C', 0, 0, {0xFF}, i(-1), false},
        {"B is zero-extended", 1, 'B', 0, 0, {0xFF}, i(255), false},
        {"other letters are bytes", 1, 'X', 0, 0, {0x80}, i(128), false},
        {"W little-endian", 1, 'W', 0, 0, {0x34, 0x12}, i(0x1234), false},
        {"W big-endian on type 9", 9, 'W', 0, 0, {0x12, 0x34}, i(0x1234), false},
        {"W is unsigned", 1, 'W', 0, 0, {0xFF, 0xFF}, i(0xFFFF), false},
        {"D big-endian on type 10", 10, 'D', 0, 0, {1, 2, 3, 4}, i(0x01020304), false},
        {"I r / s + o", 1, 'I', 10, 2, {0xFA, 0xFF}, f(7.0f), true},
        {"U r + o without a scale", 1, 'U', 1, 0, {0xFF, 0xFF}, f(65536.0f), true},
        {"L big-endian signed on type 9", 9, 'L', 0, 0, {0xFF, 0xFF, 0xFF, 0xF6}, f(-10.0f), true},
        {"type 7 raw 2000 is raised to 3000", 7, 'I', 0, 0, {0xD0, 0x07}, f(250.0f), true},
        {"type 7 raw 30000", 7, 'I', 0.5f, 0, {0x30, 0x75}, f(25.0f), true},
        {"type 7 raw is signed", 7, 'U', 0, 0, {0xFF, 0xFF}, f(250.0f), true},
        {"type 7 scale 0 with an offset reads as plain I", 7, 'I', 2, 0, {0x05, 0x00}, f(7.0f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerSession s;
        s.identity.typeCode = c.type;
        setParam(s, 0, 1, c.kind, c.offset, c.scale);
        EXPECT_EQ(rawToValue(s, 0, c.raw), c.cell);
        EXPECT_EQ(holdsFloat(s, 0), c.isFloat);
    }
}

TEST(RawToValue, PeriodCodingOnlyForTwoByteEngineeringKindsOfType7)
{
    ControllerSession s;
    s.identity.typeCode = 7;
    for (char kind : {'I', 'U'}) {
        setParam(s, 0, 1, kind);
        EXPECT_TRUE(periodCoded(s, 0)) << kind;
    }
    for (char kind : {'W', 'D', 'L', 'B'}) {
        setParam(s, 0, 1, kind);
        EXPECT_FALSE(periodCoded(s, 0)) << kind;
    }
    setParam(s, 0, 1, 'I', 1.0f);
    EXPECT_FALSE(periodCoded(s, 0));
    s.identity.typeCode = 1;
    // Set again to clear the offset of 1 given above; otherwise the offset alone would make the
    // answer false and the type would not be tested.
    setParam(s, 0, 1, 'I');
    EXPECT_FALSE(periodCoded(s, 0));
}

// ---------------------------------------------------------------- value texts

struct FormatCase {
    const char* what;
    ValueCell cell;
    // For the integer kinds a negative precision asks for hex and its size is the width of the
    // digit field; zero or more is a number of decimals. For the float kinds a negative precision
    // gives six decimals.
    int precision;
    char kind;
    std::string value;
    std::string limit;
};

// Hex at precision -4 is 10 - 4 = 6 blanks and the digits left-aligned in a field of 4, ten
// characters in all, which formatValue pads to 13. Decimals in formatValue line up on the point:
// 3.14, 300.00 and -5.0 have it as their ninth character, and 1234 ends at the eighth. formatLimit
// puts one blank first and aligns to the left. Text that is too long loses its right end.
TEST(FormatValue, ColumnsOfEveryForm)
{
    const auto i = ValueCell::fromInt;
    const auto f = ValueCell::fromFloat;
    const int huge = std::numeric_limits<int>::max();
    // The smallest int has no positive counterpart, so code that simply negates the precision to
    // get a width would overflow here.
    const int tiny = std::numeric_limits<int>::min();
    const FormatCase cases[] = {
        {"hex in 4 digits", i(0x1A), -4, 'W', "      1A     ", "      1A  "},
        {"hex wider than its field", i(0x1A), -1, 'W', "         1A  ", "         1A"},
        {"hex shows the low 16 bits", i(0x12345678), -4, 'D', "      5678   ", "      5678"},
        {"hex of a byte", i(0xAB), -2, 'B', "        AB   ", "        AB"},
        {"hex with no blanks", i(0x1A), -10, 'W', "1A           ", "1A        "},
        {"hex field past the column", i(0x1A), -20, 'W', "1A           ", "1A           "},
        {"hex with the smallest precision", i(0xBEEF), tiny, 'W', "BEEF         ", "BEEF         "},
        {"two decimals", f(3.14159f), 2, 'I', "       3.14  ", " 3.14        "},
        {"whole numbers", f(1234.4f), 0, 'L', "    1234     ", " 1234        "},
        {"six decimals", f(1.5f), 6, 'U', "     1.500000", " 1.500000    "},
        {"an integer kind is converted, not reinterpreted", i(300), 2, 'W', "     300.00  ", " 300.00      "},
        {"a negative integer kind", i(-5), 1, 'C', "      -5.0   ", " -5.0        "},
        {"D with decimals", i(-70000), 0, 'D', "  -70000     ", " -70000      "},
        {"a value wider than the column", f(1e30f), 0, 'I', " 100000001504", " 100000001504"},
        {"a huge precision", f(1.5f), huge, 'I', " 1.5000000000", " 1.5000000000"},
        {"a negative precision of a float kind", f(-1.0f), -3, 'I', " -1.000000   ", " -1.000000   "},
        {"the smallest precision of a float kind", f(-1.0f), tiny, 'I', " -1.000000   ", " -1.000000   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatValue(c.cell, c.precision, c.kind), c.value);
        EXPECT_EQ(formatLimit(c.cell, c.precision, c.kind), c.limit);
    }
}

// Runs both formatters over the edges: precisions on either side of the 10 and 13 character
// bounds, the ends of int, floats with 39 digits before the point, infinity and NaN, and the
// letter Z, which is handled as an integer kind.
TEST(FormatValue, NeverLeavesItsColumnWhateverThePrecisionOrValue)
{
    const int precisions[] = {std::numeric_limits<int>::min(), -1000, -14, -13, -11, -10, -9, -1, 0, 1, 4, 5,
                              12, 13, 150, 10000, std::numeric_limits<int>::max()};
    const float floats[] = {0.0f, -0.0f, 1e-38f, -3.4e38f, 3.4e38f, std::numeric_limits<float>::infinity(),
                            std::nanf(""), -123456.789f};
    const std::int32_t ints[] = {0, -1, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()};
    for (int p : precisions) {
        for (char kind : {'B', 'C', 'W', 'D', 'G', 'Z'})
            for (auto v : ints) {
                EXPECT_EQ(formatValue(ValueCell::fromInt(v), p, kind).size(), 13u) << p << kind << v;
                // At most 13 rather than exactly 13, because a hex limit is not padded: precision
                // -4 gives 10 characters, while FFFF at precision -1 follows nine blanks and fills
                // all 13.
                EXPECT_LE(formatLimit(ValueCell::fromInt(v), p, kind).size(), 13u) << p << kind << v;
            }
        for (char kind : {'I', 'U', 'L'})
            for (auto v : floats) {
                EXPECT_EQ(formatValue(ValueCell::fromFloat(v), p, kind).size(), 13u) << p << kind << v;
                EXPECT_EQ(formatLimit(ValueCell::fromFloat(v), p, kind).size(), 13u) << p << kind << v;
            }
    }
}

// Only index 0 has a descriptor here. An index before or past the parameters has no limits to
// apply, so the value comes back as it was given.
TEST(ClampToLimits, HoldsValuesWithinTheDescriptorsLimits)
{
    ControllerSession s;
    auto& d = setParam(s, 0, 1, 'I');
    d.minimum = -5;
    d.maximum = 10;
    EXPECT_EQ(clampToLimits(s, 12.5f, 0), 10.0f);
    EXPECT_EQ(clampToLimits(s, -7.0f, 0), -5.0f);
    EXPECT_EQ(clampToLimits(s, 3.0f, 0), 3.0f);
    EXPECT_EQ(clampToLimits(s, 12.5f, 1), 12.5f) << "no parameter at index 1";
    EXPECT_EQ(clampToLimits(s, 12.5f, -1), 12.5f);
}

// ---------------------------------------------------------------- traffic

// A session addressing station 'B' on a simulated line with one controller.
class ValuesLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ports[0].devicePath = "sim";
        // Kept short because the tests with a silent controller have to sit through the wait for a
        // reply.
        settings.replyTimeoutMs = 20;
        session.identity.stationId = 'B';
        session.identity.typeCode = 1;
        // Needed for the read-all tests: an offline session is refused before anything is sent.
        session.identity.online = true;
    }
    void TearDown() override { host.verifyAllShown(); }

    // Puts station B on the line and opens the port, so it comes before any traffic and is called
    // once in a test. It also gives the session the type under test, on which byte order and
    // period coding depend.
    sim::SimController& controller(std::uint8_t typeCode = 1)
    {
        session.identity.typeCode = typeCode;
        auto& c = bus.add('B', 19200, ProtocolMode::Soh, sim::Generation::Newer);
        c.fill(0x8000, 0x400, sentinel);
        // EXPECT and not ASSERT: gtest's fatal checks return without a value and so cannot be used
        // in a function that returns one.
        EXPECT_TRUE(port.openPort(19200, '1')) << port.lastError();
        return c;
    }
    void expectTimeoutBox(char station = 'B')
    {
        host.expect(std::string("KVX ") + station + ": TIMEOUT", "KVX COMMUNICATIONS");
    }
    // Each parameter number stands for two bytes: number 0x10 is at 0x8120. A four-byte D at 0x14
    // therefore takes 0x15 as well, and the next free number is 0x16.
    std::uint32_t addressOf(std::int32_t number) const { return 0x8100u + 2u * static_cast<std::uint32_t>(number); }

    // The order of these members matters. They are built from top to bottom, and the port is given
    // the settings and the bus, the link the port, the settings, the session's identity and the
    // host; they are destroyed the other way round.
    sim::SimBus bus;
    SerialSettings settings;
    ControllerSession session;
    ScriptedHost host;
    SerialPort port{settings, sim::simOrHostFactory(bus)};
    Link link{port, settings, session.identity, host};
};

// All values land in one row of cells: the five parameters in 0 to 4, the velocity entries in 5 to
// 8 and the position entry in 9 and 10. The stored table goes to tableValues instead. Unlike in a
// load, the G heading is read like any other parameter.
TEST_F(ValuesLinkTest, ReadAllReadsParametersTablesAndTheStoredTable)
{
    auto& c = controller();
    setParam(session, 0, 0x10, 'W');
    setParam(session, 1, 0x11, 'G');
    setParam(session, 2, 0x12, 'I', 10, 2);
    setParam(session, 3, 0x14, 'D');
    setParam(session, 4, 0x16, 'C');
    c.poke(addressOf(0x10), Bytes{0x34, 0x12});
    c.poke(addressOf(0x11), Bytes{0x05});
    c.poke(addressOf(0x12), Bytes{0xFA, 0xFF});
    c.poke(addressOf(0x14), Bytes{0x78, 0x56, 0x34, 0x12});
    c.poke(addressOf(0x16), Bytes{0x80});

    // Velocity table: 2 entries at number 0x40, columns scaled 1 and 10.
    session.velocityTablePresent = true;
    session.velocityEntries = 2;
    session.tableColumns[0].number = 0x40;
    session.tableColumns[1].number = 0x41;
    session.tableColumns[1].scale = 10;
    // Four bytes per entry, first column first: the words are 1, 100, -1 and 200. With the second
    // column's scale of 10 they read as 1, 10, -1 and 20.
    c.poke(addressOf(0x40), Bytes{0x01, 0x00, 0x64, 0x00, 0xFF, 0xFF, 0xC8, 0x00});
    // Position table: 1 entry at number 0x50, offset 1.
    session.positionTablePresent = true;
    session.positionEntries = 1;
    session.tableColumns[2].number = 0x50;
    session.tableColumns[2].offset = 1;
    session.tableColumns[3].number = 0x51;
    c.poke(addressOf(0x50), Bytes{0x02, 0x00, 0x03, 0x00});
    // Stored table: room for 6, five values then the end mark.
    session.tablePresent = true;
    session.table.address = 0x9000;
    session.table.pointCount = 6;
    session.table.scale = 2;
    // Words 2, 4, 6, 8 and -2, halved by the scale to 1, 2, 3, 4 and -1. The sixth word, 0x8000,
    // ends the table and is not counted, so five values remain.
    c.poke(0x9000, Bytes{2, 0, 4, 0, 6, 0, 8, 0, 0xFE, 0xFF, 0x00, 0x80});

    // Starts true because it is ANDed at each read: one read that finds polling switched off turns
    // it false.
    bool pollingDuringRead = true;
    c.setReadHook([&](sim::SimController&, std::uint32_t, std::size_t) { pollingDuringRead &= session.pollingEnabled; });

    const ValuesRead read = readAll(link, session, host);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read.complete);
    EXPECT_FALSE(session.currentValuesUnread);
    EXPECT_FALSE(pollingDuringRead);
    EXPECT_TRUE(session.pollingEnabled);
    EXPECT_FALSE(host.waitCursorOn);
    EXPECT_EQ(session.currentValues[0], ValueCell::fromInt(0x1234));
    EXPECT_EQ(session.currentValues[1], ValueCell::fromInt(5));
    EXPECT_EQ(session.currentValues[2], ValueCell::fromFloat(7.0f));
    EXPECT_EQ(session.currentValues[3], ValueCell::fromInt(0x12345678));
    EXPECT_EQ(session.currentValues[4], ValueCell::fromInt(-128));
    const std::vector<float> tables{1.0f, 10.0f, -1.0f, 20.0f, 3.0f, 3.0f};
    for (std::size_t k = 0; k < tables.size(); ++k)
        EXPECT_EQ(session.currentValues[5 + k], ValueCell::fromFloat(tables[k])) << "table cell " << 5 + k;
    ASSERT_EQ(session.tableValueCount, 5);
    EXPECT_EQ(std::vector<float>(session.tableValues.begin(), session.tableValues.begin() + 5),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, -1.0f}));
}

TEST_F(ValuesLinkTest, ReadAllIsRefusedOfflineWithoutTraffic)
{
    controller();
    setParam(session, 0, 0x10, 'W');
    session.identity.online = false;
    // Cleared after the port is open, so that the check below sees only what readAll sends. With
    // an open port and a controller present, being offline is the only reason for the refusal.
    bus.clearWire();
    EXPECT_FALSE(readAll(link, session, host));
    EXPECT_TRUE(bus.hostBytes().empty());
}

// The first request is still answered, the second runs into the timeout, and the third and fourth
// parameters are not tried. This gives one box and one beep for the whole read, with the values
// left marked as unread.
TEST_F(ValuesLinkTest, ReadAllStopsAtTheFirstFailureAndTurnsPollingBackOn)
{
    auto& c = controller();
    for (int i = 0; i < 4; ++i)
        setParam(session, i, 0x10 + i, 'W');
    // The controller falls silent once the first parameter is read.
    c.setReadHook([&](sim::SimController& self, std::uint32_t address, std::size_t) {
        if (address == addressOf(0x10))
            self.faults.silent = true;
    });
    expectTimeoutBox();
    EXPECT_FALSE(readAll(link, session, host));
    EXPECT_TRUE(session.currentValuesUnread);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(c.requestsAnswered, 1u) << "nothing is read after the failure";
    EXPECT_TRUE(session.pollingEnabled);
    EXPECT_FALSE(host.waitCursorOn);
}

// The session claims far more entries than there are cells. Ten parameters leave 690 of the 700
// cells, which is 345 velocity entries of two cells each and nothing for the position table.
TEST_F(ValuesLinkTest, TableReadsStayWithinTheCellsAndGoOnAfterAFailedEntry)
{
    auto& c = controller();
    for (int i = 0; i < 10; ++i)
        setParam(session, i, i, 'B');
    session.velocityTablePresent = true;
    session.velocityEntries = 1'000'000;
    session.positionTablePresent = true;
    session.positionEntries = std::numeric_limits<std::int32_t>::max();
    session.tablePresent = true;
    session.table.pointCount = std::numeric_limits<std::int32_t>::max();
    session.table.address = 0x2000;
    session.tableColumns[0].number = 0x200;
    // Four bytes on is entry 1. Its first column belongs in cell 10 + 2 * 1 = 12, which is checked
    // below to show that the reading went on after entry 0 failed.
    c.poke(addressOf(0x200) + 4, Bytes{7, 0, 0, 0});
    // The first velocity entry answers with a bad check byte, three times.
    c.setReadHook([&](sim::SimController& self, std::uint32_t address, std::size_t) {
        // Set anew at each read, so the fault is gone as soon as another address is asked for, and
        // only entry 0 fails for good.
        self.faults.corruptCheck = address == addressOf(0x200);
    });
    host.expect("KVX B: LRC CHECKSUM ERROR", "KVX COMMUNICATIONS");
    const ValuesRead read = readAll(link, session, host);
    EXPECT_TRUE(read);  // the screens show what was read...
    EXPECT_FALSE(read.complete);  // ...but the values are marked, and no file is written from them
    EXPECT_TRUE(session.currentValuesUnread);
    // 10 parameters, (700 - 10) / 2 velocity entries (the first three times),
    // no position table (its cells would lie past 700), and 4500 stored
    // values in blocks of 4.
    EXPECT_EQ(c.requestsAnswered, 10u + 3u + 344u + 4500u / 4u);
    EXPECT_EQ(session.currentValues[12], ValueCell::fromFloat(7.0f)) << "entry 1 was read";
    EXPECT_EQ(session.tableValueCount, 4500);
    EXPECT_EQ(host.shown.size(), 1u);
}

struct LoadCase {
    std::uint8_t type;
    bool writesIndex3;
    bool warnsAboutValveCode;
    // Not simply the opposite of writesIndex3: on type 5 the parameter is not sent, yet the
    // current cell still takes the pending value.
    bool keepsCurrentCell3;
};

// One controller serves all rows while the type changes between them. Index 3 is sent only on type
// 1; the other three types skip it and show the valve code box.
TEST_F(ValuesLinkTest, LoadAllWritesAllButHeadingsAndTheTypeRulesForIndex3)
{
    const LoadCase cases[] = {
        {1, true, false, false},
        {2, false, true, true},
        {5, false, true, false},
        {9, false, true, true},
    };
    auto& c = controller();
    // 0 W, 1 G heading, 2 B, 3 W, 4..7 W, 8 I
    setParam(session, 0, 0x10, 'W');
    setParam(session, 1, 0x11, 'G');
    setParam(session, 2, 0x12, 'B');
    for (int i = 3; i < 8; ++i)
        setParam(session, i, 0x10 + 2 * i, 'W');
    // With a scale of 10, the pending 1.5 is sent as 15.
    setParam(session, 8, 0x30, 'I', 0, 10);
    for (const auto& lc : cases) {
        SCOPED_TRACE(int(lc.type));
        session.identity.typeCode = lc.type;
        // Memory and current values are reset for each row; otherwise words left by the row before
        // could pass for new ones, or hide that index 3 was skipped.
        c.fill(0x8000, 0x400, sentinel);
        std::fill(session.currentValues.begin(), session.currentValues.end(), ValueCell{});
        for (int i = 0; i < 8; ++i)
            session.pendingValues[i] = ValueCell::fromInt(0x0100 + i);
        session.pendingValues[8] = ValueCell::fromFloat(1.5f);
        // Differs from the pending 0x0103, so the check below can tell a cell that was kept from
        // one that was copied.
        session.currentValues[3] = ValueCell::fromInt(0x7777);
        if (lc.warnsAboutValveCode)
            host.expect("The Pelorin has detected changes to Valve Code Settings.  It is recommended that you open "
                        "the Valve Code Screen and press the Load Button to ensure the valve is designated as "
                        "custom if necessary.",
                        "Pelorin");

        ASSERT_TRUE(loadAll(link, session, host));
        host.verifyAllShown();

        const bool big = lc.type == 9;
        // The expected two bytes in the order of the type: 0x0103 is 01 03 on type 9 and 03 01 on
        // the others.
        const auto word = [&](int v) { return big ? Bytes{std::uint8_t(v >> 8), std::uint8_t(v)}
                                                  : Bytes{std::uint8_t(v), std::uint8_t(v >> 8)}; };
        EXPECT_EQ(c.peek(addressOf(0x10), 2), word(0x0100));
        EXPECT_EQ(c.peek(addressOf(0x11), 1), (Bytes{sentinel})) << "a heading is not written";
        // The pending value is 0x0102, but a B parameter sends only its low byte.
        EXPECT_EQ(c.peek(addressOf(0x12), 1), (Bytes{0x02}));
        const Bytes untouched{sentinel, sentinel};
        EXPECT_EQ(c.peek(addressOf(0x16), 2), lc.writesIndex3 ? word(0x0103) : untouched);
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(c.peek(addressOf(0x10 + 2 * i), 2), word(0x0100 + i)) << i;
        EXPECT_EQ(c.peek(addressOf(0x30), 2), word(15));
        const ValueCell cell3 = ValueCell::fromInt(lc.keepsCurrentCell3 ? 0x7777 : 0x0103);
        EXPECT_EQ(session.currentValues[3], cell3);
        EXPECT_EQ(session.currentValues[8], ValueCell::fromFloat(1.5f));
        EXPECT_TRUE(session.pollingEnabled);
    }
}

TEST_F(ValuesLinkTest, LoadAllWritesBothTableColumnsWordByWord)
{
    auto& c = controller();
    setParam(session, 0, 0x10, 'W');
    session.velocityTablePresent = true;
    session.velocityEntries = 2;
    session.tableColumns[0].number = 0x40;
    session.tableColumns[1].number = 0x40;
    session.tableColumns[1].scale = 10;
    session.positionTablePresent = true;
    session.positionEntries = 1;
    session.tableColumns[2].number = 0x50;
    session.tableColumns[2].offset = 1;
    session.tableColumns[3].number = 0x50;
    const float cells[] = {1.0f, 2.5f, -2.7f, 0.04f, 3.0f, 2.5f};
    // The table cells start at 1 because one parameter comes before them.
    for (int k = 0; k < 6; ++k)
        session.pendingValues[1 + k] = ValueCell::fromFloat(cells[k]);

    ASSERT_TRUE(loadAll(link, session, host));
    // Velocity: 1, 25, -2 (-2.7 + 0.5 truncated toward zero), 0 (0.4 + 0.5).
    EXPECT_EQ(c.peek(addressOf(0x40), 8), (Bytes{0x01, 0x00, 0x19, 0x00, 0xFE, 0xFF, 0x00, 0x00}));
    // Position: (3 - 1) = 2, then 2.5 + 0.5 = 3.
    EXPECT_EQ(c.peek(addressOf(0x50), 4), (Bytes{0x02, 0x00, 0x03, 0x00}));
    // The current cell takes the pending value as entered, not the rounded -2 that was sent.
    EXPECT_EQ(session.currentValues[3], ValueCell::fromFloat(-2.7f));
}

TEST_F(ValuesLinkTest, LoadAllThatFailsInATableKeepsTheCurrentValues)
{
    auto& c = controller();
    c.faults.silent = true;
    // Without parameters the table cells start at 0, so the pending 5 below is the first velocity
    // word, the very one that fails.
    session.paramCount = 0;
    session.velocityTablePresent = true;
    session.velocityEntries = 3;
    session.positionTablePresent = true;
    session.positionEntries = 3;
    session.pendingValues[0] = ValueCell::fromFloat(5.0f);
    // The velocity table stops at its first word; the position table is still tried.
    expectTimeoutBox();
    expectTimeoutBox();
    EXPECT_FALSE(loadAll(link, session, host));
    EXPECT_EQ(host.beeps, 2);
    EXPECT_EQ(session.currentValues[0], ValueCell{});
    EXPECT_TRUE(session.pollingEnabled);
    EXPECT_FALSE(host.waitCursorOn);
}

// A refusal counts as an answer, so a count of 1 shows both that the refused write was not
// repeated and that the second parameter was not sent. The pending 9 does not become the current
// value.
TEST_F(ValuesLinkTest, LoadAllStopsAtAFailedParameter)
{
    auto& c = controller();
    c.faults.nak = true;
    setParam(session, 0, 0x10, 'W');
    setParam(session, 1, 0x11, 'W');
    session.pendingValues[0] = ValueCell::fromInt(9);
    host.expect("KVX B: ACK NOT RECEIVED", "KVX COMMUNICATIONS");
    EXPECT_FALSE(loadAll(link, session, host));
    EXPECT_EQ(c.requestsAnswered, 1u);
    EXPECT_EQ(session.currentValues[0], ValueCell{});
    EXPECT_TRUE(session.pollingEnabled);
}

// The write itself still goes to station B, whose memory holds the new id afterwards; only then
// does the session switch to C. In this test no controller answers to C, so this has to be the
// last request.
TEST_F(ValuesLinkTest, WritingTheStationIdParameterChangesTheStation)
{
    auto& c = controller();
    setParam(session, 0, 0x10, 'W');
    setParam(session, 1, 0x11, 'W');
    session.stationIdParam = 1;
    ValueCell other = ValueCell::fromInt('C');
    ASSERT_EQ(writeParam(link, session, host, 0, other), LinkError::None);
    EXPECT_EQ(session.identity.stationId, 'B') << "not the station id parameter";
    ValueCell id = ValueCell::fromInt('C');
    ASSERT_EQ(writeParam(link, session, host, 1, id), LinkError::None);
    EXPECT_EQ(c.peek(addressOf(0x11), 2), (Bytes{'C', 0x00}));
    EXPECT_EQ(session.identity.stationId, 'C');
}

// Each of the four calls reports its own failure with one beep and one box, and also returns the
// error, so a caller need not show it again. A failed read leaves the caller's cell as it was.
TEST_F(ValuesLinkTest, ASilentControllerBeepsAndShowsTheLinkError)
{
    auto& c = controller();
    c.faults.silent = true;
    setParam(session, 0, 0x10, 'W');
    ValueCell cell = ValueCell::fromInt(42);
    expectTimeoutBox();
    EXPECT_EQ(readParam(link, session, host, 0, cell), LinkError::Timeout);
    EXPECT_EQ(cell, ValueCell::fromInt(42));
    expectTimeoutBox();
    EXPECT_EQ(writeParam(link, session, host, 0, cell), LinkError::Timeout);
    expectTimeoutBox();
    EXPECT_EQ(saveInController(link, session, host, -1), LinkError::Timeout);
    expectTimeoutBox();
    EXPECT_EQ(writeTableWord(link, session, host, 'V', 0, 0, cell), LinkError::Timeout);
    EXPECT_EQ(host.beeps, 4);
}

TEST_F(ValuesLinkTest, IndicesOutsideTheParametersSendNothing)
{
    controller();
    setParam(session, 0, 0x10, 'W');
    bus.clearWire();
    ValueCell cell;
    EXPECT_EQ(readParam(link, session, host, 1, cell), LinkError::EmptyRequest);
    EXPECT_EQ(writeParam(link, session, host, -1, cell), LinkError::EmptyRequest);
    // The test above gets as far as a timeout with table V and indices 0 and 0, so here it is the
    // letter Q, and then the index 2, that stop the request before it is sent.
    EXPECT_EQ(writeTableWord(link, session, host, 'Q', 0, 0, cell), LinkError::EmptyRequest);
    EXPECT_EQ(writeTableWord(link, session, host, 'V', 2, 0, cell), LinkError::EmptyRequest);
    EXPECT_TRUE(bus.hostBytes().empty());
}

struct SaveCase {
    std::uint8_t type;
    int index;
    std::uint8_t selector;
};

// On types 1 and 7 a parameter's index is turned into its number: index 1 sends 0x45 and index 0
// sends 0x30. Types 9 and 10 send the index itself for 0 and 1. An index of -1 names no parameter
// and has its own selector: 0x2F on type 1, 99 on type 7 and 1 on type 10.
TEST_F(ValuesLinkTest, SaveInControllerSelectsByTypeAndIndex)
{
    auto& c = controller();
    // Numbers far from the indices 0 and 1, so that a selector made from the wrong one of the two
    // is noticed.
    setParam(session, 0, 0x30, 'W');
    setParam(session, 1, 0x45, 'W');
    const SaveCase cases[] = {
        {1, 1, 0x45}, {1, -1, 0x2F}, {7, -1, 99}, {7, 0, 0x30}, {9, 0, 0}, {9, 1, 1}, {10, -1, 1}, {10, 0, 0},
    };
    for (const auto& sc : cases) {
        session.identity.typeCode = sc.type;
        ASSERT_EQ(saveInController(link, session, host, sc.index), LinkError::None);
    }
    Bytes expected;
    for (const auto& sc : cases)
        expected.push_back(sc.selector);
    // Compared as a whole list, so a store that is missing, repeated or out of order fails as
    // well.
    EXPECT_EQ(c.storesReceived, expected);
}

struct MonitorCase {
    const char* what;
    std::uint16_t raw;
    float mode;
    std::uint8_t rangeByte;
    std::int16_t percentBase;
    float expected;
};

// Mode 0 is a period, 750000 / raw: 2000 gives 375, 5 is raised to 10 and gives 75000, and 65535
// gives 0. Mode 1 is a pressure whose range depends on bit 0x02 of the byte at 0x0F. Mode 2 is raw
// * 100 / base with the signed word at 0x9E: 50 * 100 / 200 = 25, and a base of 0 gives 0 instead
// of a division. Other modes give 0.
TEST_F(ValuesLinkTest, ConvertMonitorValueModes)
{
    auto& c = controller(7);
    const MonitorCase cases[] = {
        {"period", 2000, 0, 0, 0, 375.0f},
        {"period 65535 is 0", 0xFFFF, 0, 0, 0, 0.0f},
        {"period raised to 10", 5, 0, 0, 0, 75000.0f},
        {"pressure, low range", 16384, 1, 0x02, 0, 77.0f},
        {"pressure, high range", 16384, 1, 0x00, 0, 155.0f},
        {"pressure, negative truncates toward zero", 0xBFFF, 1, 0x00, 0, -155.0f},
        {"percent", 50, 2, 0, 200, 25.0f},
        {"percent of a negative base", 50, 2, 0, -400, -12.5f},
        {"percent of 0", 50, 2, 0, 0, 0.0f},
        {"mode truncated to 2", 50, 2.9f, 0, 200, 25.0f},
        {"unknown mode", 50, 3, 0, 200, 0.0f},
        {"negative mode", 50, -1, 0, 200, 0.0f},
        {"not a number", 50, std::nanf(""), 0, 200, 0.0f},
        {"huge mode", 50, 1e30f, 0, 200, 0.0f},
    };
    for (const auto& mc : cases) {
        SCOPED_TRACE(mc.what);
        c.poke(0x0F, Bytes{mc.rangeByte});
        // Low byte first, as type 7 stores its words: -400 is 0xFE70 and goes in as 70 FE.
        c.poke(0x9E, Bytes{std::uint8_t(mc.percentBase), std::uint8_t(std::uint16_t(mc.percentBase) >> 8)});
        EXPECT_EQ(convertMonitorValue(link, session, host, mc.raw, mc.mode), mc.expected);
    }
}

// A failed read counts as 0. For the pressure that means bit 0x02 is clear, so the high range
// applies and 16384 gives 155; for the percentage it means a base of 0 and so a result of 0. The
// caller gets a number either way, and only the box and the beep tell of the failure.
TEST_F(ValuesLinkTest, ConvertMonitorValueReportsAFailedRangeReadAndGoesOn)
{
    auto& c = controller(7);
    c.faults.silent = true;
    expectTimeoutBox();
    EXPECT_EQ(convertMonitorValue(link, session, host, 16384, 1), 155.0f);
    expectTimeoutBox();
    EXPECT_EQ(convertMonitorValue(link, session, host, 50, 2), 0.0f);
    EXPECT_EQ(host.beeps, 2);
}

}  // namespace
}  // namespace kvx::test
