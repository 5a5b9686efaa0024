// kvxtool's Load check and diff against the simulated demo line with the
// faults of writes that do not take: what is named, and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "sim/demo_bus.h"
#include "support/temp_dir.h"
#include "tools/kvxtool_cli.h"

namespace kvx::test {
namespace {

// A plain pointer, so it needs a std::string on one side of the + before a literal can be joined
// to it.
constexpr const char* heading = "The controller holds other values than were loaded:\n";

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// The tests run the tool in-process on one bus that lives as long as the test. What one run
// writes, and any fault set between runs, is therefore seen by the next run.
class KvxtoolCheckTest : public ::testing::Test {
protected:
    void SetUp() override { sim::populateDemoBus(bus); }
    // The demo projects' SEK setup in a working directory whose store delay is 0.
    void quickStores()
    {
        std::filesystem::copy(std::filesystem::path(KVX_DEMO_DIR) / "SEKB2044v205.ini", dir.path());
        dir.write("PELORIN.INI", "Y;0\n");
        // From here on, run() adds --dir; while this string is empty, it leaves the option out.
        directory = dir.path().string();
    }
    ToolRun run(std::vector<std::string> args)
    {
        // Both inserts go to the front, so the later one ends up first: --sim, --dir, the
        // directory, then the command. The arguments are a copy, so the caller's list does not
        // change.
        if (!directory.empty())
            args.insert(args.begin(), {"--dir", directory});
        args.insert(args.begin(), "--sim");
        std::ostringstream out, err;
        const int status = runKvxtool(args, out, err, &bus);
        return {status, out.str(), err.str()};
    }
    // The demo SEK's values saved, with the pressure setpoint and the gain changed.
    std::string changedSekFile()
    {
        const auto file = (dir / "pump.SEK").string();
        // This saves from the bus as it stands, so call it before setting a fault. It is EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(run({"save", "B", file}).status, 0);
        std::string text = dir.read("pump.SEK");
        // The search text includes the column spacing of the saved file. If that layout changes,
        // find returns npos and replace throws std::out_of_range.
        for (const auto& [from, to] : {std::pair{"  125.000     | Pressure Setpoint", "  300.000     | Pressure Setpoint"},
                                       {"    2.500     | Proportional Gain", "    3.000     | Proportional Gain"}})
            text.replace(text.find(from), std::string(from).size(), to);
        dir.write("pump.SEK", text);
        return file;
    }
    // Looked up on each call, because freshLine replaces the bus and a reference kept from before
    // would no longer be valid.
    sim::SimController& sek() { return *bus.find('B'); }
    void freshLine()
    {
        bus = sim::SimBus{};
        sim::populateDemoBus(bus);
    }

