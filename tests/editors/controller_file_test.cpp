/*
 * Checks how a controller's parameters and tables travel between value cells and a text file, and
 * how the open, save and delete commands treat that file and the session. The fixture describes a
 * setup through the kinds of its parameters and the sizes of its tables; that setup alone decides
 * which cell a line belongs to and how its bits are written. Reads start from cells filled with a
 * marker, so a cell that was not touched can be told from one that was filled. Message boxes go
 * through a scripted host, which must be given the expected text and answer before the call that
 * shows the box.
 */
#include "editors/controller_file.h"

#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "setup/session.h"
#include "setup/trace.h"
#include "setup/values.h"
#include "support/demo_session.h"
#include "support/line_ends.h"
#include "support/file_size_limit.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace kvx {
namespace {

using test::FileSizeLimit;
using test::ScriptedHost;
using test::TempDir;

// One row of a setup as define() takes it. The kind letter decides how the cell's 32 bits are
// shown and stored; the name is the text after the bar in a written line.
struct Param {
    char kind;
    const char* name;
};

// The high half is not zero, so a test can also see whether storing a 16-bit value cleared the
// rest of the cell.
constexpr std::uint32_t marker = 0xAAAAAAAAu;

// Splits at LF alone. A final LF adds no empty line, and a last line without one still counts:
// "a\nb" and "a\nb\n" both give two lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    if (start < text.size())
        result.push_back(text.substr(start));
    return result;
}

// A type-1 'B' controller with ES number 42 at station 'A'.
class ControllerFileTest : public ::testing::Test {
protected:
    ControllerFileTest()
    {
        session.identity.typeLetter = 'B';
        session.identity.typeCode = 1;
        session.identity.esNumber = 42;
        session.identity.stationId = 'A';
        session.identity.firmwareVersion = 100;
        // With no stored values a written file still ends with a bare "Table" heading, which the
        // line counts below include.
        session.tableValueCount = 0;
    }
    // The trace setting lives outside the fixture, so a test that turned it on would otherwise
    // leave it on for the tests after it.
    ~ControllerFileTest() override { configureTrace({}, false); }

    // Replaces the setup by starting the count at 0 again. Just the kind and name are set; other
    // members of a descriptor keep what they held.
    void define(std::initializer_list<Param> params)
    {
        session.paramCount = 0;
        for (const Param& param : params) {
            session.params[session.paramCount].kind = param.kind;
            session.params[session.paramCount].name = param.name;
            ++session.paramCount;
        }
    }

    // Builds a setup of nameless parameters for tests where the number of cells matters. Each
    // descriptor is reset first, so nothing from an earlier define() shows through.
    void defineMany(int count, char kind)
    {
        session.paramCount = count;
        for (int i = 0; i < count; ++i) {
            session.params[i] = ParamDescriptor{};
            session.params[i].kind = kind;
        }
    }

    // An entry takes two cells. The velocity cells follow directly after the parameters and the
    // position cells come after those: with 8 parameters, defineTables(2, 1) uses cells 8 to 11
    // and then 12 and 13. Set the sizes before a read or write, as they fix the cell positions.
    void defineTables(int velocityEntries, int positionEntries)
    {
        session.velocityTablePresent = velocityEntries > 0;
        session.positionTablePresent = positionEntries > 0;
        session.tableColumns[0].entryCount = session.velocityEntries = velocityEntries;
        session.tableColumns[2].entryCount = session.positionEntries = positionEntries;
    }

    std::vector<ValueCell> markedCells() const { return std::vector<ValueCell>(maxParams, ValueCell{marker}); }

    // The file always gets the same name in the test's own folder, so a test can build the path
    // that a message is expected to contain. 'B' is the type letter the header has to match.
    bool read(const std::string& content, std::vector<ValueCell>& cells)
    {
        return readControllerFile(session, dir.write("in.TOV", content), 'B', cells, host);
    }

    // Goes through a real file and returns its lines, with the header at index 0 and the line of
    // parameter n at index n + 1.
    std::vector<std::string> written(const std::vector<ValueCell>& cells)
    {
        EXPECT_TRUE(writeControllerFile(session, dir / "out.TOV", cells));
        return lines(dir.read("out.TOV"));
    }

    ControllerSession session;
    // The fixture does not check this on teardown, so tests that queue boxes call verifyAllShown()
    // themselves.
    ScriptedHost host;
    TempDir dir;
};

// ---------------------------------------------------------------- names --

