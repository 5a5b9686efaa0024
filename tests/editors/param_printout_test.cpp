/*
 * Turns sets of parameter cells into printout text and checks the exact lines, then their division
 * into pages. A setup file is read first and its cells are zeroed; a test then sets single cells,
 * so each expected text can be traced to a few values, and a fixed time keeps the first line
 * constant. The later tests add a simulated serial line and check where the cells come from: the
 * pending values, the controller or a file. Cells have to be set after the setup is loaded,
 * because loading clears them, and boxes are announced to the scripted host before the call that
 * shows them.
 */
#include "editors/param_printout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editors/controller_file.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "link/serial_settings.h"
#include "setup/setup_reader.h"
#include "sim/sim_bus.h"
#include "sim/sim_serial_device.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace kvx {
namespace {

using Lines = std::vector<std::string>;

// The fields follow the C library's rules: years count from 1900 and months from 0, so 124 and 2
// mean March 2024. Day, hour, minute and second all have one digit, which shows the padding: a
// blank before the day, zeros in the time.
std::tm printTime()
{
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_wday = 2;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    return t;
}

// A demo setup with every pending cell 0.
class PrintoutTest : public ::testing::Test {
protected:
    // The type letter is taken from the fourth character of the file name, so SEKB2044v205.ini
    // with code 2 gives the word 0x0242. The assertion leaves only this helper; the calling test
    // would go on. The cells are cleared last, so values set before this call are lost.
    void load(const char* file, std::uint8_t typeCode)
    {
        const std::uint16_t word = std::uint16_t(typeCode << 8 | std::uint8_t(file[3]));
        ASSERT_TRUE(readSetupFile(s, word, std::string(KVX_DEMO_DIR) + "/" + file, SetupForm::Plain, host)) << file;
        s.identity.stationId = 'B';
        std::fill(s.pendingValues.begin(), s.pendingValues.end(), ValueCell{});
    }
    // The 64-bit argument takes negative numbers such as -5 as well as full 32-bit patterns such
    // as 0xFFF90019 without a cast at the call.
    void set(int cell, std::int64_t value) { s.pendingValues[std::size_t(cell)] = ValueCell::fromInt(value); }
    void setFloat(int cell, float value) { s.pendingValues[std::size_t(cell)] = ValueCell::fromFloat(value); }
    // Goes the same way as a real printout of the pending values, apart from the fixed time.
    Lines print() const { return printoutLines(s, s.pendingValues, printoutHeading(s), printTime()); }
    // The lines of `lines` from the first that equals `first`, `count` of them.
    static Lines from(const Lines& lines, const std::string& first, std::size_t count)
    {
        // Looks for the whole line. If it is missing, a one-line marker with its text is returned,
        // so the failed comparison names the line instead of showing an empty list.
        const auto at = std::find(lines.begin(), lines.end(), first);
        if (at == lines.end())
            return {"<" + first + "> missing"};
        // The count is cut at the end of the printout, so asking for too many lines gives a
        // shorter list and never reads past the end.
        return Lines(at, at + std::min<std::ptrdiff_t>(std::ptrdiff_t(count), lines.end() - at));
    }
    static bool anyContains(const Lines& lines, const std::string& text)
    {
        // Searches for a part of a line, in contrast to from(), which needs the complete text. The
        // tests use it mostly to show that something is absent.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    ControllerSession s;
    test::ScriptedHost host;
};

TEST(PrintoutText, HeadingAndCtimeForm)
{
    ControllerSession s;
    s.identity.esNumber = 42;
    s.identity.typeCode = 2;
    s.identity.typeLetter = 'B';
    s.identity.stationId = 'C';
    // The number is filled up to four digits, so 42 prints as 0042. The blank at the end belongs
    // to the heading.
    EXPECT_EQ(printoutHeading(s), "ES-0042  SEK-C  TYPE-B ");
    std::tm t = printTime();
    EXPECT_EQ(ctimeText(t), "Tue Mar  5 09:07:03 2024");
    t.tm_mday = 25;
    // The weekday is printed as given and not worked out from the date, which is why the text
    // below says Mon. A day of two digits leaves no padding blank.
    t.tm_wday = 1;
    t.tm_mon = 11;
    t.tm_hour = 23;
    EXPECT_EQ(ctimeText(t), "Mon Dec 25 23:07:03 2024");
}

// Type 2: the valve lines, the whole application decoding, then parameters
// from index 8 by kind; station id, control word, mask and headings are not
// parameter lines; no faults and no control-word fields.
TEST_F(PrintoutTest, Type2DecodesValveAndApplicationWords)
{
    load("SEKB2044v205.ini", 2);
    s.identity.esNumber = 2044;
    set(19, 'B');          // station id
    set(0, 0x802C);        // solenoid slow, LVDT enabled, driver loop masked, position loop enabled
    set(1, 0x27ED);        // mode 10, CNC drive, clamp analog, - preset, damping, invert output and CNC error
    set(2, 0x01E0);        // #1 bipolar, #2 code 3, #4 off, #5 code 0
    set(3, 0x800C);        // valve 12, custom
    // Cells 4 to 7 are the four valve values from Overlap to Symmetry. Each keeps its own number
    // of decimals: 2.5 and 100.0 have one, 1.25 has two.
    setFloat(4, 2.5f);
    setFloat(5, 1.25f);
    setFloat(6, 100);
    setFloat(7, -3);
    // A float cannot hold 123456789 exactly; the nearest value is 123456792, and this is the
    // number in the expected line.
    setFloat(9, 123456789.0f);  // longer than the value column: cut to 11
    setFloat(11, 1500);         // precision 0
    set(16, 0x1AB);             // B: low byte
    set(17, -5);                // C: a signed byte, printed as its number
    set(22, 0x12345678);        // D
    // One decimal is shown, so the value appears rounded as 1234.6.
    setFloat(23, 1234.56f);     // L
    set(20, 0xFFFF);            // control word and fault mask are not printed as parameters
    set(21, 0xFFFF);

    // The words are cut into bit fields. In cell 1, 0x27ED has 2 in bits 12 and 13, printed in
    // binary as mode 10; 5 in bits 3 to 5, Clamp Analog; and 3 in bits 6 and 7, Controller Preset.
    // In cell 2, 0x01E0 has 2 in bits 4 and 5 for input #1, 3 in bits 6 and 7 for #2, 1 in bits 8
    // and 9 for #4, and 0 in bits 10 and 11 for #5. The top bit of 0x800C becomes the C after
    // valve code 12.
    const Lines expected = {
        "ES-2044  SEK-B  TYPE-B      Tue Mar  5 09:07:03 2024",
        "",
        "                Station Id:       B",
        "",
        "                Valve Code:     12 C",
        "                   Overlap:       2.5   %",
        "          Gamma Correction:       1.25  ",
        "              Output Scale:     100.0   %",
        "                  Symmetry:      -3.0   %",
        "             Mode P1-22/20:     10                        ",
        "                  Solenoid:     Slow                      ",
        "               Driver LVDT:     Enable                    ",
        "               Driver Loop:     Mask                      ",
        "",
        "          Main Application:     CNC Drive   (J3=A)        ",
        "       +Side Force Limiter:     Clamp Analog              ",
        "       -Side Force Limiter:     Controller Preset         ",
        "            Active Damping:     On                        ",
        "          Fine Positioning:     Off                       ",
        "   #1 Force Feedback Input:     +/-10v (J7  on)           ",
        "   #2 Force Feedback Input:     0/-10v (J8 off)           ",
        " #4 Position Command Input:     Off                       ",
        "#5 Position Feedback Input:     0/+10v (J5 off)           ",
        "     Invert Force Feedback:     No                        ",
        "             Invert Output:     Yes                       ",
        "          Invert CNC Error:     Yes                       ",
        "             Position Loop:     Enable                    ",
        "                Force Loop:     Mask                      ",
        "",
        "         Pressure Setpoint: 123456792.0 bar",
        "         Proportional Gain:       0.00  ",
        "             Integral Time:    1500     ms",
        "     Pressure Sensor Range:       0     bar",
        "             Flow Setpoint:       0.0   l/min",
        "                 Flow Gain:       0.00  ",
        "           Filter Constant: 0xAB",
        "                      Trim: -5",
        "           Operating Hours: 0x12345678",
        "              Total Volume:    1234.6   l",
        "                   Ramp Up:       0     ms",
        "                 Ramp Down:       0     ms",
        "          Sensor Low Limit:       0.0   mA",
        "         Sensor High Limit:       0.0   mA",
        "        Feedback Tolerance:       0.0   %",
        "            Pressure Limit:       0.0   bar",
    };
    // Compared as a whole, so a missing blank line or a parameter in the wrong place fails as
    // surely as a wrong value.
    EXPECT_EQ(print(), expected);
    EXPECT_EQ(s.pendingValues[3].bits, 0x800Cu) << "the custom mark stays in the cell";
}

TEST_F(PrintoutTest, Type2ApplicationTextsByBitValue)
{
    load("SEKB2044v205.ini", 2);
    // One word in one cell and the line it must produce. The other two words are 0 in that case.
    struct Case {
        int cell;
        std::uint32_t word;
        std::string line;
    };
    // Values are chosen per field. The +Side limiter is in bits 3 to 5, so 0x0020 is 4 and 0x0038
    // is 7; the -Side limiter is in bits 6 and 7, so 0x0040 is 1 and 0x0080 is 2. The word 0x0050
    // appears twice because it sets two fields of cell 0, the driver loop and the force loop.
    const Case cases[] = {
        {0, 0x0004, "                  Solenoid:     Fast                      "},
        {0, 0x8000, "                  Solenoid:     Mask                      "},
        {1, 0x0000, "       +Side Force Limiter:     Off                       "},
        {1, 0x0018, "       +Side Force Limiter:     Off                       "},  // 3 names no limiter
        {1, 0x0020, "       +Side Force Limiter:     Controller Analog         "},
        {1, 0x0038, "       +Side Force Limiter:     Clamp Preset              "},
        {1, 0x0040, "       -Side Force Limiter:     Off                       "},
        {1, 0x0080, "       -Side Force Limiter:     Controller Analog         "},
        {1, 0x0100, "          Main Application:     Force Only                "},
        {1, 0x0200, "          Main Application:     Direct Drive              "},
        {1, 0x0800, "          Fine Positioning:     On                        "},
        {1, 0x0002, "     Invert Force Feedback:     Yes                       "},
        {1, 0x3000, "             Mode P1-22/20:     11                        "},
        {0, 0x0050, "               Driver Loop:     Enable                    "},
        {0, 0x0050, "                Force Loop:     Enable                    "},
        {2, 0x0030, "   #1 Force Feedback Input:     0/+10v (J7 off)           "},
        {2, 0x0080, "   #2 Force Feedback Input:     +/-10v (J8 on)            "},
        {2, 0x0200, " #4 Position Command Input:     +/-10v (J6 on)            "},
        {2, 0x0400, "#5 Position Feedback Input:     Off                       "},
        {2, 0x0800, "#5 Position Feedback Input:     +/-10v (J5 on)            "},
    };
    for (const Case& c : cases) {
        // Clears the three words first; otherwise bits from the case before would still be set in
        // another cell.
        std::fill(s.pendingValues.begin(), s.pendingValues.begin() + 3, ValueCell{});
        set(c.cell, c.word | 0xFFFF0000u);  // only the low 16 bits count
        const Lines lines = print();
        // The complete line has to match, including the blanks that fill it up at the end.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.cell << " " << c.word;
    }
}

// Type 1: every parameter from index 0, the fault mask word and the control
// word fields from the control word parameter.
TEST_F(PrintoutTest, Type1FaultsAndControlWordFields)
{
    load("TOVA1021v123.ini", 1);
    set(13, 'A');                  // station id
    set(14, 0xFFF90019);           // control word: bit 0, bit 3 (command source 2), bit 4; bit 1 clear is choice 1
    set(15, 0x000A | 0xFFFF0000);  // fault mask: faults 1 and 3 (and 0, non-maskable, clear)
    // Two decimals are shown, so the line below has -12.35.
    setFloat(1, -12.345f);
    set(11, -45);                  // C: a signed byte

    const Lines lines = print();
    EXPECT_EQ(lines[2], "                Station Id:       A");
    EXPECT_EQ(lines[4], "          Position Command:     -12.35  mm") << "starts at index 0; headings skipped";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "              Dither Phase: -45"), lines.end());
    // The control word and the fault mask appear decoded further down, and the station id has its
    // line at the top. None of them may come again as a plain parameter, and a heading is not
    // printed at all.
    for (const char* hidden : {"Control Word:", "Fault Mask:", "Position Loop", "Station Id: 0x"})
        EXPECT_FALSE(anyContains(lines, hidden)) << hidden;
    // The mask 0x000A has bits 1 and 3 set, so faults 1 and 3 are ENABLED and fault 2 is MASKED.
    // Fault 0 has its bit clear as well but prints NONMASKABLE, because such a fault does not
    // follow the mask.
    EXPECT_EQ(from(lines, "               Feedback Lost: NONMASKABLE", 8),
              (Lines{"               Feedback Lost: NONMASKABLE", "",
                     "             Following Error: ENABLED", "",
                     "               Valve Current: MASKED", "",
                     "                  Supply Low: ENABLED", ""}));
    // Integrator prints On although its bit is clear: the bit value picks one of the field's texts
    // and does not itself mean on or off. Bits 2 and 3 of 0x19 hold 2, which picks Table.
    EXPECT_EQ(from(lines, "                 Loop Enable:                  ON", 7),
              (Lines{"                 Loop Enable:                  ON", "",
                     "                  Integrator:                  On", "",
                     "              Command Source:               Table", "",
                     "           Feedback Polarity:              Normal"}));
    // Fields are separated by blanks, but none follows the last one.
    EXPECT_EQ(lines.back(), "           Feedback Polarity:              Normal");
}

