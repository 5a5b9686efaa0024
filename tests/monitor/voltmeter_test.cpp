// The panel voltmeter's logic: the conversions of every row kind as a table of
// cases, the panels per type code, the reads of a tick against the simulated
// line, redrawing only changed rows, the station switch, a failed read, and the
// moving demo blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "monitor/voltmeter.h"
#include "sim/demo_voltmeter.h"
#include "support/sim_shell.h"

namespace kvx::test {
namespace {

using P = VoltmeterPanel;

// Stores the value low byte first, in two's complement: -32736 is 0x8020 and gives 20 80. It
// writes at and at + 1, so at may be 46 at most in the 48-byte block.
void putInt16(std::array<std::uint8_t, 48>& a, std::size_t at, int value)
{
    a[at] = static_cast<std::uint8_t>(value & 0xFF);
    a[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Returns a pointer into the caller's vector, valid only as long as that vector is, or null when
// the type has no such row.
const VoltmeterValue* findValue(const std::vector<VoltmeterValue>& values, P panel, int channel)
{
    for (const auto& value : values)
        if (value.panel == panel && value.channel == channel)
            return &value;
    return nullptr;
}

struct ConversionCase {
    const char* name;
    std::uint8_t typeCode;
    // Applied to newly built readings, so a case sets only the bytes it is about.
    std::function<void(VoltmeterReadings&)> set;
    P panel;
    // Counts from 0 within the panel. For the analog inputs it also gives the place in block a,
    // two bytes each: channel 3 starts at byte 6.
    int channel;
    // Compared with its leading spaces, so the padded width of each kind of row is checked along
    // with the number.
    const char* text;
    PageColour colour;
};

TEST(VoltmeterValues, ConvertsEveryRowKind)
{
    // Some results worked out. Analog inputs: 32736 is 100 %, so 16368 gives 50.0. Divisor: 3000 /
    // 6000 gives 50.0, and a divisor under 3000, zero and negative included, counts as 3000, so
    // 3000 gives 100.0. Frequency: 750000 / count, so 0x02EE = 750 gives 1000.0; counts under 10
    // count as 10 and give 75000.0, which also avoids dividing by zero. In b[10], 0x10 enables
    // channel 2 and 0x01 channel 3. Port 0 is shown inverted: 0x0F reads 11110000.
    const ConversionCase cases[] = {
        {"analog input full scale", 2, [](auto& r) { putInt16(r.a, 0, 32736); }, P::AnalogInputs, 0, " 100.0",
         PageColour::Blue},
        {"analog input negative full scale", 2, [](auto& r) { putInt16(r.a, 6, -32736); }, P::AnalogInputs, 3,
         "-100.0", PageColour::Blue},
        {"analog input on type 7", 7, [](auto& r) { putInt16(r.a, 2, 16368); }, P::AnalogInputs, 1, "  50.0",
         PageColour::Blue},
        {"output byte centred", 2, [](auto& r) { r.a[17] = 0; }, P::AnalogOutputs, 0, " -50", PageColour::Blue},
        {"output word", 2, [](auto& r) { r.b[1] = 0xFF; r.b[2] = 0x7F; }, P::AnalogOutputs, 1, " 100.0",
         PageColour::Blue},
        {"type 1 output 1", 1, [](auto& r) { r.a[17] = 255; }, P::AnalogOutputs, 0, "  11", PageColour::Blue},
        {"type 1 output 2", 1, [](auto& r) { r.a[18] = 0; }, P::AnalogOutputs, 1, "  50", PageColour::Blue},
        {"type 1 output 3", 1, [](auto& r) { r.a[19] = 0; }, P::AnalogOutputs, 2, "  -5.0", PageColour::Blue},
        {"type 1 output 4", 1, [](auto& r) { r.a[20] = 255; }, P::AnalogOutputs, 3, "  50", PageColour::Blue},
        {"type 1 output 5", 1, [](auto& r) { r.b[1] = 0x01; r.b[2] = 0x80; }, P::AnalogOutputs, 4, "-100.0",
         PageColour::Blue},
        {"type 7 output 1", 7, [](auto& r) { putInt16(r.a, 46, -16368); }, P::AnalogOutputs, 0, " -50.0",
         PageColour::Blue},
        {"divisor above the floor", 7, [](auto& r) { putInt16(r.a, 14, 3000); r.divisor = 6000; },
         P::AnalogOutputs, 1, "  50.0", PageColour::Blue},
        {"divisor below the floor", 7, [](auto& r) { putInt16(r.a, 14, 3000); r.divisor = 1000; },
         P::AnalogOutputs, 1, " 100.0", PageColour::Blue},
        {"divisor zero", 7, [](auto& r) { putInt16(r.a, 14, 3000); r.divisor = 0; }, P::AnalogOutputs, 1,
         " 100.0", PageColour::Blue},
        {"divisor negative", 7, [](auto& r) { putInt16(r.a, 14, -3000); r.divisor = -5; }, P::AnalogOutputs, 1,
         "-100.0", PageColour::Blue},
        {"frequency", 7, [](auto& r) { r.b[10] = 0x10; r.b[2] = 0xEE; r.b[3] = 0x02; }, P::DigitalInputs, 2,
         "1000.0", PageColour::Blue},
        {"frequency count below 10", 7, [](auto& r) { r.b[10] = 0x01; r.b[0] = 3; }, P::DigitalInputs, 3,
         "75000.0", PageColour::Blue},
        {"frequency count zero", 7, [](auto& r) { r.b[10] = 0x01; }, P::DigitalInputs, 3, "75000.0",
         PageColour::Blue},
        {"frequency off", 7, [](auto& r) { r.b[10] = 0x01; r.b[2] = 5; }, P::DigitalInputs, 2, "   0",
         PageColour::Blue},
        {"range bit set", 7, [](auto& r) { r.rangeByte = 0x02; }, P::DigitalInputs, 4, "  NO", PageColour::Blue},
        {"range bit clear", 7, [](auto& r) { r.rangeByte = 0xFD; }, P::DigitalInputs, 4, " YES", PageColour::Blue},
        {"type 7 input bit", 7, [](auto& r) { r.b[11] = 0x02; }, P::DigitalInputs, 1, "  ON", voltmeterOnColour},
        {"type 7 output 1", 7, [](auto& r) { r.b[11] = 0x7F; }, P::DigitalOutputs, 0, " OFF", PageColour::Red},
        {"type 7 output 2", 7, [](auto& r) { r.b[11] = 0x40; }, P::DigitalOutputs, 1, "  ON", voltmeterOnColour},
        {"input bit set", 2, [](auto& r) { r.b[0] = 0x20; }, P::DigitalInputs, 5, "  ON", voltmeterOnColour},
        {"input bit clear", 2, [](auto& r) { r.b[0] = 0xDF; }, P::DigitalInputs, 5, " OFF", PageColour::Red},
        {"output bit 7", 2, [](auto& r) { r.b[0] = 0x80; }, P::DigitalOutputs, 1, "  ON", voltmeterOnColour},
        {"output from 0x3A bit 1", 5, [](auto& r) { r.outputs = 0x02; }, P::DigitalOutputs, 2, "  ON",
         voltmeterOnColour},
        {"output from 0x3A bit 4", 5, [](auto& r) { r.outputs = 0xEF; }, P::DigitalOutputs, 3, " OFF",
         PageColour::Red},
        {"type 1 output bit 5", 1, [](auto& r) { r.b[0] = 0x20; }, P::DigitalOutputs, 1, "  ON", voltmeterOnColour},
        {"type 1 output bit 7", 1, [](auto& r) { r.b[0] = 0x80; }, P::DigitalOutputs, 3, "  ON", voltmeterOnColour},
        {"active-low port", 1, [](auto& r) { r.ports[0] = 0x0F; }, P::ParallelInputs, 0, "11110000",
         PageColour::Blue},
        {"active-high port", 1, [](auto& r) { r.ports[2] = 0x0F; }, P::ParallelInputs, 2, "00001111",
         PageColour::Blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoltmeterReadings readings;
        c.set(readings);
        const auto values = voltmeterValues(c.typeCode, readings);
        const VoltmeterValue* value = findValue(values, c.panel, c.channel);
        // Stops the whole test, because the lines below dereference the pointer. Cases after the
        // failing one do not run.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->text, c.text);
        EXPECT_EQ(value->colour, c.colour);
    }
}

TEST(VoltmeterLayout, PanelsPerTypeCode)
{
    struct Expected {
        std::uint8_t typeCode;
        int rows;
        std::vector<std::pair<P, std::array<int, 3>>> panels;  // column, row, channels
    };
    // The row given for a panel is its header; channel n is on row + 1 + n. For type 2 the eight
    // analog inputs fill rows 2 to 9 and the output header is on row 11. Type 4 differs from type
    // 2 only in having seven analog inputs.
    const Expected cases[] = {
        {2, 16, {{P::AnalogInputs, {1, 1, 8}}, {P::AnalogOutputs, {1, 11, 2}}, {P::DigitalInputs, {37, 1, 6}},
                 {P::DigitalOutputs, {37, 9, 4}}}},
        {4, 16, {{P::AnalogInputs, {1, 1, 7}}, {P::AnalogOutputs, {1, 11, 2}}, {P::DigitalInputs, {37, 1, 6}},
                 {P::DigitalOutputs, {37, 9, 4}}}},
        {1, 19, {{P::AnalogInputs, {1, 1, 8}}, {P::AnalogOutputs, {1, 11, 5}}, {P::DigitalInputs, {37, 1, 4}},
                 {P::DigitalOutputs, {37, 7, 4}}, {P::ParallelInputs, {37, 13, 3}}}},
        {7, 16, {{P::AnalogInputs, {1, 1, 4}}, {P::AnalogOutputs, {1, 11, 2}}, {P::DigitalInputs, {37, 1, 5}},
                 {P::DigitalOutputs, {37, 9, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.typeCode));
        const VoltmeterLayout layout = voltmeterLayout(c.typeCode);
        EXPECT_EQ(layout.columns, 72);
        EXPECT_EQ(layout.rows, c.rows);
        // With equal counts, finding each expected panel below also means that the layout has no
        // extra one.
        ASSERT_EQ(layout.panels.size(), c.panels.size());
        for (const auto& [panel, place] : c.panels) {
            const VoltmeterPanelLayout* found = layout.find(panel);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ((std::array<int, 3>{found->column, found->row, found->channels}), place);
        }
        // Every value row the conversions give lies on a row of its panel.
        for (const auto& value : voltmeterValues(c.typeCode, {}))
            EXPECT_LT(value.channel, layout.find(value.panel)->channels);
        // The loop above catches a value without a row; this total catches a row without a value.
        // For type 1 it is 8 + 5 + 4 + 4 + 3 = 24.
        EXPECT_EQ(voltmeterValues(c.typeCode, {}).size(),
                  [&] { std::size_t n = 0; for (auto& p : layout.panels) n += std::size_t(p.channels); return n; }());
    }
}

// Puts one older controller at station A and records each read it serves as address and length.
// The session starts as type 2; tests for another type call online() again before they build the
// Voltmeter, which lays out its panels at that point.
class VoltmeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = &bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
        // Records reads in the order they arrive, repeats included. The hook sits on this
        // controller only, so reads from any other station leave no entry.
        controller->setReadHook([this](sim::SimController&, std::uint32_t address, std::size_t count) {
            reads.emplace_back(address, count);
        });
        shell.hostSettings.serial.ports[0].devicePath = "sim";
        shell.hostSettings.serial.replyTimeoutMs = 5;
        ASSERT_TRUE(shell.serialPort.openPort(19200, '1')) << shell.serialPort.lastError();
        online(2);
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // Changes only these three identity fields and does not touch the bus, so the controller's
    // memory stays as it was when a test changes the type.
    void online(std::uint8_t typeCode)
    {
        shell.controllerSession.identity.stationId = 'A';
        shell.controllerSession.identity.typeCode = typeCode;
        shell.controllerSession.identity.online = true;
    }
    // Low byte first, the order in which the conversions take their words.
    void pokeWord(std::uint32_t address, int value)
    {
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value & 0xFF),
                                      static_cast<std::uint8_t>((value >> 8) & 0xFF)};
        controller->poke(address, bytes);
    }
    void pokeByte(std::uint32_t address, std::uint8_t value) { controller->poke(address, std::span(&value, 1)); }

    SimShell shell;
    // Bound to shell.bus, so shell has to stay declared above it.
    sim::SimBus& bus = shell.bus;
    sim::SimController* controller = nullptr;
    std::vector<std::pair<std::uint32_t, std::size_t>> reads;
};

TEST_F(VoltmeterTest, PageShowsHeadersLabelsAndValuesAtTheirColumns)
{
    online(4);
    pokeWord(0x0024, 32736);        // analog input 0
    pokeWord(0x0024 + 12, -32736);  // analog input 6
    // 0x41 is bits 0 and 6. Inputs and the first two outputs share this byte: bits 0 to 5 are the
    // six inputs, bits 6 and 7 are outputs 0 and 1.
    pokeByte(0x0051, 0x41);         // input 0 and output 0 on
    Voltmeter voltmeter(shell);
    ASSERT_EQ(voltmeter.tick(), Voltmeter::TickResult::Polled);
    const TextPage& page = voltmeter.page();
    EXPECT_EQ(page.rowText(1), "    ANALOG INPUTS                       DIGITAL INPUTS");
    EXPECT_EQ(page.rowText(2), "   100.0  -- ACH0                          ON -- HSI0");
    EXPECT_EQ(page.rowText(3), "     0.0  -- ACH1                         OFF -- HSI1");
    EXPECT_EQ(page.rowText(8), "  -100.0  -- ACH6");  // seven inputs on type 4
    EXPECT_EQ(page.rowText(9), "                                        DIGITAL OUTPUTS");
    EXPECT_EQ(page.rowText(10), "                                           ON -- Daughter Enable");
    EXPECT_EQ(page.rowText(11), "    ANALOG OUTPUTS                        OFF -- Daughter Direction");
    // Nothing was poked for this row. Its byte is 0, which the conversion shows as -50 and not as
    // 0.
    EXPECT_EQ(page.rowText(12), "   -50    -- Valve Null                   OFF -- HSO4");
    EXPECT_EQ(page.rowText(13), "     0.0  -- Valve Command                OFF -- HSO5");
    // The colour covers the whole value text with its padding: " 100.0" starts at column 2 and "
    // ON" at column 41, where the cell itself is a space. The separator at column 10 stays black.
    EXPECT_EQ(page.cell(2, 2).foreground, PageColour::Blue);
    EXPECT_EQ(page.cell(41, 2).foreground, voltmeterOnColour);
    EXPECT_EQ(page.cell(41, 3).foreground, PageColour::Red);
    EXPECT_EQ(page.cell(10, 2).foreground, PageColour::Black);
    EXPECT_EQ(page.cell(0, 0).background, PageColour::LightGrey);
}

TEST_F(VoltmeterTest, LongNamesAreCutToTheirPanel)
{
    // Set before the page is built, since names are drawn with the layout and this test never
    // ticks.
    shell.controllerSession.channels.analogInputs[0] = "An input name of 27 letters";
    Voltmeter voltmeter(shell);
    // Names start at column 13 and have 20 cells, so they end at column 32, short of the
    // right-hand panels at column 37.
    EXPECT_EQ(voltmeter.page().rowText(2).substr(0, 33), "          -- An input name of 27 ");
}

TEST_F(VoltmeterTest, ReadsEachTypesBlocksInOrder)
{
    using Reads = std::vector<std::pair<std::uint32_t, std::size_t>>;
    // The lengths follow from the bytes the rows use: 21 reaches a[20], the last one type 1 shows,
    // while type 7 needs 48 for its word at a[46]. Type 1 reads its ports at 0xA000 where types 2
    // and 4 read the output byte at 0x003A.
    const std::pair<std::uint8_t, Reads> cases[] = {
        {2, {{0x0024, 21}, {0x0051, 3}, {0x003A, 1}}},
        {4, {{0x0024, 21}, {0x0051, 3}, {0x003A, 1}}},
        {1, {{0x0024, 21}, {0x0051, 3}, {0xA000, 3}}},
        {7, {{0x0024, 48}, {0x0046, 14}, {0x009E, 2}, {0x000F, 1}, {0x000F, 1}}},
    };
    for (const auto& [typeCode, expected] : cases) {
        SCOPED_TRACE(int(typeCode));
        online(typeCode);
        Voltmeter voltmeter(shell);
        // Cleared after the Voltmeter is built, so the list holds the reads of the tick alone.
        // Comparing whole lists checks order, lengths and the absence of extra reads.
        reads.clear();
        EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Polled);
        EXPECT_EQ(reads, expected);
    }
}

TEST_F(VoltmeterTest, TypeSevenValuesFromTheLine)
{
    online(7);
    // 2000 is under the floor, so the divisor used is 3000 and 1500 / 3000 gives 50.0.
    pokeWord(0x0024 + 14, 1500);  // A[14]
    pokeWord(0x009E, 2000);       // divisor below the floor
    // 0x11 sets the enable bits of channels 2 and 3. Channel 2 has count 7500, and 750000 / 7500
    // is 100.0; channel 3 has count 4, taken as 10, which gives 75000.0.
    pokeByte(0x0046 + 10, 0x11);  // both frequencies enabled
    pokeWord(0x0046 + 0, 4);      // count below 10
    pokeWord(0x0046 + 2, 7500);
    pokeByte(0x000F, 0x02);
    Voltmeter voltmeter(shell);
    ASSERT_EQ(voltmeter.tick(), Voltmeter::TickResult::Polled);
    const TextPage& page = voltmeter.page();
    EXPECT_EQ(page.rowText(13).substr(0, 9), "    50.0 ");
    EXPECT_EQ(page.rowText(4).substr(37, 9), "  100.0  ");
    EXPECT_EQ(page.rowText(5).substr(37, 9), " 75000.0 ");
    EXPECT_EQ(page.rowText(6).substr(37, 9), "      NO ");

    // A shorter text replaces a longer one whole.
    pokeByte(0x0046 + 10, 0x00);
    // page refers to the voltmeter's own page, so the result of this tick shows without fetching
    // it again. "0" must also clear the cells that "75000.0" used.
    voltmeter.tick();
    EXPECT_EQ(page.rowText(5).substr(37, 9), "    0    ");
}

TEST_F(VoltmeterTest, RedrawsOnlyChangedRows)
{
    Voltmeter voltmeter(shell);
    voltmeter.tick();
    const long first = voltmeter.rowDraws();
    // One draw for each value row of type 2: analog inputs, analog outputs, digital inputs,
    // digital outputs.
    EXPECT_EQ(first, 8 + 2 + 6 + 4);
    // Returns the set of changed rows and empties it, so the next call reports only later ticks.
    voltmeter.takeDirtyRows();

    voltmeter.tick();
    EXPECT_EQ(voltmeter.rowDraws(), first);
    EXPECT_EQ(voltmeter.takeDirtyRows(), 0u);

    pokeWord(0x0024 + 4, 1000);  // analog input 2, on row 4
    pokeByte(0x003A, 0x02);      // digital output 3, on row 12 (header on row 9)
    voltmeter.tick();
    EXPECT_EQ(voltmeter.rowDraws(), first + 2);
    // Bit n stands for page row n. Analog input 2 is on 1 + 1 + 2 = 4, and digital output 2,
    // counted from 0, on 9 + 1 + 2 = 12.
    EXPECT_EQ(voltmeter.takeDirtyRows(), (1u << 4) | (1u << 12));
}

TEST_F(VoltmeterTest, TypeSevenRedrawsOutputsAndDigitalRowsEveryTick)
{
    online(7);
    Voltmeter voltmeter(shell);
    voltmeter.tick();
    const long first = voltmeter.rowDraws();
    EXPECT_EQ(first, 4 + 2 + 5 + 2);
    voltmeter.tick();
    // Nothing changed between the ticks, so the four analog inputs are left alone; the other 2 + 5
    // + 2 rows of type 7 are drawn regardless.
    EXPECT_EQ(voltmeter.rowDraws(), first + 2 + 5 + 2);
}

TEST_F(VoltmeterTest, StationSwitchOnlyRelaysOutThatTick)
{
    Voltmeter voltmeter(shell);
    voltmeter.tick();
    auto& second = bus.add('B', 19200, ProtocolMode::Soh, sim::Generation::Older);
    const std::uint8_t b0 = 0x01;
    second.poke(0x0051, std::span(&b0, 1));
    // Station and type change together, as on a real switch, so the next tick has to replace the
    // layout as well as the address it reads from.
    shell.controllerSession.identity.stationId = 'B';
    shell.controllerSession.identity.typeCode = 1;
    reads.clear();
    EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Relayout);
    EXPECT_EQ(voltmeter.station(), 'B');
    EXPECT_EQ(voltmeter.layout().rows, 19);
    EXPECT_EQ(voltmeter.page().rowText(2).substr(0, 10), "          ");  // values wait for the next tick
    EXPECT_EQ(voltmeter.page().rowText(14), "          -- Feedback Offset                  -- PortA");
    EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Polled);
    // The hook belongs to station A's controller, so an empty list means that both ticks left A
    // alone.
    EXPECT_TRUE(reads.empty());  // station A was not read
    EXPECT_EQ(voltmeter.page().rowText(2).substr(37, 8), "      ON");
    // The port was never poked and reads 0; port A is active low, so eight zero bits show as ones.
    EXPECT_EQ(voltmeter.page().rowText(14).substr(37, 9), " 11111111");
}

TEST_F(VoltmeterTest, FailedReadShowsTheErrorAndClosesOnTheNextTick)
{
    Voltmeter voltmeter(shell);
    // Set after the page is built, so it is the first tick that meets the silence.
    controller->faults.silent = true;
    shell.scriptedHost.expect("KVX A: TIMEOUT", "KVX COMMUNICATIONS");
    EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Failed);
    EXPECT_EQ(voltmeter.lastError(), LinkError::Timeout);
    EXPECT_TRUE(voltmeter.live().closePending());
    EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Close);
    EXPECT_FALSE(voltmeter.live().active());
    // The closing tick does not read again, so the error is shown a single time.
    EXPECT_EQ(shell.scriptedHost.shown.size(), 1u);
}