TEST(ControllerFileNames, ExtensionFilterAndDefaultName)
{
    // Codes 0, 6, 12 and 255 have no extension of their own and fall back to KVX.
    const struct {
        std::uint8_t code;
        const char* extension;
    } extensions[] = {{0, "KVX"}, {1, "TOV"}, {2, "SEK"}, {3, "LUF"}, {4, "HOY"}, {5, "SEJ"}, {6, "KVX"},
                      {7, "YAT"}, {8, "SEF"}, {9, "SZZ"}, {10, "BIR"}, {11, "QOR"}, {12, "KVX"}, {255, "KVX"}};
    for (const auto& c : extensions)
        EXPECT_EQ(controllerFileExtension(c.code), c.extension) << int(c.code);

    using namespace std::chrono;
    // The name is the station letter followed by year, month and day in two digits each. The year
    // 2100 therefore gives 00, and station '7' on 1 December gives 7001201.
    EXPECT_EQ(defaultControllerFileName('A', 1, 2024y / March / 15), "A240315.TOV");
    EXPECT_EQ(defaultControllerFileName('7', 9, 2100y / December / 1), "7001201.SZZ");
    EXPECT_EQ(controllerFileFilter(1), "TOV Files|*.TOV|");
    EXPECT_EQ(controllerFileFilter(6), "KVX Files|*.KVX|");
}