// Type 5: the application words are plain parameters; the velocity table
// follows the parameter cells, the pressure table the velocity cells.
TEST_F(PrintoutTest, Type5PrintsVelocityAndPressureTables)
{
    load("SEJA1530v107.ini", 5);
    // The cell numbers below are built on 18 parameters, so the test stops here if the setup
    // changes.
    ASSERT_EQ(s.paramCount, 18);
    // The velocity table starts right behind the parameters and holds pairs: the command in cell
    // 18, its velocity in cell 19.
    setFloat(18, 12.5f);
    setFloat(19, 250.25f);
    // Ten pairs take 20 cells, so the last pair is in cells 36 and 37, and the pressure table
    // begins at 18 + 20 = 38.
    setFloat(18 + 18, 99.5f);  // last velocity entry
    setFloat(18 + 19, 500);
    setFloat(38, 50);          // first pressure entry
    setFloat(39, 175.5f);
    set(0, 0x1234);

    const Lines lines = print();
    // On this type the same cell is an ordinary hexadecimal parameter, and the decoded application
    // lines must not appear.
    EXPECT_TRUE(anyContains(lines, "        Application Word 0: 0x1234"));
    EXPECT_FALSE(anyContains(lines, "Main Application"));
    // Twelve lines are the title, the column headings and the ten entries; entry n is therefore at
    // velocity[n + 1], counted from 1.
    const Lines velocity = from(lines, "VELOCITY TABLE", 12);
    ASSERT_EQ(velocity.size(), 12u);
    EXPECT_EQ(velocity[1], "          Velocity Command %                       Velocity mm/s ");
    EXPECT_EQ(velocity[2], "                      12.5                              250.2   ");
    EXPECT_EQ(velocity[11], "                      99.5                              500.0   ");
    EXPECT_EQ(from(lines, "PRESSURE TABLE", 3),
              (Lines{"PRESSURE TABLE", "          Pressure Command %                       Pressure bar  ",
                     "                      50.0                              175.5   "}));
    // Steps back from the second title to show that exactly one blank line separates it from the
    // last velocity entry.
    const auto at = std::find(lines.begin(), lines.end(), "PRESSURE TABLE");
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(*(at - 2), velocity[11]);
    EXPECT_TRUE(anyContains(lines, "          Pressure Deviation: MASKED"));
    EXPECT_EQ(lines.back(), "               Profile Start:              Serial");
}

