/*
 * Checks how the settings text is read into HostSettings and SessionIdentity and written back from
 * them, byte for byte. The tests share a fixture that works in a temporary directory; its readFile
 * stores a text and reads it at once. FullSet pairs non-default values with the exact text they
 * must give and serves both directions. A table of single-line cases, run by one parameterised
 * test, covers limits and malformed fields. The failed-write tests start with an old file in place
 * and require it to survive unchanged with no temporary left beside it.
 */
#include "services/configuration.h"

#include <cctype>
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_size_limit.h"
#include "support/line_ends.h"
#include "support/temp_dir.h"

namespace kvx {
namespace {

using namespace std::string_literals;

// GoogleTest builds a new fixture object for each test, so the directory, settings and controller
// start fresh and no test depends on another's order.
class ConfigurationTest : public ::testing::Test {
protected:
    ConfigurationTest() { settings.workingDirectory = dir.path(); }

    bool readFile(const std::string& content)
    {
        dir.write(configurationFileName, content);
        // The cast folds the result into one bool; tests that must tell Missing from Unreadable
        // call readConfiguration themselves and look at its status.
        return static_cast<bool>(readConfiguration(settings, controller));
    }

    std::string file() const { return dir.read(configurationFileName); }

    // A directory iterator gives no fixed order, so the result is compared with an empty or a
    // one-name list; a longer list would need sorting first.
    std::vector<std::string> filesInDirectory() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test::TempDir dir;
    HostSettings settings;
    SessionIdentity controller;
};

// Everything set away from its default, and the file it must give.
struct FullSet {
    // The two structures and the window are the input of a write, and expectedFile is its output.
    // A value changed in the constructor needs the same change in that text, or both the write and
    // the read-back tests fail.
    HostSettings settings;
    SessionIdentity controller;
    WindowPlacement window{-8, -8, 1936, 1056, 3};

    explicit FullSet(const std::filesystem::path& directory)
    {
        settings.workingDirectory = directory;
        // The order here is not the order of the J line: station B, letter C, type code 2, ES
        // number 42, version 112 and online become "J;0042;B;SEK;C;112". The online flag has no
        // field in the file.
        controller = {'B', 'C', 2, 42, 112, true};
        settings.titleName = "Line 3";
        settings.autoSearch = 1;
        settings.keptText = "keep me";
        settings.serial.port = '2';
        settings.serial.baud = 38400;
        settings.serial.replyTimeoutMs = 500;
        settings.serial.protocolMode = ProtocolMode::NineBit;
        // The array counts from 0 and the P lines from 1, so ports[2] is written as "P;3". Ports
        // left at their defaults, such as ports[3], get no P line.
        settings.serial.ports[2] = {"/dev/ttyUSB0", DirectionControl::KernelRs485};
        settings.serial.ports[4] = {"/dev/ttyS4", DirectionControl::None};
        // An allowance away from the default adds a fourth field, "120"; the other two P lines end
        // after the direction.
        settings.serial.ports[5] = {"rfc2217://plc-gw:2001", DirectionControl::None, 120};
        settings.traceOn = true;
        settings.storeDelayMs = 750;
        settings.framesPerSecond = 50;
        settings.calculator = "speedcrunch";
        settings.printerFont = {"Arial", 12};
        settings.screenFont = {"DejaVu Sans Mono", 11};
        settings.plotColours = {0x00C0C0C0, 0x00FFFFFF, 0x000000FF, 0x00123456, 0};
        settings.singlePlot = {0, 3, 2.5f, 50.0f};
        settings.multiPlot = {1, 0.25f, 100.0f};
        settings.xyPlot = {1, 10.0f, 75.5f, 300};
        // The second entry has the letter '\0', which goes into the file as a real zero byte
        // between two separators.
        settings.names.typeNames = {{'C', 2, "Main valve"}, {'\0', 12, "Odd"}};
        settings.names.stations = {{'B', 'C', 2, "North pump"}};
    }