TEST(ControllerFileNames, SaveAsAddsTheExtensionToANameWithoutADot)
{
    // Only the last part of the path is searched for a dot. A name that ends in a dot counts as
    // having one and stays as typed.
    const struct {
        const char* name;
        const char* result;
    } cases[] = {
        {"press1", "press1.TOV"},
        {"/home/ann/press1", "/home/ann/press1.TOV"},
        {"/home/ann.lee/press1", "/home/ann.lee/press1.TOV"},  // a dot in a folder is no extension
        {"press1.bak", "press1.bak"},
        {"press1.", "press1."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withControllerFileExtension(c.name, 1), c.result) << c.name;
}

// ---------------------------------------------------------------- writing --

TEST_F(ControllerFileTest, HeaderCarriesEsNumberTypeLetterAndLayoutFlag)
{
    // The ES number is padded to four places and simply grows beyond that, as 12345 shows. Type 9
    // gets flag 0 up to firmware 105 and flag 1 from 106, so both sides of that limit are tried.
    const struct {
        std::uint8_t typeCode;
        std::uint16_t esNumber;
        std::int32_t firmware;
        const char* header;
    } cases[] = {
        {1, 42, 100, "  42 B 1"},
        {1, 12345, 100, "12345 B 1"},
        {9, 42, 105, "  42 B 0"},   // older type-9 layout
        {9, 42, 106, "  42 B 1"},
        {10, 42, 100, "  42 B 1"},
    };
    define({});
    for (const auto& c : cases) {
        session.identity.typeCode = c.typeCode;
        session.identity.esNumber = c.esNumber;
        session.identity.firmwareVersion = c.firmware;
        EXPECT_EQ(written(markedCells()).at(0), c.header);
    }
}

TEST_F(ControllerFileTest, ValueLineShowsTheCellByKind)
{
    // A value takes at least nine places with three decimals; a longer one such as 4294967295.000
    // pushes the bar to the right. Integer kinds are cut to their width: 'W' keeps 0x5678 of
    // 0x12345678, which is 22136, and 'G' keeps 0x34 of 0x1234, which is 52.
    const struct {
        char kind;
        std::uint32_t bits;
        const char* line;
    } cases[] = {
        {'D', 0xFFFFFFFFu, "4294967295.000     | p"},
        {'I', ValueCell::fromFloat(12.5f).bits, "   12.500     | p"},
        {'L', ValueCell::fromFloat(-3.25f).bits, "   -3.250     | p"},
        {'U', ValueCell::fromFloat(0.125f).bits, "    0.125     | p"},
        {'W', 0x12345678u, "22136.000     | p"},    // low 16 bits
        {'B', 0x000001FFu, "  255.000     | p"},    // low byte
        {'C', 0xFFFFFFFBu, "  251.000     | p"},    // -5: its byte, unsigned
        {'G', 0x00001234u, "   52.000     | p"},
        {'H', 0x00000000u, "    0.000     | p"},    // headings too
    };
    define({{'W', "p"}});
    for (const auto& c : cases) {
        // Changing the kind in place reuses the same one-parameter setup, so a difference between
        // two lines comes from the kind and the bits alone.
        session.params[0].kind = c.kind;
        auto cells = markedCells();
        cells[0] = ValueCell{c.bits};
        EXPECT_EQ(written(cells).at(1), c.line) << c.kind;
    }
}

TEST_F(ControllerFileTest, WholeFileLineByLineAndBack)
{
    define({{'D', "Big count"}, {'I', "Gain"}, {'L', "Position"}, {'U', "Speed"},
            {'W', "Word"}, {'B', "Station"}, {'C', "Trim"}, {'G', "Group"}});
    session.stationIdParam = 5;
    // The eight parameters take cells 0 to 7, the velocity table 8 to 11 and the position table 12
    // and 13. Cell 14 is the first one outside the setup.
    defineTables(2, 1);
    session.tableValues[0] = 0.5f;
    session.tableValues[1] = -2.0f;
    session.tableValues[2] = 100.0f;
    session.tableValueCount = 3;

    std::vector<ValueCell> cells(maxParams);
    cells[0] = ValueCell{4000000000u};
    cells[1] = ValueCell::fromFloat(12.5f);
    cells[2] = ValueCell::fromFloat(-3.25f);
    cells[3] = ValueCell::fromFloat(0.125f);
    cells[4] = ValueCell{0xBEEF};
    // The session's own station is 'A' while this cell holds 'C'. A line of 67 shows that the
    // writer takes the cell and not the identity.
    cells[5] = ValueCell{'C'};
    cells[6] = ValueCell::fromInt(-5);
    cells[7] = ValueCell{7};
    const float tableCells[] = {1.5f, 20.0f, 2.5f, 40.0f, -1.0f, 9.75f};
    for (std::size_t i = 0; i < std::size(tableCells); ++i)
        cells[8 + i] = ValueCell::fromFloat(tableCells[i]);
    cells[14] = ValueCell{marker};  // not part of any table

    const std::vector<std::string> expected = {
        "  42 B 1",
        "4000000000.000     | Big count",
        "   12.500     | Gain",
        "   -3.250     | Position",
        "    0.125     | Speed",
        "48879.000     | Word",
        "   67.000     | Station",
        "  251.000     | Trim",
        "    7.000     | Group",
        "VelocityTable",
        "    1.500     ",
        "   20.000     ",
        "    2.500     ",
        "   40.000     ",
        "PositionTable",
        "   -1.000     ",
        "    9.750     ",
        "Table",
        "0.500000",
        "-2.000000",
        "100.000000",
    };
    EXPECT_EQ(written(cells), expected);

    // The stored table is wiped before the read, so the three values found afterwards must have
    // come from the file.
    session.tableValues.assign(maxTableValues, 0.0f);
    session.tableValueCount = 0;
    auto back = markedCells();
    ASSERT_TRUE(readControllerFile(session, dir / "out.TOV", 'B', back, host));
    // Cell 14 is compared as well: it holds the marker on both sides, which shows that the read
    // stopped at the end of the tables. Cell 6 returns as -5 although its line says 251.
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(back[i], cells[i]) << "cell " << i;
    EXPECT_EQ(session.tableValueCount, 3);
    EXPECT_EQ(session.tableValues[0], 0.5f);
    EXPECT_EQ(session.tableValues[1], -2.0f);
    EXPECT_EQ(session.tableValues[2], 100.0f);
}

TEST_F(ControllerFileTest, WriterKeepsPermissionsAndLeavesNoTemporaryFile)
{
    define({{'W', "Word"}});
    const auto path = dir.write("keep.TOV", "old\n");
    ::chmod(path.c_str(), 0640);
    EXPECT_TRUE(writeControllerFile(session, path, markedCells()));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions, which must be those
    // of the file that was replaced.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // One entry in the folder means that the target is all there is and no working copy stayed
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_FALSE(writeControllerFile(session, "", markedCells()));
}

TEST_F(ControllerFileTest, TraceLinePerWParameterWhileTheTraceIsOn)
{
    define({{'W', "a"}, {'B', "b"}, {'W', "c"}, {'I', "d"}, {'W', "e"}});
    auto cells = markedCells();
    // The low 16 bits of 2.0f are zero, so the word view shows 0. The other way round, 0x00010005
    // is far too small as a float to show in six decimals, while its low word is 5.
    cells[0] = ValueCell::fromFloat(2.0f);  // bits 0x40000000: the trace shows both views
    cells[2] = ValueCell{0x00010005u};
    configureTrace(dir.path(), true);
    EXPECT_TRUE(writeControllerFile(session, dir / "t.TOV", cells));
    const auto trace = lines(dir.read(traceFileName));
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0], "case w xparam.f=2.000000 xparam.w=0.000000");
    EXPECT_EQ(trace[1], "case w xparam.f=0.000000 xparam.w=5.000000");

    configureTrace(dir.path(), false);
    // The earlier trace file has to go first, or the check below could not tell whether the second
    // write made one.
    std::filesystem::remove(dir / traceFileName);
    EXPECT_TRUE(writeControllerFile(session, dir / "t.TOV", cells));
    EXPECT_FALSE(std::filesystem::exists(dir / traceFileName));
}

// ---------------------------------------------------------------- reading --