// Type 9: the valve lines without the type-2 application; no faults; the
// control-word fields from cells 0, 1 and 2.
TEST_F(PrintoutTest, Type9ValveLinesAndControlWordsFromTheFirstCells)
{
    load("SZZA3107v140.ini", 9);
    set(0, 0x0005);  // Force Loop on (bit 0), Mode 1 (bits 2-3); solenoid fast (bit 2)
    set(3, 7);
    set(17, 0xFFFF);  // the control word parameter is not used on this type

    const Lines lines = print();
    // The line after the valve code is Overlap and the block ends with one blank: the decoded
    // application of type 2 is left out between them.
    EXPECT_EQ(from(lines, "                Valve Code:     7  ", 10),
              (Lines{"                Valve Code:     7  ",
                     "                   Overlap:       0.0   %",
                     "          Gamma Correction:       0.00  ",
                     "              Output Scale:       0.0   %",
                     "                  Symmetry:       0.0   %",
                     "             Mode P1-22/20:     00                        ",
                     "                  Solenoid:     Fast                      ",
                     "               Driver LVDT:     Mask                      ",
                     "               Driver Loop:     Mask                      ",
                     ""}));
    EXPECT_EQ(lines[14], "            Force Setpoint:       0.0   kN") << "then parameters from index 8";
    EXPECT_FALSE(anyContains(lines, "Main Application"));
    EXPECT_FALSE(anyContains(lines, "Emergency Stop"));
    // Cell 0 is used twice on this type. In 0x0005, bit 2 made the solenoid Fast above, and the
    // same bit gives 1 in bits 2 and 3 here, which is the mode Force. Bit 0 turns the force loop
    // on.
    EXPECT_EQ(from(lines, "                  Force Loop:                  ON", 5),
              (Lines{"                  Force Loop:                  ON", "",
                     "               Position Loop:                 OFF", "",
                     "                        Mode:               Force"}));
}