    static std::string expectedFile()
    {
        // The s suffix at the end is needed because of the zero byte in the second T line: built
        // from a plain character pointer, the string would end at "T;TOV;" and lose the rest of
        // that line and the two after it.
        return "J;0042;B;SEK;C;112\n"
               "I;Line 3\n"
               "O;1\n"
               "L;keep me\n"
               "S;2;38400;500;1\n"
               "P;3;/dev/ttyUSB0;rs485\n"
               "P;5;/dev/ttyS4;none\n"
               "P;6;rfc2217://plc-gw:2001;none;120\n"
               "E;1\n"
               "Y;750\n"
               "R;50\n"
               "K;speedcrunch\n"
               "F;Arial;12;DejaVu Sans Mono;11\n"
               "C;0x00C0C0C0;0x00FFFFFF;0x000000FF;0x00123456;0x00000000\n"
               "H;0;3;2.50;50.0\n"
               "M;1;0.25;100.0\n"
               "X;1;10.00;75.5;300\n"
               "T;SEK;C;Main valve\n"
               "T;TOV;\0;Odd\n"
               "D;B;SEK;C;North pump\n"
               "W;-8;-8;1936;1056;3\n"s;
    }
};

TEST_F(ConfigurationTest, NoFileKeepsTheDefaultsAndLeavesNoFileBehind)
{
    settings.serial.baud = 1200;  // reset by the read
    // A missing file still resets the settings, so the 1200 baud set above must give way to 19200.
    EXPECT_EQ(readConfiguration(settings, controller).status, ConfigurationRead::Status::Missing);

    EXPECT_EQ(settings.serial.port, '1');
    EXPECT_EQ(settings.serial.baud, 19200u);
    EXPECT_EQ(settings.serial.replyTimeoutMs, 250u);
    EXPECT_EQ(settings.serial.protocolMode, ProtocolMode::Soh);
    EXPECT_EQ(settings.printerFont.name, "Courier New");
    EXPECT_EQ(settings.printerFont.size, 10);
    EXPECT_EQ(settings.screenFont.name, "Fixedsys");
    EXPECT_EQ(settings.screenFont.size, 9);
    EXPECT_EQ(settings.plotColours, (PlotColours{0xC0C0C0, 0xFFFFFF, 0, 0, 0}));
    EXPECT_FALSE(settings.placement);
    EXPECT_FALSE(settings.traceOn);
    EXPECT_EQ(settings.workingDirectory, dir.path());
    EXPECT_EQ(controller.esNumber, 0);
    EXPECT_EQ(controller.stationId, 'A');
    EXPECT_EQ(controller.typeCode, 1);
    EXPECT_EQ(controller.typeLetter, '\0');
    EXPECT_EQ(controller.firmwareVersion, 100);

    // The ES number is still 0 after the read, and the write then declines by default, even with a
    // placement given. Otherwise a file of plain defaults would appear.
    EXPECT_FALSE(writeConfiguration(settings, controller, WindowPlacement{}));
    EXPECT_TRUE(filesInDirectory().empty());
}

// A pipe or a folder at the file's name is read at once as unreadable (not
// waited on), told from a missing file, and never written over: the user's
// settings would be lost to defaults.
TEST_F(ConfigurationTest, AnUnreadableFileIsToldFromAMissingOneAndNeverWrittenOver)
{
    const auto path = dir / configurationFileName;
    // The first pass puts a pipe at the name, the second a folder; both have to give the same
    // status, reason and refusal.
    for (const bool pipe : {true, false}) {
        if (pipe)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_TRUE(std::filesystem::create_directory(path));
        // The first pass leaves 42 here, so the second starts from 0 again.
        controller.esNumber = 0;
        const ConfigurationRead read = readConfiguration(settings, controller);
        EXPECT_EQ(read.status, ConfigurationRead::Status::Unreadable);
        EXPECT_NE(read.reason.find("not a regular file"), std::string::npos) << read.reason;
        // The settings carry the same reason as the result, for code that is handed the settings
        // alone.
        EXPECT_EQ(settings.configurationUnreadable, read.reason);

        controller.esNumber = 42;
        std::string error;
        // A known ES number and the Always mode rule out the refusal for an unknown controller, so
        // the failure comes from the unreadable file.
        EXPECT_FALSE(writeConfiguration(settings, controller, std::nullopt, ConfigurationWrite::Always, &error));
        EXPECT_NE(error.find("could not be read"), std::string::npos) << error;
        // The pipe must still be a pipe, and the folder not one; a write that replaced the entry
        // by renaming a new file over it would show here.
        EXPECT_EQ(pipe, std::filesystem::is_fifo(path));
        EXPECT_EQ(filesInDirectory(), std::vector<std::string>{configurationFileName});
        // Frees the name, so that the next pass can create its own entry there and the read after
        // the loop finds nothing.
        std::filesystem::remove(path);
    }
    // Once it is gone, it is missing, and written as before.
    EXPECT_EQ(readConfiguration(settings, controller).status, ConfigurationRead::Status::Missing);
    // A read that finds no file puts the ES number back to 0, so it is set again before the write.
    controller.esNumber = 42;
    EXPECT_TRUE(writeConfiguration(settings, controller, std::nullopt));
}

TEST_F(ConfigurationTest, WritesEveryLineKindInOrderWithItsExactFormat)
{
    const FullSet full(dir.path());
    ASSERT_TRUE(writeConfiguration(full.settings, full.controller, full.window));
    EXPECT_EQ(file(), FullSet::expectedFile());
    // The settings file stands alone, so a finished write leaves no temporary behind.
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{configurationFileName});
}

TEST_F(ConfigurationTest, DefaultsWriteNoOptionalLines)
{
    // A number other than 0 is needed for the write to go ahead at all.
    controller.esNumber = 5;
    settings.placement = WindowPlacement{1, 2, 3, 4, 1};  // only the caller's placement is written
    ASSERT_TRUE(writeConfiguration(settings, controller, std::nullopt));
    // Title, kept text, ports, trace, delay, frame rate, calculator, names and window have no
    // lines here, since they hold their defaults or were not passed. The kinds that remain are
    // written even with default values.
    EXPECT_EQ(file(), "J;0005;A;TOV;\0;100\n"
                      "O;0\n"
                      "S;1;19200;250;0\n"
                      "F;Courier New;10;Fixedsys;9\n"
                      "C;0x00C0C0C0;0x00FFFFFF;0x00000000;0x00000000;0x00000000\n"
                      "H;1;0;5.00;100.0\n"
                      "M;1;5.00;100.0\n"
                      "X;1;5.00;100.0;0\n"s);
}

TEST_F(ConfigurationTest, WrittenFileReadsBackToTheSameSettings)
{
    const FullSet full(dir.path());
    dir.write(configurationFileName, FullSet::expectedFile());
    ASSERT_TRUE(readConfiguration(settings, controller));

    EXPECT_EQ(controller.esNumber, 42);
    EXPECT_EQ(controller.typeLetter, 'C');
    EXPECT_EQ(controller.firmwareVersion, 112);
    EXPECT_TRUE(settings.traceOn);
    EXPECT_EQ(settings.serial.ports[2].devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(settings.serial.ports[2].direction, DirectionControl::KernelRs485);
    EXPECT_EQ(settings.serial.ports[4].direction, DirectionControl::None);
    // The file has no P line for port 4, so index 3 keeps its default path.
    EXPECT_EQ(settings.serial.ports[3].devicePath, "/dev/ttyS3");
    ASSERT_EQ(settings.names.typeNames.size(), 2u);
    // The zero byte in the T line must be read as a letter, not as the end of the line.
    EXPECT_EQ(settings.names.typeNames[1].typeLetter, '\0');
    ASSERT_TRUE(settings.placement);
    EXPECT_EQ(settings.placement->left, -8);
    EXPECT_EQ(settings.placement->showState, 3u);

    // The placement just read has to be passed on, because the writer takes the window from its
    // argument and not from the settings. The comparison of the whole text then also covers the
    // fields not checked one by one above.
    ASSERT_TRUE(writeConfiguration(settings, controller, settings.placement));
    EXPECT_EQ(file(), FullSet::expectedFile());
}

TEST_F(ConfigurationTest, TheLoadCheckIsWrittenOnlyWhenOff)
{
    // The J line does two jobs: its ES number lets the writes go ahead, and its type SEK keeps
    // "TOV;" out of the file. The default type would put that text there, and the search for "V;"
    // at the end would find it.
    ASSERT_TRUE(readFile("J;0042;B;SEK;C;112\nV;0\n"));
    ASSERT_TRUE(writeConfiguration(settings, controller, std::nullopt));
    EXPECT_NE(file().find("\nV;0\n"), std::string::npos);
    settings.loadCheck = true;
    ASSERT_TRUE(writeConfiguration(settings, controller, std::nullopt));
    EXPECT_EQ(file().find("V;"), std::string::npos);
}

// A file saved with CR LF or CR-only line ends (old editors) holds the same
// settings: read, it writes back as the LF file; read as one line, it would
// give the defaults, which the program writes back at exit.
TEST_F(ConfigurationTest, EveryLineEndReadsAlike)
{
    const FullSet full(dir.path());
    for (const std::string lineEnd : {"\r\n", "\r"}) {
        dir.write(configurationFileName, test::withLineEnds(FullSet::expectedFile(), lineEnd));
        ASSERT_TRUE(readConfiguration(settings, controller));
        // The writer uses LF whatever line ends were read. Passing the placement brings the last
        // line, W, into the comparison, so the text must have been split right to its end.
        ASSERT_TRUE(writeConfiguration(settings, controller, settings.placement));
        EXPECT_EQ(file(), FullSet::expectedFile()) << (lineEnd == "\r" ? "CR" : "CR LF");
    }
}

TEST_F(ConfigurationTest, JLineRoundTripsByteExact)
{
    ASSERT_TRUE(readFile("J;0042;B;SEK;C;112\n"));
    EXPECT_EQ(controller.esNumber, 42);
    EXPECT_EQ(controller.stationId, 'B');
    EXPECT_EQ(controller.typeCode, 2);
    EXPECT_EQ(controller.typeLetter, 'C');
    EXPECT_EQ(controller.firmwareVersion, 112);

    ASSERT_TRUE(writeConfiguration(settings, controller, std::nullopt));
    // Adding 1 takes the line feed into the comparison. Without any line feed in the file, npos +
    // 1 wraps to 0 and the empty string fails the check.
    EXPECT_EQ(file().substr(0, file().find('\n') + 1), "J;0042;B;SEK;C;112\n");
}

using Check = std::function<void(const HostSettings&, const SessionIdentity&)>;

// One row of the table: the name also becomes part of the test's name, the content is the whole
// settings file, and the check runs on what the read left in the two structures.
struct LineCase {
    const char* name;
    std::string content;
    Check check;
};

// At namespace scope, so that the lambdas below can use it without a capture; a capturing lambda
// would not be needed just to compare with a default.
const HostSettings defaults;

// What each line gives, including the malformed ones: the fields before the
// first bad one are set, the rest keep their values.
const LineCase lineCases[] = {
    {"F line sizes below 3 become 10", "F;Arial;2;Mono;2\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // Both sizes are 2. The screen font also becomes 10, not its own default of 9, so this is
         // a replacement value and not a field left alone.
         EXPECT_EQ(s.printerFont.name, "Arial");
         EXPECT_EQ(s.printerFont.size, 10);
         EXPECT_EQ(s.screenFont.name, "Mono");
         EXPECT_EQ(s.screenFont.size, 10);
     }},
    {"F line with empty first field changes nothing", "F;;12;Mono;12\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // The empty first name ends the line, so the 12s and "Mono" behind it are not taken
         // either.
         EXPECT_EQ(s.printerFont.name, "Courier New");
         EXPECT_EQ(s.printerFont.size, 10);
         EXPECT_EQ(s.screenFont.name, "Fixedsys");
         EXPECT_EQ(s.screenFont.size, 9);
     }},
    {"F line names are cut to 30", "F;" + std::string(40, 'n') + ";12\n",
     [](const HostSettings& s, const SessionIdentity&) {
         EXPECT_EQ(s.printerFont.name, std::string(30, 'n'));
         EXPECT_EQ(s.printerFont.size, 12);
     }},
    {"unknown type name in SOH mode is type 1", "T;XYZ;a;Mine\n",
     [](const HostSettings& s, const SessionIdentity&) {
         ASSERT_EQ(s.names.typeNames.size(), 1u);
         EXPECT_EQ(s.names.typeNames[0].typeCode, 1);
         EXPECT_EQ(s.names.typeNames[0].typeLetter, 'a');
         EXPECT_EQ(s.names.typeNames[0].name, "Mine");
     }},
    {"unknown type name in nine-bit mode is type 10", "S;1;19200;250;1\nT;XYZ;a;Mine\n",
     [](const HostSettings& s, const SessionIdentity&) {
         ASSERT_EQ(s.names.typeNames.size(), 1u);
         // The S line before it has switched to nine-bit mode, so the same XYZ that gives type 1
         // in SOH mode gives 10 here.
         EXPECT_EQ(s.names.typeNames[0].typeCode, 10);
     }},
    {"type names are upper-cased", "D;C;luf;x;Pump\nJ;0001;A;szz;;100\n",
     [](const HostSettings& s, const SessionIdentity& c) {
         // Here the D line stands before the J line, the reverse of the written order, and both
         // are still taken: "luf" gives type 3 and "szz" type 9.
         ASSERT_EQ(s.names.stations.size(), 1u);
         EXPECT_EQ(s.names.stations[0].stationId, 'C');
         EXPECT_EQ(s.names.stations[0].typeCode, 3);
         EXPECT_EQ(s.names.stations[0].typeLetter, 'x');
         EXPECT_EQ(s.names.stations[0].description, "Pump");
         EXPECT_EQ(c.typeCode, 9);
     }},
    {"T name is trimmed, runs to the line end and loses its ';'", "T;SEK;C;  Main ; valve\t \r\n",
     [](const HostSettings& s, const SessionIdentity&) {
         ASSERT_EQ(s.names.typeNames.size(), 1u);
         // The blanks inside the name stay; the outer ones, the tab and the CR go. The ';' becomes
         // a comma, so the stored name holds no field separator when it is written back.
         EXPECT_EQ(s.names.typeNames[0].name, "Main , valve");
     }},
    {"long T name and D description are cut to 32",
     "T;SEK;C;" + std::string(40, 't') + "\nD;B;SEK;C;" + std::string(40, 'd') + "\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // at() throws on an empty list, so a line that was not taken fails the test instead of
         // being read out of bounds.
         EXPECT_EQ(s.names.typeNames.at(0).name, std::string(32, 't'));
         EXPECT_EQ(s.names.stations.at(0).description, std::string(32, 'd'));
     }},
    {"I line keeps 19 characters", "I;ABCDEFGHIJKLMNOPQRSTUVWXY\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.titleName, "ABCDEFGHIJKLMNOPQRS"); }},
    {"L line keeps 20 characters", "L;ABCDEFGHIJKLMNOPQRSTUVWXY\r\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.keptText, "ABCDEFGHIJKLMNOPQRST"); }},
    {"W line keeps a negative left", "W;-1200;5;800;600;1\n",
     [](const HostSettings& s, const SessionIdentity&) {
         ASSERT_TRUE(s.placement);
         EXPECT_EQ(s.placement->left, -1200);
         EXPECT_EQ(s.placement->top, 5);
         EXPECT_EQ(s.placement->width, 800);
         EXPECT_EQ(s.placement->height, 600);
         EXPECT_EQ(s.placement->showState, 1u);
     }},
    {"W line without a number sets no placement", "W;left\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_FALSE(s.placement); }},
    {"Q line and empty line are skipped", "Q;1;2\n\nO;1\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // The O line comes after the unknown kind and the empty line, so its value shows that
         // reading went on past both.
         EXPECT_EQ(s.autoSearch, 1);
         EXPECT_EQ(s.titleName, "");
     }},
    {"lower-case kind is not a kind", "s;5;9600;100;1\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.serial.port, '1'); }},
    {"S line stops at a bad number", "S;3;9600;abc;1\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // 3 and 9600 stand before "abc" and are taken. The timeout keeps 250, and the nine-bit
         // mode behind it is not reached.
         EXPECT_EQ(s.serial.port, '3');
         EXPECT_EQ(s.serial.baud, 9600u);
         EXPECT_EQ(s.serial.replyTimeoutMs, 250u);
         EXPECT_EQ(s.serial.protocolMode, ProtocolMode::Soh);
     }},
    {"S line number too big for its field does not parse", "S;2;99999999999;500;1\n",
     [](const HostSettings& s, const SessionIdentity&) {
         EXPECT_EQ(s.serial.port, '2');
         // 99999999999 needs more than 32 bits; the baud rate keeps its default and is neither
         // wrapped nor clamped.
         EXPECT_EQ(s.serial.baud, 19200u);
     }},
    {"S line with blanks and signs like scanf, port kept as read", "S;0; +9600; 100;7\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // Port 0 is stored as it stands, with no range check on this line. The blank and the plus
         // sign before 9600 are passed over, and mode 7 gives SOH.
         EXPECT_EQ(s.serial.port, '0');
         EXPECT_EQ(s.serial.baud, 9600u);
         EXPECT_EQ(s.serial.replyTimeoutMs, 100u);
         EXPECT_EQ(s.serial.protocolMode, ProtocolMode::Soh);
     }},
    {"unsigned field refuses a minus sign", "O;-1\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.autoSearch, 0); }},
    {"J line stops at an ES number out of range", "J;70000;B;SEK;C;112\n",
     [](const HostSettings&, const SessionIdentity& c) {
         // 70000 is refused whole; cut to 16 bits it would have become 4464. The station B after
         // it is not taken, so the default A stays.
         EXPECT_EQ(c.esNumber, 0);
         EXPECT_EQ(c.stationId, 'A');
     }},
    {"J line with an empty type name stops there", "J;0007;B;;C;112\n",
     [](const HostSettings&, const SessionIdentity& c) {
         EXPECT_EQ(c.esNumber, 7);
         EXPECT_EQ(c.stationId, 'B');
         EXPECT_EQ(c.typeCode, 1);
         EXPECT_EQ(c.typeLetter, '\0');
         EXPECT_EQ(c.firmwareVersion, 100);
     }},
    {"C line takes hex with or without 0x and stops at a bad one", "C;0xff;12ab;0X00010203;zz;1\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // The first three values are taken, with 0x, 0X or no prefix. "zz" ends the line, so the
         // fourth and fifth colours keep 0 and the final 1 is not used.
         EXPECT_EQ(s.plotColours, (PlotColours{0xFF, 0x12AB, 0x10203, 0, 0}));
     }},
    {"C line value over 32 bits does not parse", "C;1FFFFFFFF;1\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.plotColours, defaults.plotColours); }},
    {"H, M and X lines", "H;0;3;2.5;50\nM;0;0.5;7.25\nX;0;1e1;-3;32767\n",
     [](const HostSettings& s, const SessionIdentity&) {
         EXPECT_EQ(s.singlePlot.gridOn, 0);
         EXPECT_EQ(s.singlePlot.arrangement, 3);
         EXPECT_FLOAT_EQ(s.singlePlot.secondsPerDivision, 2.5f);
         EXPECT_FLOAT_EQ(s.singlePlot.thirdValue, 50.0f);
         EXPECT_EQ(s.multiPlot.gridOn, 0);
         EXPECT_FLOAT_EQ(s.multiPlot.secondsPerDivision, 0.5f);
         EXPECT_FLOAT_EQ(s.multiPlot.thirdValue, 7.25f);
         EXPECT_EQ(s.xyPlot.gridOn, 0);
         // 1e1 is exponent notation for 10, and the third value may be negative.
         EXPECT_FLOAT_EQ(s.xyPlot.secondsPerDivision, 10.0f);
         EXPECT_FLOAT_EQ(s.xyPlot.thirdValue, -3.0f);
         EXPECT_EQ(s.xyPlot.tailLength, 32767);
     }},
    {"non-finite and out-of-range values do not parse", "M;0;nan;1\nX;0;1e99\nH;70000\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // The 0 before "nan" is still taken, while the 1 after it is not, so the third value
         // stays 100. 1e99 is beyond the range of a float, and 70000 fails as the first field of
         // H, which leaves the grid at 1.
         EXPECT_EQ(s.multiPlot.gridOn, 0);
         EXPECT_FLOAT_EQ(s.multiPlot.secondsPerDivision, 5.0f);
         EXPECT_FLOAT_EQ(s.multiPlot.thirdValue, 100.0f);
         EXPECT_FLOAT_EQ(s.xyPlot.secondsPerDivision, 5.0f);
         EXPECT_EQ(s.singlePlot.gridOn, 1);
     }},
    {"kind letter alone and a short line", "J\nS\nC;\n",
     [](const HostSettings& s, const SessionIdentity& c) {
         EXPECT_EQ(c.esNumber, 0);
         EXPECT_EQ(s.serial.port, '1');
         EXPECT_EQ(s.plotColours, defaults.plotColours);
     }},
    {"P lines map ports; a bad port or direction is left out",
     "P;3;/dev/ttyUSB0;rs485\nP;9;/dev/ttyUSB9;none\nP;4;/dev/ttyACM0;sideways\nP;5;;none\n",
     [](const HostSettings& s, const SessionIdentity&) {
         // P;3 is index 2 and is taken in full. P;4 has a good path and an unknown direction: the
         // path is kept and the direction stays Rts. P;5 has an empty path, so its "none" is not
         // taken either.
         EXPECT_EQ(s.serial.ports[2].devicePath, "/dev/ttyUSB0");
         EXPECT_EQ(s.serial.ports[2].direction, DirectionControl::KernelRs485);
         EXPECT_EQ(s.serial.ports[3].devicePath, "/dev/ttyACM0");
         EXPECT_EQ(s.serial.ports[3].direction, DirectionControl::Rts);
         EXPECT_EQ(s.serial.ports[4].devicePath, "/dev/ttyS4");
         EXPECT_EQ(s.serial.ports[4].direction, DirectionControl::Rts);
     }},
    {"P lines name network ports and their allowance; one out of range keeps the default",
     "P;1;rfc2217://10.0.0.5:2001;none;120\nP;2;tcp://[::1]:4001;none;99999\nP;3;tcp://gw:4001;none\n",
     [](const HostSettings& s, const SessionIdentity&) {
         EXPECT_EQ(s.serial.ports[0].devicePath, "rfc2217://10.0.0.5:2001");
         EXPECT_EQ(s.serial.ports[0].networkAllowanceMs, 120u);
         EXPECT_EQ(s.serial.ports[1].devicePath, "tcp://[::1]:4001");
         // 99999 is out of range, yet the address before it has been taken; the allowance alone
         // falls back. The third line has no such field and gets the same default.
         EXPECT_EQ(s.serial.ports[1].networkAllowanceMs, defaultNetworkAllowanceMs);
         EXPECT_EQ(s.serial.ports[2].networkAllowanceMs, defaultNetworkAllowanceMs);
     }},
    {"E line switches the trace", "E;1\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_TRUE(s.traceOn); }},
    {"E line with 0 leaves it off", "E;0\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_FALSE(s.traceOn); }},
    {"Y line sets the store delay", "Y;1200\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.storeDelayMs, 1200u); }},
    {"Y line out of range is ignored", "Y;99999999\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.storeDelayMs, defaultStoreDelayMs); }},
    {"V line 0 switches the Load check off", "V;0\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_FALSE(s.loadCheck); }},
    {"V line 1 leaves it on, and without a V line it is on", "V;1\nV;2;notahash\n",
     [](const HostSettings& s, const SessionIdentity&) {
         EXPECT_TRUE(s.loadCheck);
         EXPECT_TRUE(s.level2CodeHash.empty());
     }},
    {"R line sets the live windows' frame rate", "R;10\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.framesPerSecond, 10); }},
    {"R line of no frames is ignored", "R;0\n",
     [](const HostSettings& s, const SessionIdentity&) { EXPECT_EQ(s.framesPerSecond, defaultFramesPerSecond); }},
};

// Joins the fixture's directory and structures with a row of the table, so each row runs as a test
// of its own in a fresh directory.
class LineKinds : public ConfigurationTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineKinds, ReadAsExpected)
{
    // The assertion stops the test when the read fails, so the check is not run on values that did
    // not come from the row's content.
    ASSERT_TRUE(readFile(GetParam().content));
    GetParam().check(settings, controller);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineKinds, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so other characters become '_'. Names must also
                             // differ after that, so two rows that differ in punctuation alone
                             // would clash. The cast is there because isalnum is undefined for
                             // negative char values.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(ConfigurationTest, ReadingResetsEverythingButTheWorkingDirectory)
{
    settings.titleName = "stale";
    settings.names.typeNames.push_back({'C', 2, "stale"});
    settings.traceOn = true;
    settings.singlePlot.gridOn = 0;
    controller.online = true;
    controller.esNumber = 9;
    // The O line touches none of the fields set above, so what they hold afterwards comes from the
    // reset alone.
    ASSERT_TRUE(readFile("O;1\n"));
    EXPECT_EQ(settings.titleName, "");
    EXPECT_TRUE(settings.names.typeNames.empty());
    EXPECT_FALSE(settings.traceOn);
    EXPECT_EQ(settings.singlePlot.gridOn, 1);
    EXPECT_EQ(controller.esNumber, 0);
    EXPECT_TRUE(controller.online);  // not a file field
}

TEST_F(ConfigurationTest, ThirteenthTypeNameAndThirtyThirdStationAreIgnored)
{
    std::string content;
    // One more than the limit of 12 type names, and below one more than the limit of 32 stations.
    // Counting from 0, the last ones kept are "name 11" and "station 31": later lines are dropped
    // and do not push out earlier ones.
    for (int i = 0; i < 13; ++i)
        content += "T;SEK;C;name " + std::to_string(i) + "\n";
    for (int i = 0; i < 33; ++i)
        content += "D;B;SEK;C;station " + std::to_string(i) + "\n";
    ASSERT_TRUE(readFile(content));
    ASSERT_EQ(settings.names.typeNames.size(), 12u);
    EXPECT_EQ(settings.names.typeNames.back().name, "name 11");
    ASSERT_EQ(settings.names.stations.size(), 32u);
    EXPECT_EQ(settings.names.stations.back().description, "station 31");
}

TEST_F(ConfigurationTest, LongLineIsReadIn99CharacterPieces)
{
    // 99 characters, then the rest of the same line: its second piece starts
    // with "I;" and is read as an I line.
    const std::string longLine = "L;" + std::string(97, 'a') + "I;Second piece\n";
    // A line of exactly 99 characters without its line feed: the line feed
    // comes as an empty piece of its own.
    const std::string fullPiece = "D;B;SEK;C;" + std::string(89, 'd') + "\n";
    // "L;" with 97 letters and "D;B;SEK;C;" with 89 both make 99 characters. The O line at the end
    // shows that reading is back in step after the two long lines.
    ASSERT_TRUE(readFile(longLine + fullPiece + "O;1\n"));
    // The first piece is an ordinary L line, so its 97 letters are cut to 20.
    EXPECT_EQ(settings.keptText, std::string(20, 'a'));
    EXPECT_EQ(settings.titleName, "Second piece");
    EXPECT_EQ(settings.names.stations.at(0).description, std::string(32, 'd'));
    EXPECT_EQ(settings.autoSearch, 1);
}

TEST_F(ConfigurationTest, PortLineHoldsALongDevicePath)
{
    // This path has 183 characters, well over the 99 at which other lines are split, so P lines
    // have to be read whole. The one below has 256 and is too long.
    const std::string longPath = "/dev/serial/by-id/usb-" + std::string(150, 'x') + "-if00-port0";
    const std::string tooLong = "/dev/" + std::string(251, 'y');
    ASSERT_TRUE(readFile("P;4;" + longPath + ";none\nP;5;" + tooLong + ";none\nO;1\n"));
    EXPECT_EQ(settings.serial.ports[3].devicePath, longPath);
    EXPECT_EQ(settings.serial.ports[3].direction, DirectionControl::None);
    // The overlong path is refused as a whole and the default stays; a shortened path would name
    // another device.
    EXPECT_EQ(settings.serial.ports[4].devicePath, "/dev/ttyS4");
    EXPECT_EQ(settings.autoSearch, 1);

    controller.esNumber = 1;
    ASSERT_TRUE(writeConfiguration(settings, controller, std::nullopt));
    EXPECT_NE(file().find("\nP;4;" + longPath + ";none\n"), std::string::npos);
    // Port 5 is back at its default after the refusal, so it gets no line.
    EXPECT_EQ(file().find("P;5;"), std::string::npos);
}

// Runs a write over an existing file under conditions that make it fail. The ES number is set, so
// that the write is not declined for an unknown controller before it gets that far.
class FailedWrite : public ConfigurationTest {
protected:
    // The writer has no Q line, so the text would differ after any rewrite, even one with the same
    // controller.
    const std::string oldContent = "J;0007;A;TOV;x;100\nQ;something of the user's\n";

    void SetUp() override
    {
        dir.write(configurationFileName, oldContent);
        controller.esNumber = 42;
    }

    void expectOldFileUntouched()
    {
        EXPECT_EQ(file(), oldContent);
        EXPECT_EQ(filesInDirectory(), std::vector<std::string>{configurationFileName});
    }
};

TEST_F(FailedWrite, WriteErrorLeavesTheOldFileAndNoTemporary)
{
    // The temporary is created, but writing it fails half way.
    std::string error;
    // Declared outside the block because the result is checked after the size limit has ended with
    // it.
    bool written = false;
    {
        // The J line alone takes 19 bytes, so 16 are used up before the first line is complete.
        // The limit lasts for the block, and the checks run without it.
        const test::FileSizeLimit fullDisk(16);
        written = writeConfiguration(settings, controller, std::nullopt, ConfigurationWrite::KnownController, &error);
    }

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    expectOldFileUntouched();
}

TEST_F(FailedWrite, ReadOnlyDirectoryLeavesTheOldFile)
{
    // Root is not held back by directory permissions, so the write would succeed and the test
    // would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    // Without write permission on the directory no temporary can be created, while the old file
    // itself stays writable. A writer that fell back to overwriting it in place would succeed here
    // and fail the test.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const bool written = writeConfiguration(settings, controller, std::nullopt);
    // Restored before the checks, so that the directory can be cleaned up whatever they find.
    chmod(dir.path().c_str(), 0755);
    EXPECT_FALSE(written);
    expectOldFileUntouched();
}

TEST_F(FailedWrite, MissingWorkingDirectoryFails)
{
    settings.workingDirectory = dir / "gone";
    EXPECT_FALSE(writeConfiguration(settings, controller, std::nullopt));
    // The writer must report the missing directory and not create it.
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    expectOldFileUntouched();
}

TEST_F(ConfigurationTest, RewriteKeepsTheFilePermissions)
{
    const auto path = dir.write(configurationFileName, "J;0001;A;TOV;x;100\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // did not take over the old mode would be noticed.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    controller.esNumber = 1;
    ASSERT_TRUE(writeConfiguration(settings, controller, std::nullopt));
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace kvx