TEST_F(ControllerFileTest, ValueLineIsStoredByKind)
{
    // The number is taken from the start of the line after blanks and tabs, and text behind it is
    // ignored. A value outside the kind's range is clamped, not wrapped: 70000 in a 'W' cell
    // becomes 65535, where wrapping would give 4464. Whole numbers are rounded by adding 0.5, so
    // 2.5 becomes 3 and 2.49 becomes 2.
    const struct {
        char kind;
        const char* line;
        std::uint32_t bits;
    } cases[] = {
        {'I', "   12.500     | name", ValueCell::fromFloat(12.5f).bits},
        {'L', "-3.25", ValueCell::fromFloat(-3.25f).bits},
        {'U', "\t 7", ValueCell::fromFloat(7.0f).bits},
        {'I', "1e300", ValueCell::fromFloat(FLT_MAX).bits},       // clamped to the float range
        {'I', "-1e300", ValueCell::fromFloat(-FLT_MAX).bits},
        {'D', "4294967295.000     | big", 0xFFFFFFFFu},
        {'D', "2.5", 3u},                                          // add 0.5, truncate
        {'D', "2.49", 2u},
        {'D', "1e12", 0xFFFFFFFFu},                                // clamped
        {'D', "-7", 0u},
        {'W', "48879.000", 0x0000BEEFu},                           // the cell's high half cleared
        {'W', "70000", 0x0000FFFFu},
        {'B', "255.4", 0x000000FFu},
        {'B', "300", 0x000000FFu},
        {'G', "-1", 0u},
        {'C', "251", 0xFFFFFFFBu},                                 // the byte sign-extended: -5
        {'C', "5", 5u},
    };
    define({{'W', "p"}});
    for (const auto& c : cases) {
        session.params[0].kind = c.kind;
        auto cells = markedCells();
        ASSERT_TRUE(read(std::string("  42 B 1\n") + c.line + "\n", cells)) << c.line;
        EXPECT_EQ(cells[0].bits, c.bits) << c.kind << " " << c.line;
        EXPECT_EQ(cells[1].bits, marker);
    }
}

TEST_F(ControllerFileTest, RefusedHeaders)
{
    define({{'W', "p"}});
    const auto missing = dir / "missing.TOV";
    auto cells = markedCells();
    host.expect("Cannot open file", "ReadFile");
    EXPECT_FALSE(readControllerFile(session, missing, 'B', cells, host));
    EXPECT_FALSE(readControllerFile(session, "", 'B', cells, host));  // no box

    // The same path that read() writes to, since the general header error ends with the name of
    // the file.
    const std::string path = (dir / "in.TOV").string();
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        {"", "Error reading "},
        {"B 1\n1\n", "Error reading "},
        {"  42\n1\n", "Error reading "},
        {"  42 X 1\n1\n", "Type does not match (X,B)"},
        {"  42 b 1\n1\n", "Type does not match (b,B)"},
    };
    for (const auto& c : cases) {
        // Converting one side to std::string makes this compare the characters and not two
        // pointers.
        const std::string text = c.text == std::string("Error reading ") ? c.text + path : c.text;
        host.expect(text, "ReadFile");
        EXPECT_FALSE(read(c.content, cells)) << c.content;
    }
    host.verifyAllShown();
    // One vector served all the refused files, so this shows that a bad header stops the read
    // before a single cell is filled.
    for (const auto& cell : cells)
        ASSERT_EQ(cell.bits, marker);
}

TEST_F(ControllerFileTest, EsNumberMismatchAsksAndGoesOnOnlyOnOk)
{
    define({{'W', "p"}});
    for (const Answer answer : {Answer::Ok, Answer::Cancel}) {
        host.shown.clear();
        host.expect("xes=43 project=42", "ReadFile", Answer::Cancel);  // its answer is not used
        host.expect("Project numbers do not match", "ReadFile", answer);
        auto cells = markedCells();
        EXPECT_EQ(read("  43 B 1\n9\n", cells), answer == Answer::Ok);
        EXPECT_EQ(cells[0].bits, answer == Answer::Ok ? 9u : marker);
        ASSERT_EQ(host.shown.size(), 2u);
        for (const auto& box : host.shown) {
            EXPECT_EQ(box.icon, Icon::Warning);
            EXPECT_EQ(box.buttons, Buttons::OkCancel);
        }
    }
    host.verifyAllShown();
}

