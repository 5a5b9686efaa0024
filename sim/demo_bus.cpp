/*
 * Fills the demo line with sample controllers by writing identification, parameters and tables
 * straight into their memory. populateDemoBus adds a station, then hands it to a populate
 * function, which writes its identity first and its parameters next. Values that move are not
 * written by a timer: a chained read hook works them out from the demo clock when a read touches
 * their block. Byte order is passed to the writing helpers call by call, so it has to agree with
 * the controller being filled.
 */
#include "sim/demo_bus.h"

#include "sim/demo_axis.h"
#include "sim/demo_status.h"
#include "sim/demo_tables.h"
#include "sim/demo_voltmeter.h"

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <string>

namespace kvx::sim {

namespace {

// Parameter n lies at paramBase + 2n, so number 5 is at 0x810A.
constexpr std::uint32_t paramBase = 0x8100;

// A parameter's raw value at its word address, in the controller's byte order.
struct RawParam {
    // Counts 16-bit words from paramBase, not entries in a list.
    int number;
    // Bytes: 1, 2 or 4 in the lists below. A 4-byte value also covers the next number: parameter
    // 17 of the TOV fills 0x8122 to 0x8125, and the next free number is 19.
    int size;
    // Wide enough for negative values and for unsigned 32-bit masks such as 0xFFFFFFF0.
    std::int64_t raw;
};

// Writes the low `size` bytes of `raw`; higher bits are dropped. A negative value goes out in
// two's complement: -950 in two bytes is 0xFC4A, stored as 4A FC, or as FC 4A when bigEndian is
// set.
void pokeValue(SimController& c, std::uint32_t address, int size, std::int64_t raw, bool bigEndian)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(static_cast<std::uint64_t>(raw) >> (8 * i));
        // Byte i counts from the least significant end, so big-endian order fills the buffer from
        // its back.
        bytes[static_cast<std::size_t>(bigEndian ? size - 1 - i : i)] = byte;
    }
    c.poke(address, bytes);
}

// Entries are written in list order and touch nothing but their own bytes, so a second call can
// change a few values of an earlier setup, as populateSejTwin does.
void pokeParams(SimController& c, std::initializer_list<RawParam> params, bool bigEndian)
{
    for (const auto& p : params)
        pokeValue(c, paramBase + 2 * static_cast<std::uint32_t>(p.number), p.size, p.raw, bigEndian);
}

// One valve of the library the valve code screen offers.
struct Valve {
    // Stored in 12 bytes; a longer name would be cut.
    const char* name;
    std::uint16_t code;
    std::int16_t overlap, gamma, scale, symmetry;
    std::uint16_t mode;
    std::uint16_t param0;
};

// Lays the entries end to end, 28 bytes apiece: 12 for the name and eight words. With base 0x6000
// the second entry starts at 0x601C. The byte order applies to the words alone, not to the name.
void pokeValveLibrary(SimController& c, std::uint32_t base, std::initializer_list<Valve> valves, bool codeBigEndian)
{
    std::uint32_t entry = base;
    for (const auto& v : valves) {
        std::string name(v.name);
        // Pads with zero bytes or cuts, so that the words after the name keep their offsets.
        name.resize(12, '\0');
        c.pokeText(entry, name);
        pokeValue(c, entry + 12, 2, v.code, codeBigEndian);
        pokeValue(c, entry + 14, 2, v.overlap, codeBigEndian);
        pokeValue(c, entry + 16, 2, v.gamma, codeBigEndian);
        pokeValue(c, entry + 18, 2, v.scale, codeBigEndian);
        pokeValue(c, entry + 20, 2, v.symmetry, codeBigEndian);
        pokeValue(c, entry + 22, 2, v.mode, codeBigEndian);
        pokeValue(c, entry + 24, 2, v.param0, codeBigEndian);  // parameter 0 is a word
        pokeValue(c, entry + 26, 2, 0, codeBigEndian);
        entry += 28;
    }
}

// Live values that move with time, so that monitor pages and plots move:
// each word of a block follows its own function of the time in seconds.
using Signal = std::int64_t (*)(double seconds);