    sim::SimBus bus;
    TempDir dir;
    std::string directory;
};

TEST_F(KvxtoolCheckTest, LoadNamesWhatDidNotTakeStoresNothingAndFails)
{
    const std::string file = changedSekFile();
    struct Case {
        const char* what;
        sim::Faults faults;
        std::string named;
    };
    sim::Faults keepOld;
    keepOld.keepOld = true;
    sim::Faults clamp;
    // The limit applies to the raw number, before decimals. A setpoint of 300.0 is 3000 raw, is
    // held at 2800 and reads back as 280.0. Values the file did not change, such as Total Volume,
    // are named too, since the load writes them as well.
    clamp.clampLimit = 2800;
    const Case cases[] = {
        {"kept", keepOld,
         "Pressure Setpoint: loaded 300.0, read back 125.0\nProportional Gain: loaded 3.00, read back 2.50\n"},
        {"clamped", clamp,
         "Output Scale: loaded 100.0, read back 28.0\nPressure Setpoint: loaded 300.0, read back 280.0\n"
         "Total Volume: loaded 5021.5, read back 280.0\nPressure Limit: loaded 380.0, read back 280.0\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from the demo values, without the faults, writes or stores of the case
        // before.
        freshLine();
        sek().faults = c.faults;
        const auto r = run({"load", "B", file, "--store"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, heading + c.named + "Nothing was saved in the controller's memory.\n") << c.what;
        // --store was given, yet the failed check must stop the run before any store reaches the
        // controller.
        EXPECT_TRUE(sek().storesReceived.empty()) << c.what;
    }
    freshLine();
    sek().faults = keepOld;
    // The same fault as in the first case, but without reading back the load counts as successful.
    const auto unchecked = run({"load", "B", file, "--no-verify"});
    EXPECT_EQ(unchecked.status, 0) << unchecked.err;
    EXPECT_EQ(unchecked.out, "Load successful.\n");
}

TEST_F(KvxtoolCheckTest, ALoadThatHoldsIsReadBackAgainAfterTheStore)
{
    quickStores();
    const std::string file = changedSekFile();
    // A power cycle between the load and the store loses the load.
    sek().faults.forgetUnstored = true;
    sek().setCodeHook({});
    // No --store here. The check passes because the controller does hold the new values until it
    // is restarted.
    const auto loaded = run({"load", "B", file});
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.out, "Load successful.\n");
    // Code 0 plays the power cycle, which drops whatever was not stored.
    EXPECT_EQ(run({"code", "B", "0"}).status, 0);
    const auto diff = run({"diff", "B", file});
    EXPECT_EQ(diff.status, 1);
    // The controller's value stands left of the bar and the file's right; a difference gives
    // status 1.
    EXPECT_EQ(diff.out, "Pressure Setpoint: 125.0 | 300.0\nProportional Gain: 2.50 | 3.00\n");
    const auto again = run({"load", "B", file, "--store"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Load successful.\nLoad to memory successful.\n");
    EXPECT_EQ(run({"code", "B", "0"}).status, 0);
    EXPECT_EQ(run({"diff", "B", file}).status, 0) << "stored: kept through the power cycle";
}

TEST_F(KvxtoolCheckTest, DiffComparesWithAFileOrAStationOfTheSameSetup)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // Status 1 covers both differences found and a station that does not answer. Status 2 means
    // that no comparison was possible: another setup, or a file that cannot be opened.
    const Case cases[] = {
        {{"--baud", "9600", "diff", "E", "G"},
         1,
         "Overlap: 1.5 | 1.8\nProfile Time Scale: 100.0 | 125.0\nProfile Tolerance: 5.0 | 7.5\n",
         ""},
        {{"diff", "B", "C"}, 2, "", "kvxtool: KVX C has another setup than KVX B (SZZ-A ES 3107 v1.40)\n"},
        {{"diff", "B", "Q"}, 1, "", "KVX Q: TIMEOUT\n"},
        {{"diff", "B", (dir / "missing.SEK").string()}, 2, "", "ReadFile: Cannot open file\n"},
    };
    for (const Case& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
    }
    const auto file = (dir / "same.SEK").string();
    ASSERT_EQ(run({"save", "B", file}).status, 0);
    const auto same = run({"diff", "B", file});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    // Comparing a station with itself is refused, not reported as equal.
    EXPECT_EQ(run({"diff", "B", "B"}).status, 2);
}

TEST_F(KvxtoolCheckTest, FieldsSetAndTableLoadAreCheckedLikeLoad)
{
    sek().faults.keepOld = true;
    const auto fields = run({"fields", "B", "--set", "supply voltage low=enabled", "--store"});
    EXPECT_EQ(fields.status, 1);
    EXPECT_NE(fields.out.find("Supply Voltage Low: MASKED\n"), std::string::npos) << "as the controller holds it";
    // The word is counted as written although the controller kept its old value; only the
    // read-back shows that.
    EXPECT_NE(fields.out.find("\nWrote 1 word.\n"), std::string::npos) << fields.out;
    EXPECT_EQ(fields.err, std::string(heading) + "Supply Voltage Low: loaded ENABLED, read back MASKED\n"
                                                 "Nothing was saved in the controller's memory.\n");
    EXPECT_TRUE(sek().storesReceived.empty());
    // The fault is still set, so status 0 comes from skipping the check.
    EXPECT_EQ(run({"fields", "B", "--set", "supply voltage low=enabled", "--no-verify"}).status, 0);

    // Loaded before the fault is set, so the old contents are known. The second ramp differs only
    // in entry 1, counted from 0, and that must be the only entry named.
    ASSERT_EQ(run({"table", "A", "--load", dir.write("ramp.txt", "0\n1.5\n-2.25\n").string()}).status, 0);
    bus.find('A')->faults.keepOld = true;
    const auto table = run({"table", "A", "--load", dir.write("ramp.txt", "0\n1.75\n-2.25\n").string()});
    EXPECT_EQ(table.status, 1);
    // The 3 values and 497 end marks fill 500 entries.
    EXPECT_EQ(table.out, "Loaded 3 values into the table of KVX A (497 end marks).\n");
    EXPECT_EQ(table.err, std::string(heading) + "Table entry 1: loaded 1.75, read back 1.50\n");
}

}  // namespace
}  // namespace kvx::test