TEST_F(ControllerFileTest, UndecodableValueLineStopsTheRead)
{
    define({{'W', "a"}, {'W', "b"}, {'W', "c"}});
    session.tableValueCount = 1;
    session.tableValues[0] = 3.0f;
    const char* broken[] = {"abc | b", "", "nan", "inf     | b", "   -INF"};
    for (const char* line : broken) {
        // Two boxes come for each broken line, first its raw text and then the message with its
        // number.
        host.expect(line, "ReadFile");
        host.expect(std::string("Cannot decode line 1 ") + line, "ReadFile");
        auto cells = markedCells();
        EXPECT_FALSE(read(std::string("  42 B 1\n5\n") + line + "\n6\nTable\n1\n", cells)) << line;
        EXPECT_EQ(cells[0].bits, 5u);      // filled up to the broken line
        EXPECT_EQ(cells[1].bits, marker);
        EXPECT_EQ(cells[2].bits, marker);
    }
    host.verifyAllShown();
    // The file does have a Table section with one value, but the read ended before reaching it, so
    // the session keeps its 3.0.
    EXPECT_EQ(session.tableValueCount, 1);  // the stored table is untouched
    EXPECT_EQ(session.tableValues[0], 3.0f);
}

TEST_F(ControllerFileTest, LineEndsAndOverlongLines)
{
    define({{'W', "a"}, {'W', "b"}, {'W', "c"}});
    defineTables(1, 0);
    // A file from the old platform (CR LF), or from an editor that ends lines
    // with CR alone, with a comment far longer than a line may be.
    const std::string lines = "  42 B 1\n1 | " + std::string(300, 'x') + "\n2\n3\n"
                              "VelocityTable\n4.5\n" + std::string(100, ' ') + "9\n5.5, more\n"
                              "Table\n7\n";
    for (const std::string lineEnd : {"\r\n", "\r"}) {
        SCOPED_TRACE(lineEnd == "\r" ? "CR" : "CR LF");
        auto cells = markedCells();
        // Reset for each kind of line end, so a count of 1 cannot be left over from the round
        // before.
        session.tableValueCount = 0;
        ASSERT_TRUE(read(test::withLineEnds(lines, lineEnd), cells));
        EXPECT_EQ(cells[0].bits, 1u);
        EXPECT_EQ(cells[1].bits, 2u);
        EXPECT_EQ(cells[2].bits, 3u);
        EXPECT_EQ(cells[3].asFloat(), 4.5f);
        EXPECT_EQ(cells[4].asFloat(), 5.5f);   // the blank 100-character line held no number in its first 59
        EXPECT_EQ(cells[5].bits, marker);
        EXPECT_EQ(session.tableValueCount, 1);
        EXPECT_EQ(session.tableValues[0], 7.0f);
    }
}

// A file that ends, or reaches its tables, before every parameter has its
// line says how many lines are missing; OK takes it with the later cells as
// they were, Cancel refuses it.
TEST_F(ControllerFileTest, ShortFileSaysHowManyLinesAreMissing)
{
    // The station parameter has no line in the first two files. It is counted as missing all the
    // same, although its cell is filled from the session's station id.
    define({{'W', "a"}, {'B', "Station"}, {'W', "c"}});
    defineTables(1, 0);
    session.stationIdParam = 1;
    const auto path = dir / "in.TOV";
    const std::string missingTwo =
        "2 parameter lines are missing from " + path.string() + ".\nThe parameters without a line keep their present values.";

    host.expect(missingTwo, "ReadFile", Answer::Ok);
    auto cells = markedCells();
    ASSERT_TRUE(read("  42 B 1\n5\n", cells));
    EXPECT_EQ(cells[0].bits, 5u);
    EXPECT_EQ(cells[1].bits, std::uint32_t('A'));  // the station id is preset
    EXPECT_EQ(cells[2].bits, marker);
    EXPECT_EQ(host.shown.back().icon, Icon::Warning);
    EXPECT_EQ(host.shown.back().buttons, Buttons::OkCancel);

    // The table section after too few value lines is still read as tables.
    host.expect(missingTwo, "ReadFile", Answer::Ok);
    cells = markedCells();
    // The heading ends the value lines early, but the table cells still start after all three
    // parameters: 1.5 goes to cell 3 and not to cell 1, where the next value line would have gone.
    ASSERT_TRUE(read("  42 B 1\n5\nVelocityTable\n1.5\n2.5\nTable\n", cells));
    EXPECT_EQ(cells[2].bits, marker);
    EXPECT_EQ(cells[3].asFloat(), 1.5f);
    EXPECT_EQ(cells[4].asFloat(), 2.5f);

    host.expect("1 parameter lines are missing from " + path.string()
                    + ".\nThe parameters without a line keep their present values.",
                "ReadFile", Answer::Cancel);
    // Two of the three lines are present here, so one is reported, and Cancel makes the read fail.
    EXPECT_FALSE(read("  42 B 1\n5\n66\n", cells));

    // With a line for every parameter no question is asked, and the station cell holds the 66 from
    // the file instead of the preset 'A'.
    ASSERT_TRUE(read("  42 B 1\n5\n66\n7\n", cells));
    EXPECT_EQ(cells[1].bits, 66u);  // a value line for it wins
    host.verifyAllShown();
}