// Adds a read hook that refreshes the whole block as soon as a read overlaps part of it. The hook
// holds its own copies of the signals and the clock, so the arguments need not outlive this call.
// Blocks can be stacked on one controller, because the earlier hook is kept and called.
void addMovingBlock(SimController& c, std::uint32_t address, std::vector<Signal> words, bool bigEndian,
                    const DemoClock& clock)
{
    auto previous = c.readHookForChaining();
    c.setReadHook([=](SimController& self, std::uint32_t from, std::size_t count) {
        // The earlier hook must run before the range test below, or reads outside this block would
        // never reach it.
        if (previous)
            previous(self, from, count);
        const std::uint32_t end = address + 2 * static_cast<std::uint32_t>(words.size());
        // Both ranges leave out their end: five words at 0x0200 end at 0x020A, and a read starting
        // there refreshes nothing.
        if (from >= end || from + count <= address)
            return;
        // Taken once, so that the words of one refresh belong to the same moment.
        const double t = clock();
        for (std::size_t i = 0; i < words.size(); ++i)
            pokeValue(self, address + 2 * static_cast<std::uint32_t>(i), 2, words[i](t), bigEndian);
    });
}

// Period in seconds, result rounded to the nearest integer. With period 10, amplitude 300 and
// offset 1250 it runs between 950 and 1550, reaching the top at t = 2.5.
std::int64_t sine(double t, double period, double amplitude, double offset = 0)
{
    return std::llround(offset + amplitude * std::sin(2 * M_PI * t / period));
}

// Text padded with blanks (or cut) to exactly `width` bytes.
std::string padded(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

}  // namespace

void setOlderIdentity(SimController& c, std::string_view typeName, char typeLetter, std::string_view date,
                      std::string_view version, std::string_view description)
{
    // Five bytes of prefix and eleven of date make 16; in "14 Mar.1999" the '.' is the date's byte
    // 6 and so lands on byte 11 of the block.
    c.pokeText(0x7F00, "KVX  " + padded(date, 11));
    c.pokeText(0x7F70, padded(version, 16) + padded(description, 32));
    c.pokeText(0x7FF0, padded(typeName, 3) + std::string(1, typeLetter));
}

void setNewerIdentity(SimController& c, std::string_view typeName, char typeLetter, std::string_view date,
                      std::string_view version, std::string_view description)
{
    c.pokeText(0x100F0, padded(typeName, 3) + std::string(1, typeLetter));
    c.pokeText(0x10000, "KVX  " + padded(date, 11));
    c.pokeText(0x10070, padded(version, 16) + padded(description, 32));
}

// The 64-byte block runs from 0x10050 to 0x1008F and so covers the place where setNewerIdentity
// puts the version; a controller takes one of the two identities, not both.
void setTypeTenIdentity(SimController& c, char typeLetter, char letterAt109000, std::string_view block)
{
    c.pokeText(0x100F0, std::string("BIR") + typeLetter);
    c.pokeText(0x109000, std::string(1, letterAt109000));
    c.pokeText(0x10050, padded(block, 64));
}

