// Commissioning against the simulated demo line: the plan reader's refusals,
// the identity check before anything is written, the outcomes, the report and
// the exit statuses of kvxtool commission, scan --plan and the --json outputs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <sstream>

#include "commission/commission_plan.h"
#include "commission/commission_runner.h"
#include "sim/demo_bus.h"
#include "support/line_ends.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "tools/kvxtool/progress_line.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {
namespace {

// Overlap (parameter 4 of the SEK at B) lies at 8108, scaled by 100.
constexpr std::uint32_t sekOverlap = 0x8108;

// Each test gets its own demo line and temporary folder, with b.SEK differing from controller B in
// one value only. A successful load therefore shows up as a change of Overlap. The bus keeps its
// state between runs within a test, so loaded values and faults carry over until the test resets
// them.
class CommissionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in here makes gtest skip the test body, so no test runs on files
        // that were not saved.
        sim::populateDemoBus(bus);
        // The controllers' own values, with Overlap changed from 2.5 to 3.75 in B's.
        ASSERT_EQ(run({"save", "B", (dir / "b.SEK").string()}).status, 0);
        ASSERT_EQ(run({"save", "C", (dir / "c.SZZ").string()}).status, 0);
        std::string sek = dir.read("b.SEK");
        // The search text includes the column's padding and the name, so a 2.500 belonging to
        // another parameter cannot match. The replacement is 13 characters for 13, which leaves
        // the last blank before the bar and keeps every later column in place.
        const auto overlap = sek.find("    2.500     | Overlap");
        ASSERT_NE(overlap, std::string::npos);
        sek.replace(overlap, 13, "    3.750    ");
        dir.write("b.SEK", sek);
        // The two saves above put bytes on the wire. Tests that expect no host bytes at all, or no
        // write to a station, count from here.
        bus.clearWire();
    }

    ToolRun run(std::vector<std::string> args) { return runOnSimLine(bus, std::move(args)); }

    // The plan is always stored as plan.csv, the name the expected error texts begin with, and it
    // overwrites the plan of the previous call. The arguments in `more` follow the plan's path, so
    // an option that must stand before the command name has to go through run() instead.
    ToolRun commission(const std::string& plan, std::vector<std::string> more = {})
    {
        dir.write("plan.csv", plan);
        std::vector<std::string> args{"commission", (dir / "plan.csv").string()};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    // Whether any frame the host sent writes to `station` (short '7' or wide 'W' writes).
    bool wroteTo(char station) const
    {
        // Looks at everything sent since the last clearWire(), so a caller that runs several cases
        // must clear between them if an earlier one may have written. The bound is written as i +
        // 2 < size because size - 2 would wrap round to a huge number with fewer than two bytes on
        // the wire.
        const auto bytes = bus.hostBytes();
        for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
            if (bytes[i] == 0x01 && bytes[i + 1] == station && (bytes[i + 2] == '7' || bytes[i + 2] == 'W'))
                return true;
        return false;
    }

    // Takes the two bytes from the simulated controller itself, so the check does not rely on the
    // tool's own read-back. The low byte comes first: 2.50 is 250 = 0x00FA, seen as FA 00, and
    // 3.75 is 375 = 0x0177, seen as 77 01.
    std::vector<std::uint8_t> overlapOfB() { return bus.find('B')->peek(sekOverlap, 2); }

    sim::SimBus bus;
    TempDir dir;
};