// A type-9 file at firmware 1.05 or below is written with layout flag 0 and
// a line for every parameter; it reads back to the same cells (at 1.10 the
// writer uses flag 1). The setup's last two parameters used to be lost.
TEST_F(ControllerFileTest, Type9FilesRoundTripAtEveryFirmware)
{
    session.identity.typeCode = 9;
    defineMany(138, 'W');
    for (const std::int32_t firmware : {105, 110}) {
        session.identity.firmwareVersion = firmware;
        std::vector<ValueCell> cells(maxParams);
        // Every cell gets a different value, so a line that lands one cell off is caught. Equal
        // values would hide a wrong order.
        for (std::size_t i = 0; i < 138; ++i)
            cells[i] = ValueCell{std::uint32_t(1000 + i)};
        ASSERT_TRUE(writeControllerFile(session, dir / "round.SZZ", cells));
        EXPECT_EQ(lines(dir.read("round.SZZ")).at(0), firmware == 105 ? "  42 B 0" : "  42 B 1");
        auto back = markedCells();
        ASSERT_TRUE(readControllerFile(session, dir / "round.SZZ", 'B', back, host)) << firmware;
        for (std::size_t i = 0; i < 138; ++i)
            ASSERT_EQ(back[i].bits, cells[i].bits) << "v" << firmware << " parameter " << i;
    }
    host.verifyAllShown();
}

// A pipe would block the read, /dev/zero would feed it for ever: neither is
// opened as a file.
TEST_F(ControllerFileTest, OnlyARegularFileIsRead)
{
    define({{'W', "a"}});
    // Nobody writes to this pipe, so simply opening it for reading would wait for a writer and
    // hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.TOV").c_str(), 0600), 0);
    for (const std::filesystem::path& path : {dir / "pipe.TOV", std::filesystem::path("/dev/zero")}) {
        host.expect("Cannot open file", "ReadFile");
        auto cells = markedCells();
        EXPECT_FALSE(readControllerFile(session, path, 'B', cells, host)) << path;
        EXPECT_EQ(cells[0].bits, marker);
    }
    // A file past the size limit says so, as the other readers do.
    const auto big = dir.write("big.TOV", "  42 B 1\n" + std::string(4u << 20, '\n'));
    host.expect("Cannot open file " + big.string() + ": it is larger than 4 MiB.", "ReadFile");
    auto cells = markedCells();
    EXPECT_FALSE(readControllerFile(session, big, 'B', cells, host));
    host.verifyAllShown();
}

TEST_F(ControllerFileTest, TableSectionsFillTheirCellsAndTheStoredTable)
{
    define({{'W', "a"}});
    defineTables(1, 1);
    auto cells = markedCells();
    session.tableValueCount = 9;
    // The sections may come in any order, since each heading selects its own cells: velocity fills
    // 1 and 2, position 3 and 4. Lines before the first heading are skipped, and so is one without
    // a number inside a section, where a value line of that sort would stop the read.
    ASSERT_TRUE(read("  42 B 1\n1\n"
                     "junk before any section\n"
                     "PositionTable\n7\n8\n"
                     "VelocityTable\n3\nnot a number\n4\n"
                     "Table\n",
                     cells));
    EXPECT_EQ(cells[1].asFloat(), 3.0f);
    EXPECT_EQ(cells[2].asFloat(), 4.0f);
    EXPECT_EQ(cells[3].asFloat(), 7.0f);
    EXPECT_EQ(cells[4].asFloat(), 8.0f);
    EXPECT_EQ(cells[5].bits, marker);
    EXPECT_EQ(session.tableValueCount, 9);  // a Table section without values keeps the stored count
}

TEST_F(ControllerFileTest, TableSectionStaysWithinCellsAndTableValues)
{
    defineMany(690, 'W');
    // The parameters use cells 0 to 689 and the vector ends at 699. The velocity values 0 to 9
    // fill the last ten cells, and the remaining thirty must be dropped, not written past the end.
    defineTables(20, 0);  // 40 velocity cells named, 10 fit
    std::string content = "  42 B 1\n";
    for (int i = 0; i < 690; ++i)
        content += "1\n";
    content += "VelocityTable\n";
    for (int i = 0; i < 40; ++i)
        content += std::to_string(i) + "\n";
    content += "Table\n";
    // A hundred values more than the stored table can take; the count has to stop at
    // maxTableValues.
    for (std::size_t i = 0; i < maxTableValues + 100; ++i)
        content += "0.25\n";
    auto cells = markedCells();
    ASSERT_TRUE(read(content, cells));
    // The tenth velocity value, in the last cell there is.
    EXPECT_EQ(cells[699].asFloat(), 9.0f);
    EXPECT_EQ(session.tableValueCount, std::int32_t(maxTableValues));
}