// Type 10: every named fault of the 32 from the three mask cells, a blank before each.
TEST_F(PrintoutTest, Type10FaultsFromThreeMaskCells)
{
    load("BIRC4210v310.ini", 10);
    set(14, 0x80100101);  // m0: faults 0, 8, 20, 31
    set(15, 0x00100100);  // m1: 8 and 20
    set(16, 0x00100000);  // m2: 20 wins over m1
    Lines lines = print();
    // Each fault has one bit at the same place in all three cells, and the highest cell that has
    // it set decides. Fault 8 is set in the first two and gives ALERT W/ ACK; fault 20 is set in
    // all three and gives SHUTDOWN. Faults 0 and 31 are NONMASKABLE whatever the cells say.
    EXPECT_EQ(from(lines, "       Screw Position Lost: NONMASKABLE", 8),
              (Lines{"       Screw Position Lost: NONMASKABLE", "",
                     "   Injection Pressure High: ALERT W/ ACK", "",
                     "        Nozzle Temperature: SHUTDOWN", "",
                     "          Safety Gate Open: NONMASKABLE", ""}));
    // Checks the blank before the first fault, which the list above cannot show.
    EXPECT_EQ(*(std::find(lines.begin(), lines.end(), "       Screw Position Lost: NONMASKABLE") - 1), "");
    set(15, 0);
    set(16, 0);
    // With the second and third cell cleared, only the first is left for fault 8, which gives a
    // plain ALERT.
    lines = print();
    EXPECT_TRUE(anyContains(lines, "   Injection Pressure High: ALERT"));
    set(14, 0);
    // A fault with no bit in any of the cells is still printed, as OFF.
    lines = print();
    EXPECT_TRUE(anyContains(lines, "        Nozzle Temperature: OFF"));
}