TEST_F(CommissionTest, AGoodStationIsLoadedStoredAndReportedOk)
{
    const auto r = commission("station,file\nB,b.SEK\n", {"--report", (dir / "report.csv").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(overlapOfB(), (std::vector<std::uint8_t>{0x77, 0x01}));  // 375
    EXPECT_NE(r.out.find("B        ok                SEK-B ES 2044 v2.05"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("26 values loaded and stored"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 1 station ok."), std::string::npos) << r.out;
    // Progress goes to the error stream and the results to standard output, so redirected results
    // stay free of progress lines.
    EXPECT_NE(r.err.find("[1/1] B: loading 26 parameters…\n[1/1] B: storing…\n"), std::string::npos) << r.err;
    const std::string report = dir.read("report.csv");
    // Only the start of the row is compared; it ends at the comma before the seconds, whose value
    // is left open here.
    EXPECT_TRUE(report.starts_with("station,result,detail,type,es,version,seconds\n"
                                   "B,ok,26 values loaded and stored,SEK-B,2044,ES2044 v2.05,"))
        << report;
}

TEST_F(CommissionTest, AStationThatDoesNotTakeTheLoadIsVerifyFailedAndNotStored)
{
    // The controller goes on holding its old values. The other 25 values in b.SEK equal what it
    // already has, so exactly one difference is reported: 3.75, printed with one decimal as 3.8,
    // against the old 2.5.
    bus.find('B')->faults.keepOld = true;
    const auto r = commission("station,file\nB,b.SEK\n", {"--report", (dir / "report.csv").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("verify-failed"), std::string::npos) << r.out;
    EXPECT_NE(dir.read("report.csv").find("B,verify-failed,\"1 value read back otherwise: "
                                          "Overlap: loaded 3.8, read back 2.5\",SEK-B"),
              std::string::npos)
        << dir.read("report.csv");
    // A station whose read-back differs must not get the store command, or the doubtful values
    // would be made permanent.
    EXPECT_TRUE(bus.find('B')->storesReceived.empty());

    // The fault is still set on the same bus, so this second run ends the same way and shows the
    // JSON form of that outcome.
    const auto json = commission("station,file\nB,b.SEK\n", {"--json"});
    const auto station = nlohmann::json::parse(json.out)["stations"][0];
    EXPECT_EQ(station["differences"], nlohmann::json::array({"Overlap: loaded 3.8, read back 2.5"}));
    EXPECT_EQ(station["stored"], false);
}

TEST_F(CommissionTest, AWrongControllerIsRefusedWithoutAWrite)
{
    struct Case {
        std::string plan;
        std::string detail;
    };
    // The first three cases each add one optional column that contradicts the controller. The last
    // names no expectation in the plan and relies on the file alone; all of its mismatches are
    // listed, joined by semicolons, instead of stopping at the first.
    const std::vector<Case> cases{
        {"station,file,es\nB,b.SEK,2045\n", "ES number 2044 found, the plan expects 2045"},
        {"station,file,type\nB,b.SEK,SEK-C\n", "type letter B found, the plan expects C"},
        {"station,file,version\nB,b.SEK,v2.06\n", "firmware v2.05 found, the plan expects v2.06"},
        // The SZZ's file at the SEK: its extension and its header say otherwise.
        {"station,file\nB,c.SZZ\n",
         "type SEK found, the file is for SZZ; type letter B found, the file is for A; "
         "ES number 2044 found, the file is for 3107"},
    };
    for (const Case& c : cases) {
        bus.clearWire();
        const auto r = commission(c.plan);
        EXPECT_EQ(r.status, 1) << c.plan;
        EXPECT_NE(r.out.find("wrong-controller  SEK-B ES 2044 v2.05"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.detail), std::string::npos) << r.out;
        // Both checks are needed: the wire shows that no write was attempted, and the memory shows
        // that Overlap is still 250 (FA 00).
        EXPECT_FALSE(wroteTo('B')) << c.plan;
        EXPECT_EQ(overlapOfB(), (std::vector<std::uint8_t>{0xFA, 0x00})) << c.plan;
    }
}

TEST_F(CommissionTest, StationsGoOnAfterAFailureUnlessToldToStop)
{
    // F does not answer on this line. B has store set to no, so its detail reads "26 values
    // loaded" without "and stored". The leading comment line must be skipped before the header is
    // looked for.
    const std::string plan = "# line 3\nstation,file,store\nF,b.SEK\nB,b.SEK,no\n";
    const auto goesOn = commission(plan, {"--report", (dir / "report.csv").string()});
    EXPECT_EQ(goesOn.status, 1);
    EXPECT_EQ(dir.read("report.csv"), "station,result,detail,type,es,version,seconds\n"
                                      "F,no-answer,KVX F: TIMEOUT,,,,0.0\n"
                                      "B,ok,26 values loaded,SEK-B,2044,ES2044 v2.05,0.0\n");
    EXPECT_TRUE(wroteTo('B'));

    // The first run loaded 3.75 into B. Without putting 2.50 back, the last check of this test
    // would fail even if the second run left B alone.
    bus.find('B')->poke(sekOverlap, std::vector<std::uint8_t>{0xFA, 0x00});
    bus.clearWire();
    const auto stops = commission(plan, {"--stop-on-error", "--report", (dir / "report.csv").string()});
    EXPECT_EQ(stops.status, 1);
    // A station that was never tried has all four last cells empty, the seconds included, while F,
    // which was tried, has its time filled in.
    EXPECT_EQ(dir.read("report.csv"), "station,result,detail,type,es,version,seconds\n"
                                      "F,no-answer,KVX F: TIMEOUT,,,,0.0\n"
                                      "B,not-run,stopped after station F failed,,,,\n");
    EXPECT_FALSE(wroteTo('B'));
    EXPECT_EQ(overlapOfB(), (std::vector<std::uint8_t>{0xFA, 0x00}));
}

// A station that stops answering as it should part way: its writes refused,
// its read-back lost, its store refused. Each is its outcome, and what
// failed is never reported stored.
TEST_F(CommissionTest, ALoadReadBackOrStoreTheLineLosesIsItsOutcome)
{
    // breakStation prepares controller B before the run; the hooks it installs then trigger the
    // fault at the wanted stage of the commissioning.
    struct Case {
        const char* what;
        std::function<void(sim::SimController&)> breakStation;
        const char* result;
        const char* detail;
    };
    const Case cases[] = {
        {"writes refused",
         [](sim::SimController& b) {
             // The fault starts with the first write and not before, so the identity check still
             // passes and the failure falls in the load.
             b.setWriteHook([](sim::SimController& c, std::uint32_t, std::size_t) { c.faults.nak = true; });
         },
         "load-failed", "KVX B: ACK NOT RECEIVED"},
        {"read-back lost",
         [](sim::SimController& b) {
             // The read hook is installed only once a write has arrived. The reads that identify
             // the station come before that and stay intact; the first damaged reply is one of the
             // read-back.
             b.setWriteHook([](sim::SimController& c, std::uint32_t, std::size_t) {
                 c.setReadHook([](sim::SimController& r, std::uint32_t, std::size_t) { r.faults.corruptCheck = true; });
             });
         },
         "load-failed", "reading back: KVX B: LRC CHECKSUM ERROR"},
        {"store refused",
         [](sim::SimController& b) {
             // Acknowledged commands after the load's read-back answer NAK: the store.
             b.setWriteHook([](sim::SimController& c, std::uint32_t, std::size_t) {
                 c.setReadHook([](sim::SimController& r, std::uint32_t, std::size_t) { r.faults.nak = true; });
             });
         },
         "store-failed", "KVX B: ACK NOT RECEIVED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults and hooks stay with the controllers, so each case needs a new line. The files in
        // the temporary folder are kept, and b.SEK still fits because the new B starts with the
        // same values.
        bus = sim::SimBus{};
        sim::populateDemoBus(bus);
        c.breakStation(*bus.find('B'));
        const auto r = commission("station,file\nB,b.SEK\n", {"--json"});
        EXPECT_EQ(r.status, 1) << r.err;
        const auto station = nlohmann::json::parse(r.out)["stations"][0];
        EXPECT_EQ(station["result"], c.result);
        EXPECT_EQ(station["detail"], c.detail);
        EXPECT_EQ(station["stored"], false);
    }
}

TEST_F(CommissionTest, BadFilesAndMissingSetupsAreOutcomesOfTheirStation)
{
    dir.write("empty.SEK", "not a header\n");
    dir.write("short.SEK", "2044 B 1\n   21.000\n  bad\n");
    const auto files = commission("station,file\nB,empty.SEK\n", {"--json"});
    EXPECT_EQ(files.status, 1);
    const auto document = nlohmann::json::parse(files.out);
    EXPECT_EQ(document["stations"][0]["result"], "bad-file");
    EXPECT_EQ(document["stations"][0]["detail"], "empty.SEK does not start with a controller file header");
    // The station is identified even though its file is unusable, so the outcome can still say
    // which controller was found.
    EXPECT_EQ(document["stations"][0]["identity"]["es"], 2044);
    EXPECT_FALSE(wroteTo('B'));

    const auto undecodable = commission("station,file\nB,short.SEK\n");
    EXPECT_NE(undecodable.out.find("bad-file"), std::string::npos) << undecodable.out;
    EXPECT_NE(undecodable.out.find("Cannot decode line 1   bad"), std::string::npos) << undecodable.out;
    EXPECT_FALSE(wroteTo('B'));

    // A working directory without the setup files.
    bus.clearWire();
    // The plan is written by hand because --dir must stand before the command, where commission()
    // cannot put it. The temporary folder holds b.SEK but no setup file. The name looked for is
    // built from the identity: SEK, B, 2044 and v2.05 give SEKB2044v205.
    dir.write("plan.csv", "station,file\nB,b.SEK\n");
    const auto missing = run({"--dir", dir.path().string(), "commission", (dir / "plan.csv").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("no-setup          SEK-B ES 2044 v2.05"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("no setup file SEKB2044v205.ini (or .set) in " + dir.path().string()),
              std::string::npos)
        << missing.out;
    EXPECT_FALSE(wroteTo('B'));
}

TEST_F(CommissionTest, APlanThatCannotBeUsedSendsNothing)
{
    // A second existing file, so that the case listing B twice fails for the repeated station and
    // not for a file that is absent.
    dir.write("b2.SEK", dir.read("b.SEK"));
    struct Case {
        std::string plan;
        std::string error;
    };
    // Lines are counted from 1 with the header included. Station letters are accepted in either
    // case, which is why "b" after "B" is a duplicate. The NUL case gives its length, 26, because
    // a string built from the bare literal would end at the NUL and leave the valid row "B,b.SEK".
    const std::vector<Case> cases{
        {"station\nB\n", "plan.csv line 1: the column file is missing"},
        {"station,file,colour\nB,b.SEK,red\n", "plan.csv line 1: unknown column \"colour\""},
        {"station,file\nb,b.SEK\n!,b.SEK\n", "plan.csv line 3: the station must be 0-9 or A-Z, not \"!\""},
        {"station,file\nB,nowhere.SEK\n", "plan.csv line 2: station B: the file nowhere.SEK is not there"},
        {"station,file\nB,b.SEK\nb,b2.SEK\n", "plan.csv line 3: station B is listed already on line 2"},
        {"station,file,store\nB,b.SEK,maybe\n", "plan.csv line 2: station B: store must be yes or no"},
        {"station,file,type\nB,b.SEK,XYZ\n", "plan.csv line 2: station B: type must be a known type name"},
        {"station,file,es\nB,b.SEK,70000\n", "plan.csv line 2: station B: es must be an ES number"},
        {"station,file,version\nB,b.SEK,new\n", "plan.csv line 2: station B: version must be a firmware version"},
        {"station,file\nB,\"b.SEK\n", "plan.csv line 2: a quote is not closed"},
        {"station,file\nB,\n", "plan.csv line 2: station B: no file is named"},
        {"# nothing\n", "plan.csv: no header line"},
        {"station,file\n", "plan.csv: no station is listed"},
        {std::string("station,file\nB,b.SEK\0.old\n", 26), "plan.csv line 2: a NUL byte"},
    };
    for (const Case& c : cases) {
        const auto r = commission(c.plan);
        // Status 2 means the command could not be started as given; status 1 is kept for runs in
        // which a station failed.
        EXPECT_EQ(r.status, 2) << c.plan;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // Not even an identification may go out, since the whole plan is read before the line is
        // used. As no case sends anything, the clearWire() in SetUp is enough for the whole loop.
        EXPECT_TRUE(bus.hostBytes().empty()) << c.plan;
    }
    const auto none = run({"commission", (dir / "absent.csv").string()});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("absent.csv: there is no such file"), std::string::npos) << none.err;
    EXPECT_TRUE(bus.hostBytes().empty());
}

// The report is written once every station is done: a place it cannot go is
// refused before the first station gets anything, with the reason.
TEST_F(CommissionTest, AReportThatCannotBeWrittenIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        std::filesystem::path report;
        std::string reason;
    };
    // One path lies in a folder that does not exist, the other is itself a folder.
    const std::vector<Case> cases{
        {dir / "missing" / "report.csv", (dir / "missing" / "report.csv").string() + ": No such file or directory"},
        {dir.path(), dir.path().string() + ": not a regular file"},
    };
    for (const Case& c : cases) {
        const auto r = commission("station,file\nB,b.SEK\n", {"--report", c.report.string()});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("kvxtool: the report cannot be written: " + c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(bus.hostBytes().empty()) << c.report;
    }
    // The check of the report's path must not create the missing folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// On a terminal the progress is one line redrawn with a bar of the stations
// done, wiped at the end so that the summary after it stands alone (the last
// station's first step, shown while it ran, would read as its outcome).
TEST(CommissionProgress, ALineAStepOrOneLineRedrawnAndWipedOnATerminal)
{
    std::ostringstream piped;
    kvxtool::ProgressLine toFile(piped, false);
    toFile.show(0, 2, 'B', "loading 26 parameters…");
    toFile.show(1, 2, 'F', "identifying…");
    toFile.finish();
    // The first argument of show() is the number of stations done, so 0 of 2 is printed as [1/2].
    // Without a terminal each step is a plain line and finish() adds nothing.
    EXPECT_EQ(piped.str(), "[1/2] B: loading 26 parameters…\n[2/2] F: identifying…\n");

    std::ostringstream terminal;
    kvxtool::ProgressLine bar(terminal, true);
    bar.show(0, 2, 'B', "loading 26 parameters…");
    bar.show(1, 2, 'F', "identifying…");
    bar.finish();
    // The bar has 20 cells filled by stations done: 0 of 2 gives none, 1 of 2 gives ten. Carriage
    // return and ESC [K go before each redraw, so a shorter text leaves no remains of a longer
    // one.
    EXPECT_EQ(terminal.str(), "\r\033[K[....................] [1/2] B: loading 26 parameters…"
                              "\r\033[K[##########..........] [2/2] F: identifying…"
                              "\r\033[K");
    // A second finish() must write nothing. Another wipe would put a second erase sequence at the
    // end, and the text would no longer come directly before the last one.
    bar.finish();
    EXPECT_TRUE(terminal.str().ends_with("F: identifying…\r\033[K")) << "wiped once";
}

// Spreadsheets save CR LF, LF or (older ones) CR alone at the line ends; a
// quoted cell may hold a line break of its own (the version here).
TEST(CommissionPlan, ReadsWhatASpreadsheetSaves)
{
    TempDir dir;
    // The named files must exist, because the plan reader refuses a row whose file is not there.
    // The blank in the name checks that a quoted cell is taken whole.
    dir.write("press 1.SEK", "2044 B 1\n");
    dir.write("c.SEK", "2044 B 1\n");
    // Covers what has to be tolerated: a byte order mark, headings in any case with blanks around
    // them, a trailing comma that makes a nameless column, and a row of commas alone.
    const std::string lines = "\xEF\xBB\xBF" "Station , FILE,Store,Type,ES,Version,\n"
                              "# a comment, with a comma\n"
                              ",,,,,,\n"
                              "b,\"press 1.SEK\",No,sek-b,2044,\"ES2044\nv2.05\",\n"
                              "c,c.SEK,No,sek-b,2044,,\n";
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(lineEnd == "\r" ? "CR" : lineEnd == "\n" ? "LF" : "CR LF");
        const auto read = parsePlan(test::withLineEnds(lines, lineEnd), dir.path(), "plan.csv");
        ASSERT_TRUE(read.plan) << read.error;
        ASSERT_EQ(read.plan->stations.size(), 2u);
        const PlanStation& b = read.plan->stations[0];
        EXPECT_EQ(b.station, 'B');
        EXPECT_EQ(b.path, dir / "press 1.SEK");
        EXPECT_FALSE(b.store);
        EXPECT_EQ(b.typeName, "SEK");
        EXPECT_EQ(b.typeLetter, 'B');
        EXPECT_EQ(b.esNumber, 2044);
        EXPECT_EQ(planVersionNumber(*b.version), 205);
        EXPECT_EQ(b.line, 4);
        EXPECT_EQ(read.plan->stations[1].line, 6);  // the quoted cell's line break counts
        // The length 2 keeps the NUL in the string. The line number must come out as 3 with each
        // kind of line end, CR alone included.
        const auto nul = parsePlan(test::withLineEnds("station,file\nB,b.SEK\n", lineEnd) + std::string("C\0", 2),
                                   dir.path(), "plan.csv");
        EXPECT_EQ(nul.error, "plan.csv line 3: a NUL byte (the plan must be text, saved as CSV)");
    }
    // The number is the major part times 100 plus the minor, so 1.07 gives 107. Text without a
    // version gives no value instead of 0.
    EXPECT_EQ(planVersionNumber("1.07"), 107);
    EXPECT_EQ(planVersionNumber("??"), std::nullopt);
}

TEST_F(CommissionTest, ScanWritesAPlanOfTheLineThatReadsBackOnceFilledIn)
{
    const auto r = run({"scan", "--plan", (dir / "line.csv").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string plan = dir.read("line.csv");
    EXPECT_NE(plan.find("station,file,store,type,es,version\n"
                        "A,,yes,TOV-A,1021,ES01021 v1.23\n"
                        "B,,yes,SEK-B,2044,ES2044 v2.05\n"
                        "C,,yes,SZZ-A,3107,ES3107 v1.40\n"),
              std::string::npos)
        << plan;
    EXPECT_FALSE(parsePlan(plan, dir.path(), "line.csv").plan) << "the file column is to be filled in";
    // Only B's row is filled in, and the rows of A and C are cut out because a single empty file
    // cell refuses the whole plan. Searching for the letter with two commas finds the start of a
    // row and not the end of a type such as TOV-A. B's type, ES number and version stay as scan
    // wrote them, so they also pass the identity check.
    plan.replace(plan.find("B,,"), 3, "B,b.SEK,");
    plan.erase(plan.find("A,,"), plan.find("B,") - plan.find("A,,"));
    plan.erase(plan.find("C,,"));
    dir.write("line.csv", plan);
    bus.clearWire();
    const auto commissioned = run({"commission", (dir / "line.csv").string()});
    EXPECT_EQ(commissioned.status, 0) << commissioned.out << commissioned.err;
}

TEST_F(CommissionTest, JsonCarriesTheFactsOfTheText)
{
    // The parser throws on anything besides one JSON document, so these calls also check that
    // standard output carries no other text.
    const auto identify = nlohmann::json::parse(run({"identify", "B", "--json"}).out);
    EXPECT_EQ(identify["type"], "SEK");
    EXPECT_EQ(identify["typeLetter"], "B");
    EXPECT_EQ(identify["es"], 2044);
    EXPECT_EQ(identify["versionNumber"], 205);
    EXPECT_EQ(identify["description"], "Pump pressure and flow");

    const auto scan = nlohmann::json::parse(run({"scan", "--json"}).out);
    // ASSERT and not EXPECT, because indexing a constant JSON array past its end is undefined.
    ASSERT_EQ(scan["stations"].size(), 3u);
    EXPECT_EQ(scan["stations"][2]["station"], "C");

    const auto params = nlohmann::json::parse(run({"params", "B", "--json"}).out);
    const auto& rows = params["parameters"];
    const auto overlap = std::find_if(rows.begin(), rows.end(), [](const auto& p) { return p.value("name", "") == "Overlap"; });
    ASSERT_NE(overlap, rows.end());
    EXPECT_FLOAT_EQ((*overlap)["value"].get<float>(), 2.5f);
    EXPECT_EQ((*overlap)["text"], "2.5");
    EXPECT_EQ((*overlap)["units"], "%");
    EXPECT_EQ(params["identity"]["station"], "B");

    const auto fields = nlohmann::json::parse(run({"fields", "B", "--json"}).out);
    ASSERT_FALSE(fields["fields"].empty());
    EXPECT_TRUE(fields["fields"][0].contains("choice"));

    const auto valves = nlohmann::json::parse(run({"valves", "B", "--json"}).out);
    EXPECT_EQ(valves["library"][0]["name"], "PV40-S");
    EXPECT_EQ(valves["library"][0]["code"], 12);
    EXPECT_EQ(valves["current"]["code"], 12);

    // E and G are reached at 9600 baud. The comparison itself succeeds, yet the status is 1
    // because differences were found, and the document is printed all the same.
    const auto diff = run({"--baud", "9600", "diff", "E", "G", "--json"});
    EXPECT_EQ(diff.status, 1) << "a difference keeps its status";
    const auto differences = nlohmann::json::parse(diff.out)["differences"];
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0]["name"], "Overlap");
    EXPECT_EQ(differences[0]["controller"]["value"], 1.5);
    // The test value 1.8 is a double. A float 1.8 widened to double would be about 1.79999995 and
    // fail this comparison, whereas 1.5 is exact in both and would not show the error.
    EXPECT_EQ(differences[0]["other"]["value"], 1.8) << "the shortest decimal form of the float";
    EXPECT_EQ(differences[0]["other"]["text"], "1.8");
    EXPECT_EQ(nlohmann::json::parse(diff.out)["other"]["station"], "G");

    const auto failed = run({"identify", "Z", "--json"});
    EXPECT_EQ(failed.status, 1) << "the exit statuses stay";
    // A failure leaves standard output empty, so a script never receives part of a document.
    EXPECT_EQ(failed.out, "");
}

}  // namespace
}  // namespace kvx::test