namespace {

// Parameters 1, 2 and 4 are the ones the simulated axis follows: 1250 is a command of 12.50 mm,
// 250 a gain of 2.50 and so 0.25 Hz, and 50 a gain of 0.050 and so a damping ratio of 0.5. The
// axis starts at 0 mm and therefore moves towards 12.50 mm from the outset.
void populateTov(SimController& c, const DemoClock& clock)
{
    setOlderIdentity(c, "TOV", 'A', "14 Mar.1999", "ES01021 v1.23", "Actuator position loop");
    pokeParams(c, {{1, 2, 1250}, {2, 2, 250}, {3, 2, 500}, {4, 2, 50}, {5, 2, 12500}, {6, 2, 25},
                   {8, 2, 50}, {9, 2, 10000}, {10, 1, 5}, {11, 1, -15}, {13, 2, 'A'}, {14, 2, 0x0003},
                   {15, 2, 0xFFF0}, {16, 2, 1000}, {17, 4, 123456}, {19, 4, 3500}, {21, 1, 4},
                   {30, 2, 250}, {31, 2, 1000}, {40, 2, -950}, {41, 2, 950}, {42, 2, 500}},
               false);
    addDemoAxis(c, clock);
}

void populateSek(SimController& c, const DemoClock& clock)
{
    setNewerIdentity(c, "SEK", 'B', "30 Jun 2021", "ES2044 v2.05", "Pump pressure and flow");
    pokeParams(c, {{0, 2, 0x0015}, {1, 2, 0x0130}, {2, 2, 0x0002}, {3, 2, 12}, {4, 2, 250}, {5, 2, 1000},
                   {6, 2, 10000}, {7, 2, 0}, {9, 2, 1250}, {10, 2, 250}, {11, 2, 350}, {12, 2, 400},
                   {14, 2, 800}, {15, 2, 120}, {16, 1, 8}, {17, 1, -5}, {19, 2, 'B'}, {20, 2, 0x0005},
                   {21, 2, 0xFFF6}, {22, 4, 1234}, {24, 4, 50215}, {40, 2, 500}, {41, 2, 800},
                   {30, 2, 40}, {31, 2, 205}, {32, 2, 500}, {33, 2, 3800}},
               false);
    pokeValveLibrary(c, 0x6000,
                     {{"PV40-S", 12, 250, 1000, 10000, 0, 0x1000, 0x0015},
                      {"PV63-S", 13, 300, 1200, 10000, 0, 0x1000, 0x0015},
                      {"HV25-F", 21, 0, 1000, 9000, 50, 0x2000, 0x0019},
                      {"HV10-F", 22, -100, 800, 8000, -50, 0x3000, 0x0019}},
                     false);
    // The third word starts at 1234, like parameter 22, and gains one an hour. The last keeps bit
    // 1 set and switches bit 0 every 3 seconds.
    addMovingBlock(c, 0x0200,
                   {[](double t) { return sine(t, 10, 300, 1250); },
                    [](double t) { return sine(t, 6, 150, 800); },
                    [](double t) { return static_cast<std::int64_t>(1234 + t / 3600); },
                    [](double t) { return sine(t, 3, 2500); },
                    [](double t) { return std::int64_t{std::fmod(t, 6) < 3 ? 0x0003 : 0x0002}; }},
                   false, clock);
}

void populateSzz(SimController& c, const DemoClock& clock)
{
    setNewerIdentity(c, "SZZ", 'A', "11 Jan 2023", "ES3107 v1.40", "Press axis, two loops");
    // The helpers in this file do not look at this flag, so the calls below must pass true as
    // well.
    c.mostSignificantFirst = true;
    pokeParams(c, {{0, 2, 0x0021}, {1, 2, 0x0100}, {2, 2, 0x0001}, {3, 2, 5}, {5, 2, 1000}, {6, 2, 10000},
                   {9, 2, 15000}, {10, 2, 150}, {11, 4, 25000}, {14, 2, 15000}, {15, 2, 80}, {16, 4, 98765},
                   {18, 2, 'C'}, {19, 2, 0x0003}, {20, 2, 0xFF00}, {50, 2, 500}, {30, 2, 40}, {31, 2, 22000}},
               true);
    pokeValveLibrary(c, 0x110106,
                     {{"CUSTOM", 0, 0, 1000, 10000, 0, 0, 0x0021},
                      {"SV16-P", 5, 0, 1000, 10000, 0, 0, 0x0021},
                      {"SV32-P", 6, 100, 1100, 9500, 0, 0, 0x0021}},
                     true);
    addMovingBlock(c, 0x10200,
                   {[](double t) { return sine(t, 5, 8000, 10000); },
                    [](double t) { return sine(t, 5, 12000, 15000); },
                    [](double t) { return sine(t, 2.5, 3000); },
                    [](double t) { return std::int64_t{std::fmod(t, 5) < 2.5 ? 1 : 0}; }},
                   true, clock);
    // The second and fourth words repeat the first and third 0.1 s late, so the curves of a pair
    // run close together but apart. The last word is 3 during one second in four and 2 otherwise.
    addMovingBlock(c, 0x10240,
                   {[](double t) { return sine(t, 5, 5000); }, [](double t) { return sine(t - 0.1, 5, 5000); },
                    [](double t) { return sine(t, 7, 8000); }, [](double t) { return sine(t - 0.1, 7, 8000); },
                    [](double t) { return std::int64_t{static_cast<int>(t) % 4 == 0 ? 3 : 2}; }},
                   true, clock);
}

void populateBir(SimController& c, const DemoClock& clock)
{
    // The first part is padded to 32 bytes so that "Injection unit" starts at 0x10070, halfway
    // through the block.
    setTypeTenIdentity(c, 'z', 'C', padded("BIR04210v3.10 2024-02-07", 32) + "Injection unit");
    c.mostSignificantFirst = true;
    pokeParams(c, {{0, 2, 0x0001}, {5, 2, 1000}, {6, 2, 10000}, {9, 2, 1200}, {10, 2, 8500}, {11, 2, 500},
                   {12, 2, 'D'}, {13, 2, 0x0001}, {14, 4, 0xFFFFFFF0}, {16, 4, 0xFFFFFFFF}, {18, 4, 0x0000FFFF},
                   {30, 2, 40}, {31, 2, 22000}},
               true);
    pokeValveLibrary(c, 0x110106, {{"CUSTOM", 0, 0, 1000, 10000, 0, 0, 0x0001}}, true);
    // The third word counts finished 4-second cycles and wraps to 0 at 60000, which keeps it
    // within an unsigned word.
    addMovingBlock(c, 0x10200,
                   {[](double t) { return sine(t, 4, 1000, 1200); }, [](double t) { return sine(t, 4, 3000, 8500); },
                    [](double t) { return static_cast<std::int64_t>(t / 4) % 60000; },
                    [](double t) { return std::int64_t{std::fmod(t, 4) < 2 ? 1 : 0}; }},
                   true, clock);
    // The second word trails the first by 1 s, a quarter of the period.
    addMovingBlock(c, 0x10240,
                   {[](double t) { return sine(t, 4, 6000); }, [](double t) { return sine(t - 1, 4, 6000); },
                    // The gate's "l" item is 1 above 19999.
                    [](double t) { return std::int64_t{std::fmod(t, 4) < 2 ? 25000 : 5000}; }},
                   true, clock);
}

void populateSej(SimController& c)
{
    setOlderIdentity(c, "SEJ", 'A', "02 Oct.2005", "ES01530 v1.07", "Velocity and pressure tables");
    pokeParams(c, {{0, 2, 0x0011}, {1, 2, 0x0100}, {3, 2, 7}, {4, 2, 150}, {5, 2, 1000}, {6, 2, 10000},
                   {7, 2, -50}, {9, 1, 5}, {10, 1, 5}, {11, 2, 1000}, {12, 2, 'E'}, {13, 2, 0x0001},
                   {14, 2, 0xFFFD}, {15, 2, 50}, {16, 2, 100}, {17, 2, 4200}},
               false);
    // Ten steps of two words fill parameters 100 to 119 exactly, so an eleventh velocity step
    // would run into the pressure table at 120. Velocities go from 4000 at command 10000 down to
    // 400 at command 1000.
    for (int i = 0; i < 10; ++i) {
        // Velocity table: command and velocity, the velocity falling from
        // step to step below the maximum velocity (parameter 17).
        pokeValue(c, paramBase + 2 * 100 + 4 * i, 2, 10000 - i * 1000, false);
        pokeValue(c, paramBase + 2 * 100 + 4 * i + 2, 2, 4000 - i * 400, false);
        pokeValue(c, paramBase + 2 * 120 + 4 * i, 2, i * 1000, false);  // pressure table: command, pressure
        pokeValue(c, paramBase + 2 * 120 + 4 * i + 2, 2, i * 300, false);
    }
    pokeValveLibrary(c, 0x5800,
                     {{"PV40-S", 7, 150, 1000, 10000, -50, 0x1000, 0x0011},
                      {"PV63-S", 8, 200, 1000, 10000, 0, 0x1000, 0x0011}},
                     false);
}

// A second SEJ with the same setup as the one at E, tuned a little
// differently: the gain, one ramp and two steps of the velocity table.
void populateSejTwin(SimController& c)
{
    // Has to come first, since it writes the values that are replaced below, the station letter
    // 'E' among them.
    populateSej(c);
    pokeParams(c, {{4, 2, 180}, {11, 2, 1250}, {12, 2, 'G'}, {15, 2, 75}}, false);
    // Steps count from 0: step 3 drops from 2800 to 2600 and step 4 from 2400 to 2200. The table
    // still falls from step to step, with 3200 before them and 2000 after.
    pokeValue(c, paramBase + 2 * 100 + 4 * 3 + 2, 2, 2600, false);
    pokeValue(c, paramBase + 2 * 100 + 4 * 4 + 2, 2, 2200, false);
}

}  // namespace