TEST_F(PrintoutTest, NothingWithoutParameters)
{
    // No setup is loaded here, so there is not even a heading line, and an empty printout has no
    // pages.
    EXPECT_TRUE(print().empty());
    EXPECT_TRUE(paginatePrintout({}, 10).empty());
}

TEST(PrintoutPages, BreaksBeforeALineWhoseRowExceedsTheLinesPerPage)
{
    // 1100 / 20 would be 55 lines; the result is six fewer. Where nothing fits, and for a line
    // height of 0, the answer is 0: no negative count and no division by zero.
    EXPECT_EQ(printoutLinesPerPage(1100, 20), 49);
    EXPECT_EQ(printoutLinesPerPage(100, 20), 0);
    EXPECT_EQ(printoutLinesPerPage(100, 0), 0);

    // P = 2: rows 0..2 on a page; blanks advance but never start a page.
    const Lines lines = {"a", "", "b", "c", "", "", "", "d", "e", ""};
    // "a", a blank and "b" take rows 0 to 2. "c" would be row 3, above the limit of 2, so it
    // starts a page at row 0. The four... blanks after it count as rows, and "d" again falls
    // beyond row 2 and starts the third page.
    const auto pages = paginatePrintout(lines, 2);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (Lines{"a", "", "b"}));
    // The blanks that follow "c" are dropped, since no drawn line comes after them on that page;
    // the blank after "e" goes the same way.
    EXPECT_EQ(pages[1], (Lines{"c"}));
    EXPECT_EQ(pages[2], (Lines{"d", "e"}));
}