TEST_F(ControllerFileTest, OlderType9LayoutIsMappedOnNewerFirmware)
{
    session.identity.typeCode = 9;
    defineMany(138, 'W');
    std::string content = "  42 B 0\n";
    // Line n holds 1000 + n, so the value found in a cell tells which line it came from.
    for (int line = 0; line < 138; ++line)  // two more lines than such a file holds
        content += std::to_string(1000 + line) + "\n";

    const struct {
        std::int32_t firmware;
        const char* header;
        std::vector<std::pair<int, int>> cellFromLine;  // cell, line (-1: not filled)
    } cases[] = {
        {110, "  42 B 0", {{0, 0}, {7, 7}, {87, 8}, {137, 58}, {8, 59}, {42, 93}, {43, -1}, {44, -1}, {45, 94}, {86, 135}}},
        {105, "  42 B 0", {{8, 8}, {87, 87}, {135, 135}, {136, 136}, {137, 137}}},  // a line for every parameter
        {110, "  42 B 1", {{8, 8}, {87, 87}, {137, 137}}},
        {110, "  42 B", {{87, 8}, {43, -1}}},  // no flag reads as 0
    };
    for (const auto& c : cases) {
        session.identity.firmwareVersion = c.firmware;
        auto cells = markedCells();
        // The first 8 characters are the header "  42 B 0". Cutting them off leaves the line end
        // in place, so each case can put its own header in front.
        ASSERT_TRUE(read(c.header + content.substr(8), cells));
        for (const auto& [cell, line] : c.cellFromLine)
            EXPECT_EQ(cells[cell].bits, line < 0 ? marker : std::uint32_t(1000 + line))
                << c.header << " v" << c.firmware << " cell " << cell;
    }
}

// ---------------------------------------------------------------- commands --

TEST_F(ControllerFileTest, OpenChangesNothingUnlessTheWholeFileWasRead)
{
    define({{'W', "a"}, {'W', "b"}});
    // Open must read into cells of its own and hand them over at the end. The bad file holds a
    // good 5 before the broken line, and that 5 must not appear here.
    session.pendingValues.assign(maxParams, ValueCell{marker});
    session.fileName = "before.TOV";
    session.fileNameKnown = false;
    session.fileModified = true;

    host.expect("x", "ReadFile");
    host.expect("Cannot decode line 1 x", "ReadFile");
    EXPECT_FALSE(openControllerFile(session, dir.write("bad.TOV", "  42 B 1\n5\nx\n"), host));
    for (const auto& cell : session.pendingValues)
        ASSERT_EQ(cell.bits, marker);
    EXPECT_EQ(session.fileName, "before.TOV");
    EXPECT_FALSE(session.fileNameKnown);
    EXPECT_TRUE(session.fileModified);

    const auto good = dir.write("good.TOV", "  42 B 1\n5\n6\n");
    EXPECT_TRUE(openControllerFile(session, good, host));
    EXPECT_EQ(session.pendingValues[0].bits, 5u);
    EXPECT_EQ(session.pendingValues[1].bits, 6u);
    // Cells that the file has no line for keep the pending value they had before the open.
    EXPECT_EQ(session.pendingValues[2].bits, marker);
    EXPECT_EQ(session.fileName, good.string());
    EXPECT_TRUE(session.fileNameKnown);
    EXPECT_FALSE(session.fileModified);
    host.verifyAllShown();
}