FlashSchedule demoFlashSchedule()
{
    FlashSchedule schedule;
    schedule.xoffEvery = 25;
    schedule.xonDelay = std::chrono::milliseconds(200);
    return schedule;
}

// Each station's letter is also one of its parameters (13 on the TOV, 19 on the SEK, 12 on the
// BIR), so moving a station means changing both places.
void populateDemoBus(SimBus& bus, const DemoClock& clock)
{
    populateTov(bus.add('A', 19200, ProtocolMode::Soh, Generation::Older), clock);
    populateSek(bus.add('B', 19200, ProtocolMode::Soh, Generation::Newer), clock);
    populateSzz(bus.add('C', 19200, ProtocolMode::Soh, Generation::Newer), clock);
    populateBir(bus.add('D', 19200, ProtocolMode::NineBit, Generation::Newer), clock);
    populateSej(bus.add('E', 9600, ProtocolMode::Soh, Generation::Older));
    populateSejTwin(bus.add('G', 9600, ProtocolMode::Soh, Generation::Older));
    populateHoy(bus.add('H', 9600, ProtocolMode::Soh, Generation::Older));
    // The status and table functions look stations up by letter and pass over those they do not
    // find, so the stations must already be on the bus.
    populateStatusBlocks(bus, clock);
    populateVoltmeterBlocks(bus, clock);
    populateTableDemo(bus, clock);
    bus.addFlashReceiver(demoFlashBaud, demoFlashSchedule());
}

}  // namespace kvx::sim