TEST_F(PrintoutTest, LongSetKeepsEveryLineOnceAndTheHeadingOnTheFirstPage)
{
    load("SEKB2044v205.ini", 2);
    const Lines lines = print();
    const int perPage = 9;
    const auto pages = paginatePrintout(lines, perPage);
    ASSERT_GT(pages.size(), 3u);
    // Blanks can disappear at a page break, so only the lines with text are collected and
    // compared. Equality then shows that none is lost, doubled or moved.
    Lines drawn;
    for (const auto& page : pages) {
        // Rows run from 0 up to and including perPage, which makes one line more than the number
        // itself.
        EXPECT_LE(page.size(), std::size_t(perPage + 1));
        EXPECT_FALSE(page.front().empty()) << "a page starts with a drawn line";
        for (const auto& line : page)
            if (!line.empty())
                drawn.push_back(line);
    }
    Lines expected;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(expected), [](const std::string& l) { return !l.empty(); });
    EXPECT_EQ(drawn, expected);
    // The heading belongs to the first page only; it is not repeated on the pages that follow.
    EXPECT_EQ(pages[0][0].rfind("ES-", 0), 0u);
    for (std::size_t p = 1; p < pages.size(); ++p)
        EXPECT_FALSE(anyContains(pages[p], "ES-")) << p;
}

// ------------------------------------------------------------- sources

class PrintSourceTest : public PrintoutTest {
protected:
    void SetUp() override
    {
        load("SEKB2044v205.ini", 2);
        // Only the settings are made here. The port stays closed and the session offline, so a
        // test that wants to read from a controller opens the port itself.
        settings.ports[0].devicePath = "sim";
        settings.replyTimeoutMs = 20;
    }
    void TearDown() override { host.verifyAllShown(); }

    // The order of these members matters. The port is built from the settings and the bus, and the
    // link from the port, the settings and the identity and host of the base class; destruction
    // runs in reverse, so the link goes first.
    SerialSettings settings;
    sim::SimBus bus;
    SerialPort port{settings, sim::simOrHostFactory(bus)};
    Link link{port, settings, s.identity, host};
    test::TempDir dir;
};