TEST_F(VoltmeterTest, IdleWhileOfflineOrNotPollingAndCloseWaitsForATick)
{
    Voltmeter voltmeter(shell);
    shell.controllerSession.identity.online = false;
    EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Idle);
    shell.controllerSession.identity.online = true;
    voltmeter.live().setPolling(false);
    EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Idle);
    EXPECT_TRUE(reads.empty());

    EXPECT_FALSE(voltmeter.requestClose());
    // Polling is still off here, yet the tick closes: a pending close is handled before the test
    // that would return Idle.
    EXPECT_EQ(voltmeter.tick(), Voltmeter::TickResult::Close);
    EXPECT_TRUE(voltmeter.requestClose());
}

TEST(DemoVoltmeter, BlocksMoveAndEarlierHooksStillRun)
{
    SimShell shell;
    auto& tov = shell.bus.add('A', 19200, ProtocolMode::Soh, sim::Generation::Older);
    shell.bus.add('B', 19200, ProtocolMode::Soh, sim::Generation::Newer);
    auto& sej = shell.bus.add('E', 9600, ProtocolMode::Soh, sim::Generation::Older);
    int earlier = 0;
    // Installed before the demo fills the bus, which must keep calling it along with whatever it
    // adds itself. The count at the end checks this.
    tov.setReadHook([&](sim::SimController&, std::uint32_t, std::size_t) { ++earlier; });
    sim::populateVoltmeterBlocks(shell.bus);
    // Station E runs at another speed and is never read in this test. Its block must hold values
    // as soon as it is filled, without waiting for a first read.
    EXPECT_NE(sej.peek(0x0024, 21), std::vector<std::uint8_t>(21, 0));

    shell.hostSettings.serial.ports[0].devicePath = "sim";
    shell.hostSettings.serial.replyTimeoutMs = 20;
    ASSERT_TRUE(shell.serialPort.openPort(19200, '1'));
    for (auto [station, typeCode] : {std::pair{'A', std::uint8_t{1}}, std::pair{'B', std::uint8_t{2}}}) {
        SCOPED_TRACE(station);
        shell.controllerSession.identity.stationId = station;
        shell.controllerSession.identity.typeCode = typeCode;
        shell.controllerSession.identity.online = true;
        // A new page for each station, so the first tick polls straight away and does not spend
        // itself on a new layout.
        Voltmeter voltmeter(shell);
        ASSERT_EQ(voltmeter.tick(), Voltmeter::TickResult::Polled);
        const std::string before = voltmeter.page().rowText(2);
        // The demo values depend on time, so the pause has to be long enough for the text of row
        // 2, the first channel of the upper panels, to change.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        voltmeter.tick();
        EXPECT_NE(voltmeter.page().rowText(2), before);
    }
    EXPECT_GT(earlier, 0);
}

}  // namespace
}  // namespace kvx::test