TEST_F(ControllerFileTest, SaveThatFailsSaysSoAndKeepsTheOldFile)
{
    defineMany(50, 'W');
    session.fileName = "earlier.TOV";
    session.fileNameKnown = false;
    session.fileModified = true;

    // The folder in this path does not exist, so the save fails before there is anything to write,
    // and the box carries the system's own reason.
    const auto nowhere = dir / "no such folder" / "x.TOV";
    host.expect("Cannot write file " + nowhere.string() + ": No such file or directory", "WriteFile");
    EXPECT_FALSE(saveControllerFile(session, nowhere, host));

    const auto old = dir.write("old.TOV", "old content\n");
    host.expect("Cannot write file " + old.string() + ": File too large", "WriteFile");
    {
        // The header and 50 value lines need far more than 64 bytes, so the write breaks off
        // part-way. The limit ends with the block, which lets the later save to the same path
        // succeed.
        const FileSizeLimit limit(64);  // the disk fills up halfway through the write
        EXPECT_FALSE(saveControllerFile(session, old, host));
    }
    host.verifyAllShown();
    EXPECT_EQ(host.shown.at(0).icon, Icon::Error);
    // The old text is still whole because the new content does not go straight into the target.
    // The folder must also hold no half-written file.
    EXPECT_EQ(dir.read("old.TOV"), "old content\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(session.fileName, "earlier.TOV");
    EXPECT_FALSE(session.fileNameKnown);
    EXPECT_TRUE(session.fileModified);

    EXPECT_TRUE(saveControllerFile(session, old, host));
    // The header, one line for each of the 50 parameters, and the "Table" heading, which is
    // written even without values.
    EXPECT_EQ(lines(dir.read("old.TOV")).size(), 1u + 50u + 1u);
    EXPECT_EQ(session.fileName, old.string());
    EXPECT_TRUE(session.fileNameKnown);
    EXPECT_FALSE(session.fileModified);
}

TEST_F(ControllerFileTest, DeleteAsksAndDeletesOnlyThatFileOnOk)
{
    const auto target = dir.write("A240315.TOV", "  42 B 1\n");
    // A neighbour with nearly the same name, which has to outlive the deletion of the first file.
    dir.write("A240316.TOV", "  42 B 1\n");

    // The full path stands in both the text and the title, and Cancel must leave the file where it
    // is.
    host.expect("Are You Sure?\n" + target.string(), "DELETE " + target.string(), Answer::Cancel);
    EXPECT_FALSE(deleteControllerFile(target, host));
    EXPECT_TRUE(std::filesystem::exists(target));

    host.expect("Are You Sure?\n" + target.string(), "DELETE " + target.string(), Answer::Ok);
    EXPECT_TRUE(deleteControllerFile(target, host));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(dir / "A240316.TOV"));
    EXPECT_EQ(host.beeps, 2);
    EXPECT_EQ(host.shown.at(0).buttons, Buttons::OkCancel);
    host.verifyAllShown();
}

// A read that failed part-way through the tables shows what it got, but the
// values are marked: Save refuses them and keeps the old file (a file of them
// would load cells the controller never gave into the next controller), until
// a complete read or an opened file gives values that may be saved.
TEST(UnreadValuesTest, SaveRefusesValuesOfAReadThatDidNotComplete)
{
    test::DemoShell shell;
    shell.use(test::demoSej);
    ControllerSession& s = shell.controllerSession;
    ScriptedHost& host = shell.scriptedHost;
    ASSERT_TRUE(s.velocityTablePresent);
    // The column's number is doubled to get a byte offset, and 12 bytes more lead past the table's
    // first three four-byte values. The read therefore fails with part of the table already in
    // hand.
    const std::uint32_t entry3 = s.paramBaseAddress + 2u * static_cast<std::uint32_t>(s.tableColumns[0].number) + 12u;
    bool failing = true;
    // The hook runs on each read and sets the fault anew, so it is off again for every other
    // address. It looks at the flag by reference, which lets the test switch the failure on and
    // off without installing another hook.
    shell.bus.find('E')->setReadHook([&](sim::SimController& self, std::uint32_t address, std::size_t) {
        self.faults.corruptCheck = failing && address == entry3;
    });
    const std::string refusal = "Not all values could be read from the controller, so they are not saved: the file "
                                "would hold values the controller does not have. Read the controller again (or open "
                                "a file), then save.";
    TempDir dir;
    const auto file = dir.write("pump.SEJ", "the good file\n");
    // Reads everything and then takes the current values as the pending ones, the ones that Save
    // writes. The box is queued just for a failing read, as a good one shows none.
    const auto readAsConnecting = [&] {
        if (failing)
            host.expect("KVX E: LRC CHECKSUM ERROR", "KVX COMMUNICATIONS");
        const ValuesRead read = readAll(shell.serialLink, s, host);
        takeCurrentValues(s);
        return read;
    };

    const ValuesRead cut = readAsConnecting();
    // The result converts to true because some values arrived, so that test alone does not tell a
    // partial read from a whole one; complete does.
    EXPECT_TRUE(cut && !cut.complete);
    host.expect(refusal, "WriteFile");
    EXPECT_FALSE(saveControllerFile(s, file, host));
    EXPECT_EQ(dir.read("pump.SEJ"), "the good file\n");
    EXPECT_FALSE(s.fileNameKnown);

    failing = false;
    // One complete read lifts the refusal, with nothing else to reset.
    EXPECT_TRUE(readAsConnecting().complete);
    ASSERT_TRUE(saveControllerFile(s, file, host));
    const std::string saved = dir.read("pump.SEJ");

    failing = true;
    // Marks the values as incomplete once more, so that the save below can succeed only because a
    // file was opened in between.
    readAsConnecting();
    ASSERT_TRUE(openControllerFile(s, file, host));  // a whole file's values may be saved again
    ASSERT_TRUE(saveControllerFile(s, file, host));
    // The saved bytes match those of the good read, so the opened file replaced all the values
    // that the failed read had left.
    EXPECT_EQ(dir.read("pump.SEJ"), saved);
    host.verifyAllShown();
}

}  // namespace
}  // namespace kvx