TEST_F(PrintSourceTest, PendingAndOfflineCurrent)
{
    set(9, 77);
    auto pending = gatherPrintSet(link, s, host, PrintSource::Pending, {});
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->heading, printoutHeading(s));
    // The pending set is taken from the session as it stands, without a connection.
    EXPECT_EQ(pending->cells, s.pendingValues);

    host.expect("NOT ONLINE", "Print");
    // The session was never put online, so asking for the controller's values yields no set, one
    // box and one beep.
    EXPECT_FALSE(gatherPrintSet(link, s, host, PrintSource::Current, {}));
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(PrintSourceTest, CurrentReadsEveryParameterAndGoesOnAfterAFailure)
{
    auto& c = bus.add('B', 19200, ProtocolMode::Soh, sim::Generation::Newer);
    // Gives the simulated memory known zeros, so the parameters other than the valve code read as
    // 0.
    c.fill(0x8000, 0x400, 0);
    // The first cells take two bytes each from 0x8100, so cell 3 is at 0x8106. The low byte comes
    // first: 2A 00 is 42.
    c.poke(0x8100 + 2 * 3, std::vector<std::uint8_t>{0x2A, 0x00});  // valve code 42
    ASSERT_TRUE(port.openPort(19200, '1')) << port.lastError();
    s.identity.online = true;
    s.identity.stationId = 'B';
    // A wrong value on purpose; finding 42 afterwards proves that the cell was read from the
    // controller.
    s.currentValues[3] = ValueCell::fromInt(1);
    auto current = gatherPrintSet(link, s, host, PrintSource::Current, {});
    ASSERT_TRUE(current);
    EXPECT_EQ(s.currentValues[3].bits, 42u);
    // The set printed is the session's current values after the read, so printing also brings the
    // session up to date.
    EXPECT_EQ(current->cells, s.currentValues);
    // Polling has to be on again once the reads are over.
    EXPECT_TRUE(s.pollingEnabled);

    // With the controller gone every read fails and is reported, one by one.
    s.currentValues[3] = ValueCell::fromInt(1);
    s.identity.stationId = 'Q';
    // One timeout box is expected for each parameter, so giving up after the first failure would
    // leave boxes unshown and fail in TearDown.
    for (int i = 0; i < s.paramCount; ++i)
        host.expect("KVX Q: TIMEOUT", "KVX COMMUNICATIONS");
    // A set is still delivered although no read succeeded.
    EXPECT_TRUE(gatherPrintSet(link, s, host, PrintSource::Current, {}));
}

TEST_F(PrintSourceTest, FileIsReadIntoItsOwnCellsNeverIntoThePending)
{
    EXPECT_FALSE(gatherPrintSet(link, s, host, PrintSource::File, {}));
    EXPECT_EQ(host.beeps, 1) << "an empty path beeps";

    // Holds as many cells as a session can have, so the writer finds one for each parameter.
    std::vector<ValueCell> fileCells(maxParams);
    fileCells[9] = ValueCell::fromFloat(321.5f);
    // Valve code 5 with the top bit that marks it as custom; the bit has to survive writing and
    // reading back.
    fileCells[3] = ValueCell::fromInt(0x8005);
    const auto path = dir / "B240305.SEK";
    ASSERT_TRUE(writeControllerFile(s, path, fileCells));
    set(9, 0);
    const auto before = s.pendingValues;

    auto fromFile = gatherPrintSet(link, s, host, PrintSource::File, path);
    ASSERT_TRUE(fromFile);
    // A file's printout is headed by its path, while pending and current values are headed by the
    // controller's identity.
    EXPECT_EQ(fromFile->heading, path.string());
    EXPECT_EQ(fromFile->cells[9], fileCells[9]);
    EXPECT_EQ(fromFile->cells[3], fileCells[3]);
    // The reader fills cells of its own; the operator's edits must not be lost by printing a file.
    EXPECT_EQ(s.pendingValues, before);
    const Lines lines = printoutLines(s, fromFile->cells, fromFile->heading, printTime());
    // Five blanks separate the heading from the time.
    EXPECT_EQ(lines[0], path.string() + "     Tue Mar  5 09:07:03 2024");
    EXPECT_TRUE(anyContains(lines, "         Pressure Setpoint:     321.5   bar"));

    // A file of another type prints nothing after the reader's message.
    const auto other = dir.write("other.SEK", "0 Z 0\n");
    // The file names type Z but the session is type B, so the reader refuses it and no set is
    // returned.
    host.expect("Type does not match (Z,B)", "ReadFile");
    EXPECT_FALSE(gatherPrintSet(link, s, host, PrintSource::File, other));
    // The refused file has left the pending values alone too.
    EXPECT_EQ(s.pendingValues, before);
}

}  // namespace
}  // namespace kvx
