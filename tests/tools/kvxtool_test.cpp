// kvxtool against the simulated demo line: outputs, exit statuses, and what
// reached the controllers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "sim/demo_bus.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {
namespace {

// Drives the command-line tool in-process and compares its exit status, its two output streams and
// the simulated controllers' state with fixed expectations. The fixture fills a simulated bus
// before a test body starts, and its run helper passes arguments to the tool on that bus and hands
// back status, out and err. Runs within one test share the bus, so memory writes, injected faults
// and recorded store commands carry over from one run to the next, while the next test starts with
// a new fixture. Tests outside the fixture call the tool's entry function directly with string
// streams. The statuses expected are 0 for success, 1 for a link or file failure, 2 for refused
// arguments or requests, and 3 for a port that cannot be opened.
class KvxtoolTest : public ::testing::Test {
protected:
    void SetUp() override { sim::populateDemoBus(bus); }
    // The bus goes in by reference, so a test can set a fault or poke memory between two calls and
    // the next call meets it.
    ToolRun run(std::vector<std::string> args) { return runOnSimLine(bus, std::move(args)); }
    sim::SimBus bus;
};

TEST_F(KvxtoolTest, IdentifyPrintsTheDisplayText)
{
    // The lower-case letter must reach station B. Version and description are compared with their
    // trailing blanks (16 and 32 characters), so trimming the text would fail here.
    const auto r = run({"identify", "b"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Id: B  Type: SEK-B\nVersion: ES2044 v2.05    \nDate: 30 Jun 2021\n"
                     "Desc: Pump pressure and flow          \n");
}

TEST_F(KvxtoolTest, LinkErrorsUseTheErrorBoxTextAndFail)
{
    // The populated line has no answering station Z, so the read times out. The message belongs on
    // the error stream, and standard output must stay empty for callers that capture it.
    const auto r = run({"identify", "Z"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "KVX Z: TIMEOUT\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(KvxtoolTest, ScanListsEveryStationAtTheCurrentSettings)
{
    const auto soh = run({"scan"});
    EXPECT_EQ(soh.status, 0);
    EXPECT_EQ(soh.out, "A  TOV-A  ES 1021  ES01021 v1.23     14 Mar.1999  Actuator position loop          \n"
                       "B  SEK-B  ES 2044  ES2044 v2.05      30 Jun 2021  Pump pressure and flow          \n"
                       "C  SZZ-A  ES 3107  ES3107 v1.40      11 Jan 2023  Press axis, two loops           \n");
    // Comparing the first ten characters also shows that A, B and C are not listed ahead of D:
    // stations at other line settings must stay out of the scan. The 9600 baud run does the same
    // for E.
    const auto nineBit = run({"--mode", "9bit", "scan"});
    EXPECT_EQ(nineBit.out.substr(0, 10), "D  BIR-C  ");
    EXPECT_EQ(run({"--baud", "9600", "scan"}).out.substr(0, 10), "E  SEJ-A  ");
}

TEST_F(KvxtoolTest, ReadDumpsHexWithTextAndWriteReachesMemory)
{
    // The address is hexadecimal, with or without 0x, but the count is decimal: 20 bytes give one
    // full row of 16 and a row of 4, whose hex part is padded so that the text column stays
    // aligned.
    const auto r = run({"read", "B", "0x10070", "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "010070: 45 53 32 30 34 34 20 76 32 2E 30 35 20 20 20 20  ES2044 v2.05    \n"
                     "010080: 50 75 6D 70                                      Pump\n");
    // Data bytes are hexadecimal even without a prefix, so "12" must arrive as 0x12 and not as
    // decimal 12.
    const auto w = run({"write", "A", "8102", "12", "0xab"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(bus.find('A')->peek(0x8102, 2), (std::vector<std::uint8_t>{0x12, 0xAB}));
}

TEST_F(KvxtoolTest, LongReadsAreSplitIntoBlocks)
{
    const auto r = run({"read", "A", "7F00", "130"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 130 bytes at 16 a row make eight full rows and one of 2 bytes, so nine line ends. Were the
    // count taken as hexadecimal, 304 bytes would give 19 rows.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 9);
}

TEST_F(KvxtoolTest, CodeAndStoreAreAcknowledged)
{
    // The two arguments are read differently: the code is sent as the character '0', whereas the
    // store argument FF is a hexadecimal byte and arrives as 0xFF.
    EXPECT_EQ(run({"code", "A", "0"}).out, "Acknowledged.\n");
    EXPECT_EQ(run({"store", "A", "FF"}).out, "Acknowledged.\n");
    EXPECT_EQ(bus.find('A')->codesReceived, std::vector<char>{'0'});
    EXPECT_EQ(bus.find('A')->storesReceived, std::vector<std::uint8_t>{0xFF});
    // Set after the two accepted commands have been checked, because the fault stays on the
    // controller for later runs. The refused store must turn into status 1 and an error line
    // instead of "Acknowledged."
    bus.find('A')->faults.nak = true;
    const auto nak = run({"store", "A", "FF"});
    EXPECT_EQ(nak.status, 1);
    EXPECT_EQ(nak.err, "KVX A: ACK NOT RECEIVED\n");
}

TEST_F(KvxtoolTest, BadArgumentsGetUsageNeverAWrite)
{
    // Several cases sit just past a limit: data 100 is 0x100 and does not fit a byte, store 255 is
    // 0x255 for the same reason, and the last write to 8100 carries nine bytes. Address 18100
    // needs 17 bits; cut to 16 it would become 8100, the very byte checked after the loop.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"identify"},
        {"identify", "#"},
        {"identify", "AB"},
        {"read", "A", "zz", "4"},
        {"read", "A", "7F00", "0"},
        {"read", "A", "7F00"},
        {"write", "A", "8100"},
        {"write", "A", "8100", "100"},
        {"write", "A", "18100", "1"},
        {"write", "A", "8100", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
        {"read", "C", "FFFFFFF0", "32"},  // past the last address: it would wrap to 0
        {"--type", "szz", "write", "C", "FFFFFFFF", "1", "2"},
        {"store", "A", "255"},
        {"code", "A", "01"},
        {"--baud", "fast", "scan"},
        {"--mode", "8bit", "scan"},
        {"--type", "XYZ", "scan"},
        {"--port"},
    };
    for (const auto& args : cases) {
        const auto r = run(args);
        // The arguments are joined so that a failure names its case; the empty argument list shows
        // up as an empty message.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined;
        EXPECT_NE(r.err.find("Usage: kvxtool"), std::string::npos) << joined;
    }
    // The rejected writes that start with data byte 1 would have left 1 here, so a remaining 0
    // shows that none of them got through in part.
    EXPECT_EQ(bus.find('A')->peek(0x8100, 1), std::vector<std::uint8_t>{0});
    EXPECT_TRUE(bus.find('A')->storesReceived.empty());
}

TEST_F(KvxtoolTest, WideWritesNeedTheWideLayout)
{
    // 0x10F000 needs 21 bits, more than a 16-bit address holds. The type option selects the layout
    // that can carry it; the test of bad arguments has 18100 refused without that option.
    const auto r = run({"--type", "szz", "write", "C", "10F000", "80"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bus.find('C')->peek(0x10F000, 1), std::vector<std::uint8_t>{0x80});
}

TEST_F(KvxtoolTest, ParamsListsEveryRowAsTheEditorFormatsIt)
{
    const auto r = run({"params", "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The rows are matched with their padding and line ends, so a change of column width or of the
    // number of decimals fails even if the value is right. Group headings are matched with the
    // line break before them, which pins them to the start of a line.
    for (const char* row : {"  Pressure Setpoint                            125.0    bar\n",
                            "  Control Word                                  5       \n",
                            "  Station Id                                     B      \n",
                            "\nPressure Loop\n", "\nParameter2\n", "\nFault 2: Over Pressure\n",
                            "  Total Volume                                5021.5    l\n"})
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\nin\n" << r.out;

    // A line that delivers every answer twice gives the same listing.
    bus.repeatAnswers = true;
    const auto repeated = run({"params", "B"});
    EXPECT_EQ(repeated.status, 0) << repeated.err;
    EXPECT_EQ(repeated.out, r.out);
}

TEST_F(KvxtoolTest, SaveThenLoadCommissionsASecondController)
{
    TempDir dir;
    const auto file = (dir / "pump.SEK").string();
    // An assertion that stops the test, since the checks below read the file this run should have
    // made.
    ASSERT_EQ(run({"save", "B", file}).status, 0);
    const std::string saved = dir.read("pump.SEK");
    EXPECT_EQ(saved.substr(0, 9), "2044 B 1\n");
    // The file keeps three decimals (125.000) where the parameter listing shows 125.0, so the two
    // formats have to be changed separately.
    EXPECT_NE(saved.find("  125.000     | Pressure Setpoint\n"), std::string::npos);

    // The second controller of the line has other settings until it is loaded.
    auto& target = *bus.find('B');
    // Word 9 of the block at 0x8100 lies at 0x8112, two bytes a word. Clearing it first matters:
    // without that, a load that wrote nothing would still find the old 1250 there and pass.
    target.poke(0x8100 + 2 * 9, std::vector<std::uint8_t>{0x00, 0x00});
    const auto r = run({"load", "B", file, "--store"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Load successful.\nLoad to memory successful.\n");
    // Words are stored low byte first: E2 04 is 0x04E2, which is 1250, and with one decimal that
    // is 125.0.
    EXPECT_EQ(target.peek(0x8100 + 2 * 9, 2), (std::vector<std::uint8_t>{0xE2, 0x04})) << "1250 = 125.0 bar";
    // The store option leads to a single store command after the whole load, not one per value.
    EXPECT_EQ(target.storesReceived.size(), 1u);
}

// The adapter pulled while the stored table is read: the save fails, exit 1,
// and the old file stays as it was (it was replaced by one holding the few
// table values read before, saying "Saved").
TEST_F(KvxtoolTest, SaveAfterAReadThatDidNotCompleteKeepsTheOldFile)
{
    TempDir dir;
    const auto file = dir.write("old_A.TOV", "the good file\n").string();
    // The hook pulls the adapter when a read starts exactly at 0x9010, 16 bytes into the table, so
    // some values are already in hand by then. It depends on the tool's read blocks: if their size
    // changes so that no read starts there, the adapter is never pulled and the test has to be
    // adapted.
    bus.find('A')->setReadHook([&](sim::SimController&, std::uint32_t address, std::size_t) {
        if (address == 0x9000 + 16)
            bus.unplugged = true;
    });
    const auto r = run({"save", "A", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Two messages are expected: the link error that explains the cause, and the line that tells
    // the user the file was left alone.
    EXPECT_NE(r.err.find("KVX A: SERIAL PORT DISCONNECTED"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Not every value could be read from KVX A; " + file + " was not written.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dir.read("old_A.TOV"), "the good file\n");
}

TEST_F(KvxtoolTest, LoadRefusesAnotherControllersFile)
{
    TempDir dir;
    // The header carries number 1021 and letter A, while the load is aimed at B, whose own saved
    // file starts with "2044 B". The mismatch has to be found from the header, before the value
    // below it matters.
    const auto file = dir.write("other.TOV", "1021 A 1\n1.0\n").string();
    const auto r = run({"load", "B", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Type does not match (A,B)"), std::string::npos) << r.err;
    EXPECT_TRUE(bus.find('B')->storesReceived.empty());
}

TEST_F(KvxtoolTest, TableListsTheDrawnTableWithItsTimes)
{
    const auto r = run({"table", "A"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The demo TOV's profile: 400 of 500 entries, 10 s at 4 scans per point.
    ASSERT_EQ(lines.size(), 400u);
    EXPECT_EQ(lines[0], "    0      0.000         0.00");
    // The time column is the index times 0.08 s: 10 s over 500 entries is 0.02 s, times 4 scans
    // gives 0.08. Entry 150 is thus at 12.000 and entry 320 at 25.600.
    EXPECT_EQ(lines[150], "  150     12.000       120.00");
    EXPECT_EQ(lines[320], "  320     25.600       -50.00");
}

TEST_F(KvxtoolTest, TableLoadWritesValuesEndMarksAndTheMark)
{
    TempDir dir;
    // The file mixes in a comment line, a comment after a value, leading blanks and an empty line.
    // None of these may count as a value, which leaves three: 0, 1.5 and -2.25.
    const auto file = dir.write("ramp.txt", "# a short ramp\n0\n  1.5  # mm\n\n-2.25\n").string();
    auto& tov = *bus.find('A');
    const auto r = run({"table", "A", "--load", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Loaded 3 values into the table of KVX A (497 end marks).\n");
    // Values are signed 16-bit hundredths, low byte first: 1.5 is 150 or 0x0096, and -2.25 is -225
    // or 0xFF1F. The fourth entry, 0x8000, is the end mark; values within the table's range of
    // -150 to 150 reach only 15000 either way, so they cannot collide with it.
    EXPECT_EQ(tov.peek(0x9000, 8), (std::vector<std::uint8_t>{0x00, 0x00, 0x96, 0x00, 0x1F, 0xFF, 0x00, 0x80}));
    // Entry 499 is the last of the 500, so the end marks must run to the end of the table and not
    // stop after the first: 500 less 3 values gives the 497 reported.
    EXPECT_EQ(tov.peek(0x9000 + 2 * 499, 2), (std::vector<std::uint8_t>{0x00, 0x80}));
    EXPECT_EQ(tov.peek(0x0049, 1), std::vector<std::uint8_t>{0x5F});
    EXPECT_EQ(tov.storesReceived, std::vector<std::uint8_t>{21}) << "the scans-per-point parameter is stored first";
}

TEST_F(KvxtoolTest, TableLoadRefusesWhatTheTableCannotHoldAndWritesNothing)
{
    TempDir dir;
    std::string tooMany;
    // 501 lines are one more than the table's 500 entries, the smallest count that must be
    // refused.
    for (int i = 0; i < 501; ++i)
        tooMany += "1\n";
    struct Case {
        std::string content;
        std::string message;
        int status;  // 2: more than the table takes; 1: the file itself is wrong
    };
    const Case cases[] = {
        {tooMany, "holds 501 values; the table of KVX A holds 500. Nothing was written.", 2},
        {"0\n150\n150.5\n", "value 2 (150.5) lies outside the table's range -150 to 150. Nothing was written.", 2},
        {"0\n1,5\n", "values.txt line 2: \"1,5\" is not a number\n", 1},
        {"0\r1\r150.5\r", "value 2 (150.5) lies outside", 2},  // CR-only line ends: three lines
        {std::string((1 << 20) + 1, '\n'), "values.txt: it is larger than 1 MiB\n", 1},
    };
    auto& tov = *bus.find('A');
    // 1000 bytes cover the whole table, 500 entries of two bytes. Comparing all of them after each
    // case would also reveal a load that wrote its good values before meeting the bad one.
    const auto before = tov.peek(0x9000, 1000);
    for (const Case& c : cases) {
        const auto file = dir.write("values.txt", c.content).string();
        const auto r = run({"table", "A", "--load", file});
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << "a file is no usage error: " << r.err;
        EXPECT_EQ(tov.peek(0x9000, 1000), before);
        EXPECT_TRUE(tov.storesReceived.empty());
    }
    std::filesystem::create_directory(dir / "folder");
    // Opening a named pipe for reading normally blocks until a writer appears, and there is none
    // here. The tool therefore has to look at the kind of file before opening it, or this test
    // would hang.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        const auto r = run({"table", "A", "--load", (dir / name).string()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "kvxtool: " + (dir / name).string() + ": not a regular file (a device, a pipe or a folder)\n");
    }
    EXPECT_EQ(run({"table", "A", "--load"}).status, 2);
    const auto noTable = run({"table", "B"});
    EXPECT_EQ(noTable.status, 2);
    EXPECT_EQ(noTable.err, "KVX B: its setup defines no table.\n");
}

TEST_F(KvxtoolTest, ParamsOfAStationWithoutSetupFileIsNotOnline)
{
    TempDir empty;
    // The station itself answers; what is absent is the setup file in the empty folder. The name
    // in the message is built from type, number and version, so the station must have been
    // identified first.
    const auto r = run({"--dir", empty.path().string(), "params", "B"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("SEKB2044v205.set NOT FOUND. Would you like to browse for this file?"), std::string::npos)
        << r.err;
}

TEST_F(KvxtoolTest, TraceWritesEveryFrameAndAnswerToStandardError)
{
    const auto r = run({"--trace", "read", "B", "100", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One frame and one answer, with the bytes that were on the line; the port's
    // echo probe (0x04) is no frame.
    auto wireHex = [this](sim::WireEvent::Kind kind) {
        std::string hex;
        for (const auto& e : bus.wire())
            if (e.kind == kind)
                hex += {' ', "0123456789ABCDEF"[e.byte >> 4], "0123456789ABCDEF"[e.byte & 0x0F]};
        return hex;
    };
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} B ([<>])((?: [0-9A-F]{2})*)\n)");
    // Starts with the probe byte because the simulator's record contains it and the trace does
    // not; without it the comparison of sent bytes would be off by one byte at the front.
    std::string tracedSent = " 04", tracedHeard;
    int lines = 0;
    // The iterator passes over text that does not match the pattern, so the count covers
    // well-formed trace lines. The second group keeps its leading blanks, which lets the pieces be
    // joined as they are.
    for (std::sregex_iterator it(r.err.begin(), r.err.end(), line), end; it != end; ++it, ++lines)
        ((*it)[1] == ">" ? tracedSent : tracedHeard) += (*it)[2];
    EXPECT_EQ(lines, 2) << r.err;
    EXPECT_EQ(tracedSent, wireHex(sim::WireEvent::Kind::Host));
    EXPECT_EQ(tracedHeard, wireHex(sim::WireEvent::Kind::Line));
    // After the probe 04 comes the frame: 01, then 42 for the letter B, 34, the address 0x0100 low
    // byte first as 00 01 with the 01 sent twice, the count 04, and 72. That last byte equals the
    // XOR of 42 34 00 01 01 04.
    EXPECT_EQ(tracedSent, " 04 01 42 34 00 01 01 04 72") << "the address byte 0x01 goes out doubled";
}

TEST_F(KvxtoolTest, AWorkingDirectoryThatIsNotThereStopsBeforeTheLine)
{
    TempDir dir;
    const std::string missing = (dir / "no-such-folder").string();
    // One command would talk to a station and the other would change a stored secret. Both must
    // give the same refusal, so the folder has to be checked ahead of the work of either, and it
    // must not be created on the way.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"identify", "B"},
                                                     std::vector<std::string>{"set-secret", "level2", "--clear"}}) {
        std::vector<std::string> args = {"--dir", missing};
        args.insert(args.end(), command.begin(), command.end());
        const auto r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "kvxtool: --dir " + missing + ": there is no such folder\n");
    }
    EXPECT_TRUE(bus.hostBytes().empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Ten lines of 47 bytes, so that the gauge goes in steps of 10 %.
std::string tenLineProgram()
{
    std::string program;
    // Two characters, 44 digits and the line end make 47 bytes. The digit differs from line to
    // line, so a lost, repeated or swapped line shows when the received program is compared.
    for (int i = 0; i < 10; ++i)
        program += "S2" + std::string(44, static_cast<char>('0' + i)) + "\n";
    return program;
}

TEST_F(KvxtoolTest, UploadSendsTheProgramAndPrintsTheGaugeTo100)
{
    TempDir dir;
    const auto file = dir.write("ES4210.ram", tenLineProgram());
    // Replaces whatever schedule the demo setup gave the receiver with the default one, so that
    // the gauge output is the ten percentages and nothing else.
    bus.flashReceiver()->schedule = {};
    const auto r = run({"upload", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "10%\n20%\n30%\n40%\n50%\n60%\n70%\n80%\n90%\n100%\n");
    EXPECT_EQ(bus.flashReceiver()->program(), tenLineProgram());
}

TEST_F(KvxtoolTest, UploadWaitsASecondAfterXoff)
{
    TempDir dir;
    const auto file = dir.write("ES4210.jmt", ":only line\n");
    bus.flashReceiver()->schedule.xoffEvery = 1;
    const auto start = std::chrono::steady_clock::now();
    const auto r = run({"upload", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Only a lower bound is checked, since a busy machine may take longer. The output below shows
    // that an ordinary pause prints no waiting message.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(r.out, "100%\n");
}

// A loader that answers XOFF and never XON: the wait is said, and Ctrl+C ends
// it at once (not after the 5000 reads), naming the lines sent.
TEST_F(KvxtoolTest, UploadSaysItWaitsForXonAndCtrlCEndsTheWait)
{
    TempDir dir;
    const auto file = dir.write("ES4210.ram", tenLineProgram());
    // The receiver sticks at the second line, so the gauge gets to 10% and no further, although
    // two pieces have arrived.
    bus.flashReceiver()->schedule.stuckAt = 2;
    bus.timingModel = true;  // each read for XON takes its timeout, as on a real line
    // The test's own SIGINT is ignored, so that only the upload's catcher sees Ctrl+C.
    struct sigaction ignore {}, previous {};
    // Must be in place before the thread starts: the thread takes any other handler as the sign
    // that the upload has installed its catcher.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &previous);
    std::thread pressCtrlC([] {
        // The limit lets the thread finish even if no catcher appears. The signal then meets the
        // ignored setting, and the test fails on its checks instead of being killed.
        const auto givenUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (struct sigaction now {}; std::chrono::steady_clock::now() < givenUp;) {
            ::sigaction(SIGINT, nullptr, &now);
            if (now.sa_handler != SIG_IGN)
                break;  // the upload catches it now
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A signal during the one-second pause would cancel before the waiting message is printed.
        // At 1.3 seconds the upload should be past the pause and reading for XON.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // past the pause after XOFF
        ::kill(::getpid(), SIGINT);
    });
    const auto start = std::chrono::steady_clock::now();
    const auto r = run({"--timeout", "20", "upload", file.string()});
    const auto took = std::chrono::steady_clock::now() - start;
    // Joined before the old signal setting is restored, because a late SIGINT under the default
    // action would end the whole test program.
    pressCtrlC.join();
    ::sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "10%\nwaiting for the controller (XOFF)\u2026\n");
    EXPECT_EQ(r.err,
              "Programming To Flash: Upload cancelled after line 2: the controller has not received the whole "
              "program.\n");
    // 5000 reads of 20 ms would take 100 seconds, so a bound of 10 leaves plenty of room for a
    // slow machine and still tells the two cases apart.
    EXPECT_LT(took, std::chrono::seconds(10)) << "not after the 5000 reads of 20 ms";
    EXPECT_EQ(bus.flashReceiver()->pieces(), 2u);
}

TEST_F(KvxtoolTest, UploadErrorsPrintTheMessageAndFail)
{
    TempDir dir;
    const auto file = dir.write("ES4210.ram", tenLineProgram());
    // The answers stop at the third line, so two lines are confirmed and the gauge ends at 20%.
    bus.flashReceiver()->schedule.silentFrom = 3;
    const auto silent = run({"upload", file.string()});
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.out, "10%\n20%\n");
    EXPECT_EQ(silent.err, "File Transmit Error: Error 2 Sending File To Controller. \n");

    // A file that does not exist and one that is empty are reported alike, both as zero length
    // with status 1. Leaving out the file name altogether is a usage error with status 2.
    for (const auto& nothing : {dir / "missing.ram", dir.write("empty.ram", "")}) {
        const auto refused = run({"upload", nothing.string()});
        EXPECT_EQ(refused.status, 1) << nothing;
        EXPECT_EQ(refused.out, "") << nothing;
        EXPECT_EQ(refused.err, "Read: Length is zero\n") << nothing;
    }
    EXPECT_EQ(run({"upload"}).status, 2);
}

TEST(KvxtoolCheckSetupTest, ReportsWhatTheReaderMadeOfAFile)
{
    std::ostringstream out, err;
    EXPECT_EQ(runKvxtool({"check-setup", std::string(KVX_DEMO_DIR) + "/SEKB2044v205.ini"}, out, err), 0) << err.str();
    // The count agrees with the four fault lines that the fields command lists for station B.
    EXPECT_NE(out.str().find("faults: 4"), std::string::npos) << out.str();
}

// A field of three or four choices takes two bits: one that starts on its
// second bit shares it. The sample projects have none.
TEST(KvxtoolCheckSetupTest, WarnsOfControlWordFieldsThatShareBits)
{
    TempDir dir;
    // The sample is copied so that the lines added below do not alter the one other tests use.
    std::filesystem::copy(std::filesystem::path(KVX_DEMO_DIR) / "TOVA1021v123.ini", dir.path());
    {
        std::ofstream setup(dir / "TOVA1021v123.ini", std::ios::app);
        // Source has three choices and so takes bits 5 and 6; Polarity has two and takes bit 6,
        // which is the clash. Number 17 falls in the second 16-bit word as its bit 1, so it must
        // not be reported.
        setup << "C;5;Source;Analog;Serial;Table\nC;6;Polarity;Normal;Inverted\nC;17;Other word;Off;On\n";
    }
    std::ostringstream out, err;
    EXPECT_EQ(runKvxtool({"check-setup", (dir / "TOVA1021v123.ini").string()}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("warning: control-word fields 5 (Source, bits 5-6) and 6 (Polarity, bit 6) share bit 6 "
                             "of word 0\n"),
              std::string::npos)
        << out.str();
    // First and last occurrence being the same place means the word appears once; the check before
    // it has already shown that it appears at all.
    EXPECT_EQ(out.str().find("warning"), out.str().rfind("warning")) << "only that pair";
    for (const char* sample : {"TOVA1021v123.ini", "SEKB2044v205.ini", "SZZA3107v140.ini", "BIRC4210v310.ini",
                               "SEJA1530v107.ini", "HOYA1740v112.ini"}) {
        std::ostringstream sampleOut, sampleErr;
        runKvxtool({"check-setup", std::string(KVX_DEMO_DIR) + "/" + sample}, sampleOut, sampleErr);
        EXPECT_EQ(sampleOut.str().find("warning"), std::string::npos) << sample << "\n" << sampleOut.str();
    }
}

TEST_F(KvxtoolTest, FieldsListsTheControlWordTheFaultsAndTheApplication)
{
    const auto r = run({"fields", "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Cut at the first application line, so the fields and faults ahead of it are compared
    // exactly, including their order and the absence of extra rows.
    EXPECT_EQ(r.out.substr(0, r.out.find("Main Application")),
              "Enable: ON\nMode: Pressure/Flow\nRamp: Off\nPressure Sensor Fault: NONMASKABLE\n"
              "Valve Feedback Fault: ENABLED\nOver Pressure: ENABLED\nSupply Voltage Low: MASKED\n");
    for (const char* line : {"Main Application: Force Only\n", "+Side Force Limiter: Controller Preset\n",
                             "#1 Force Feedback Input: 0/+10v (J7 off)\n", "Force Loop: Mask\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
    // Types without the Application dialog list only their fields and faults.
    const auto szz = run({"fields", "C"});
    EXPECT_EQ(szz.status, 0) << szz.err;
    EXPECT_EQ(szz.out.substr(0, 45), "Force Loop: ON\nPosition Loop: OFF\nMode: Posit");
    EXPECT_EQ(szz.out.find("Main Application"), std::string::npos);
}

TEST_F(KvxtoolTest, FieldsSetChangesOnlyThoseBitsAndStoresOnRequest)
{
    const std::size_t stores = bus.find('B')->storesReceived.size();
    // Two of the three changes are good, yet the one bad name must stop the whole request. The
    // unchanged fault mask shows that the good ones were not written ahead of the refusal.
    const auto r = run({"fields", "B", "--set", "supply voltage low=enabled", "--set",
                        "Main Application = Pos Control (J3=B)", "--set", "Ramp:=On", "--store"});
    EXPECT_EQ(r.status, 2) << r.out;  // "Ramp:" names nothing: no application label has that name
    EXPECT_NE(r.err.find("named Ramp:"), std::string::npos) << r.err;
    EXPECT_EQ(bus.find('B')->peek(0x812A, 2), (std::vector<std::uint8_t>{0xF6, 0xFF}));

    const auto set = run({"fields", "B", "--set", "supply voltage low=enabled", "--set",
                          "Main Application: = Pos Control (J3=B)", "--set", "Mode=Flow", "--store"});
    EXPECT_EQ(set.status, 0) << set.err;
    // The mask goes from 0xF6 to 0xFE, which sets bit 3, the place of the fourth fault; the other
    // bits stay as they were. The name was given in lower case and still has to match.
    EXPECT_EQ(bus.find('B')->peek(0x812A, 2), (std::vector<std::uint8_t>{0xFE, 0xFF}));  // the fault mask
    EXPECT_EQ(bus.find('B')->peek(0x8100, 2), (std::vector<std::uint8_t>{0x13, 0x00}));  // Mode: bits 1-2 = 01
    EXPECT_EQ(bus.find('B')->peek(0x8102, 2), (std::vector<std::uint8_t>{0x30, 0x00}));  // application bits 8-9
    EXPECT_NE(set.out.find("Supply Voltage Low: ENABLED\n"), std::string::npos) << set.out;
    // The three changes fall in three different words, at 0x812A, 0x8100 and 0x8102, and are
    // followed by one store command for all of them.
    EXPECT_NE(set.out.find("Wrote 3 words.\nLoad to memory successful.\n"), std::string::npos) << set.out;
    EXPECT_EQ(bus.find('B')->storesReceived.size(), stores + 1);
}

TEST_F(KvxtoolTest, FieldsRefusesUnknownAndReservedChoicesWritingNothing)
{
    TempDir dir;
    std::filesystem::copy(std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini", dir.path());
    {
        std::ofstream setup(dir / "SEKB2044v205.ini", std::ios::app);
        // Adds a field with a choice called Reserved. The request spells it in lower case, and the
        // message must still use the spelling from the setup.
        setup << "C;3;Spare;Off;Reserved\n";
    }
    const auto before = bus.find('B')->peek(0x8100, 6);
    const struct {
        const char* change;
        const char* message;
    } cases[] = {
        {"Enable=maybe", "kvxtool: Enable has no choice maybe (choices: ON, OFF)"},
        {"Spare=reserved", "kvxtool: Reserved is an invalid selection (Spare)"},
        {"Nothing=ON", "kvxtool: no control-word field, fault or application setting is named Nothing"},
        {"=ON", "kvxtool: --set needs NAME=CHOICE, not =ON"},
    };
    for (const auto& c : cases) {
        const auto r = run({"--dir", dir.path().string(), "fields", "B", "--set", c.change});
        EXPECT_EQ(r.status, 2) << c.change;
        // Just the first error line is compared, so text after it does not matter here.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << c.change;
    }
    EXPECT_EQ(bus.find('B')->peek(0x8100, 6), before);
}

TEST_F(KvxtoolTest, ValvesListsTheLibraryAsTheDialogDoes)
{
    const auto r = run({"valves", "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The listing for B numbers its valves with two digits but the current code with three, while
    // C uses three digits and an indent throughout. Both layouts are compared exactly.
    EXPECT_EQ(r.out, "12 - PV40-S\n13 - PV63-S\n21 - HV25-F\n22 - HV10-F\nCurrent code: 012 - PV40-S\n");
    const auto szz = run({"valves", "C"});
    EXPECT_EQ(szz.out, "  000 - CUSTOM\n  005 - SV16-P\n  006 - SV32-P\nCurrent code: 005 - SV16-P\n");
    const auto tov = run({"valves", "A"});
    EXPECT_EQ(tov.status, 2);
    EXPECT_NE(tov.err.find("only SEK, SEJ, SZZ and BIR"), std::string::npos) << tov.err;
}

TEST(KvxtoolPortTest, BadArgumentsNeverTouchThePort)
{
    std::ostringstream out, err;
    // The port path is bad as well, so status 2 and not 3 shows that the arguments are judged
    // before the port is opened.
    EXPECT_EQ(runKvxtool({"--port", "/dev/kvx-missing", "identify", "#"}, out, err), 2);
    EXPECT_EQ(err.str().find("CANNOT INITIALIZE SERIAL PORT"), std::string::npos) << err.str();
}

TEST_F(KvxtoolTest, PingPrintsALinePerReadAndTheSummaryOfTheLineHealth)
{
    bus.timingModel = true;
    const auto r = run({"ping", "b", "-c", "3", "-i", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The pattern has to match the entire output, so a stray or missing line fails. Times vary
    // between runs and are therefore checked by their form.
    const std::regex expected("PING B: 3 identification reads \\(newer generation\\)\n"
                              "(B: seq=[123] time=[0-9]+\\.[0-9]{2} ms\n){3}"
                              "--- B ping statistics ---\n"
                              "3 sent, 3 answered, 0% lost\n"
                              "min/avg/max/mdev = [0-9.]+/[0-9.]+/[0-9.]+/[0-9.]+ ms\n");
    EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
    // The times are the link's own, which hold the answer's wire time (3.1 ms at 19200 baud). On a
    // busy machine a read may find its answer already waiting and take next to nothing, so only
    // the longest is held to be more than nothing.
    double longest = 0.0;
    const std::regex time("time=([0-9]+\\.[0-9]{2}) ms");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), time); it != std::sregex_iterator(); ++it)
        longest = std::max(longest, std::stod((*it)[1].str()));
    EXPECT_GT(longest, 0.0) << r.out;
}

TEST_F(KvxtoolTest, PingOfAStationThatDoesNotAnswerLosesEveryReadAndFails)
{
    const auto silent = run({"ping", "Q", "-c", "2", "-i", "0"});
    EXPECT_EQ(silent.status, 1);
    // A lost read does not end the run: the second is still sent, and its error takes the place of
    // the time on standard output. With no answered read the summary leaves out the line of times.
    EXPECT_EQ(silent.out, "PING Q: 2 identification reads (newer generation)\n"
                          "Q: seq=1 KVX Q: TIMEOUT\nQ: seq=2 KVX Q: TIMEOUT\n"
                          "--- Q ping statistics ---\n2 sent, 0 answered, 100% lost\n");
    // Here an answer does arrive but fails its check, and it still counts as lost, giving status
    // 1.
    bus.find('A')->faults.corruptCheck = true;
    const auto garbled = run({"ping", "A", "-c", "1", "-i", "0"});
    EXPECT_EQ(garbled.status, 1);
    EXPECT_NE(garbled.out.find("A: seq=1 KVX A: LRC CHECKSUM ERROR\n"), std::string::npos) << garbled.out;
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"ping"}, {"ping", "B", "-c", "0"}, {"ping", "B", "-c"}, {"ping", "B", "-x", "1"}, {"ping", "B", "-i", "x"}})
        EXPECT_EQ(run(bad).status, 2) << bad.size();
}

// One document once the reads are done, with the facts of the text; a lost
// read keeps its place with its error, and the exit status stays.
TEST_F(KvxtoolTest, PingWithJsonPrintsTheReadsAndTheSummaryAsOneDocument)
{
    bus.timingModel = true;
    const auto answered = run({"ping", "B", "-c", "2", "-i", "0", "--json"});
    EXPECT_EQ(answered.status, 0) << answered.err;
    // Parsing throws if anything but one JSON document is on standard output, so progress lines
    // mixed in would fail the test here.
    const auto all = nlohmann::json::parse(answered.out);
    EXPECT_EQ(all["station"], "B");
    EXPECT_EQ(all["generation"], "newer");
    ASSERT_EQ(all["reads"].size(), 2u);
    EXPECT_EQ(all["reads"][1]["sequence"], 2);
    EXPECT_EQ(all["reads"][1]["answered"], true);
    EXPECT_TRUE(all["reads"][1]["timeMs"].is_number());
    EXPECT_TRUE(all["reads"][1]["error"].is_null());
    const auto& summary = all["summary"];
    EXPECT_EQ(summary["sent"], 2);
    EXPECT_EQ(summary["answered"], 2);
    EXPECT_EQ(summary["lostPercent"], 0);
    EXPECT_LE(summary["minMs"].get<double>(), summary["avgMs"].get<double>());
    EXPECT_LE(summary["avgMs"].get<double>(), summary["maxMs"].get<double>());
    EXPECT_GT(summary["maxMs"].get<double>(), 0.0) << "the longest read holds its answer's wire time";
    EXPECT_GE(summary["mdevMs"].get<double>(), 0.0);

    bus.find('A')->faults.corruptCheck = true;
    const auto garbled = run({"ping", "A", "-c", "1", "-i", "0", "--json"});
    EXPECT_EQ(garbled.status, 1);
    const auto lost = nlohmann::json::parse(garbled.out);
    EXPECT_EQ(lost["reads"][0]["answered"], false);
    // Values that do not exist are null and not 0 or left out, so a reader of the document can
    // tell a lost read from a very fast one. The summary's minimum follows the same rule when
    // nothing was answered.
    EXPECT_TRUE(lost["reads"][0]["timeMs"].is_null());
    EXPECT_EQ(lost["reads"][0]["error"], "KVX A: LRC CHECKSUM ERROR");
    EXPECT_EQ(lost["summary"]["lostPercent"], 100);
    EXPECT_TRUE(lost["summary"]["minMs"].is_null());
}

TEST(KvxtoolPortTest, MissingDeviceIsReportedWithItsPath)
{
    std::ostringstream out, err;
    // The arguments are valid this time, so the tool gets as far as opening the port and fails
    // with its own status, 3.
    EXPECT_EQ(runKvxtool({"--port", "/dev/kvx-missing", "identify", "A"}, out, err), 3);
    EXPECT_NE(err.str().find("CANNOT INITIALIZE SERIAL PORT"), std::string::npos);
    EXPECT_NE(err.str().find("/dev/kvx-missing"), std::string::npos) << err.str();
}

TEST(KvxtoolHelpTest, HelpAndVersionNeedNoPort)
{
    std::ostringstream out, err;
    EXPECT_EQ(runKvxtool({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("identify ID"), std::string::npos);
    // A new stream, because the other one already holds the help text and the check looks at the
    // first characters.
    std::ostringstream vout;
    EXPECT_EQ(runKvxtool({"--version"}, vout, err), 0);
    EXPECT_EQ(vout.str().substr(0, 8), "kvxtool ");
}

}  // namespace
}  // namespace kvx::test
