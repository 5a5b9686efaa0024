// kvxsim's command line: what each fault option does to the simulated line,
// and the arguments it refuses.
#include "tools/kvxsim_options.h"

#include <gtest/gtest.h>

#include "sim/demo_bus.h"
#include "sim/sim_bus.h"

namespace kvx::test {
namespace {

// Keeps the result, the message and the options of one parse together, so a test can print the
// error when parsing fails and pass the same options on to applyKvxsimOptions.
struct Parsed {
    bool ok;
    std::string error;
    KvxsimOptions options;
};

// Needs no bus: parsing sees only the arguments. Whether a station exists comes out later, in
// applyKvxsimOptions.
Parsed parse(const std::vector<std::string>& args)
{
    Parsed parsed;
    // The parser returns only success or failure; the options and the message come back through
    // the two references.
    parsed.ok = parseKvxsimOptions(args, parsed.options, parsed.error);
    return parsed;
}

TEST(KvxsimOptionsTest, FaultsLandOnTheNamedStationsOnly)
{
    // One command line carries many options, so this also shows that they combine. Letters may be
    // lower case ("a" reaches station A), "BC" names two stations, and "*" names them all.
    const auto parsed = parse({"--silent", "a", "--bad-check", "BC", "--truncate", "*", "--nak", "B", "--single-soh",
                               "C", "--stray", "B=55,aa", "--listen-baud", "E=19200", "--listen-mode", "A=9bit",
                               "--echo", "--timing", "--turnaround", "300", "--unplug-after", "5"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // Checked on the parsed options, before there is a bus; the other settings are checked on the
    // bus after they are applied.
    EXPECT_EQ(parsed.options.unplugAfterAnswers, 5u);
    sim::SimBus bus;
    sim::populateDemoBus(bus);
    std::string error;
    // The demo stations must be on the bus before this call, because the letters are looked up
    // there.
    ASSERT_TRUE(applyKvxsimOptions(parsed.options, bus, error)) << error;
    EXPECT_TRUE(bus.echo);
    EXPECT_TRUE(bus.timingModel);
    EXPECT_EQ(bus.turnaround, std::chrono::microseconds(300));

    const auto& a = *bus.find('A');
    const auto& b = *bus.find('B');
    const auto& c = *bus.find('C');
    const auto& e = *bus.find('E');
    EXPECT_TRUE(a.faults.silent);
    // The checks for false matter as much as those for true: B was not named for --silent, nor A
    // for --bad-check, so neither fault may spread to them.
    EXPECT_FALSE(b.faults.silent);
    EXPECT_FALSE(a.faults.corruptCheck);
    EXPECT_TRUE(b.faults.corruptCheck && c.faults.corruptCheck);
    for (const auto& controller : bus.controllers())
        EXPECT_TRUE(controller.faults.truncate) << controller.station();
    EXPECT_TRUE(b.faults.nak);
    EXPECT_FALSE(c.faults.nak);
    EXPECT_TRUE(c.faults.undoubledSoh);
    // The bytes are read as hexadecimal and keep their order: "55,aa" gives 0x55, then 0xAA.
    EXPECT_EQ(b.faults.strayBytes, (std::vector<std::uint8_t>{0x55, 0xAA}));
    EXPECT_EQ(e.baud(), 19200u);
    EXPECT_EQ(a.mode(), ProtocolMode::NineBit);
}

TEST(KvxsimOptionsTest, WritesThatDoNotTakeLandOnTheNamedStations)
{
    const auto parsed = parse({"--keep-old", "A", "--clamp", "bc=1000", "--forget-unstored", "E"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    sim::SimBus bus;
    sim::populateDemoBus(bus);
    std::string error;
    ASSERT_TRUE(applyKvxsimOptions(parsed.options, bus, error)) << error;
    EXPECT_TRUE(bus.find('A')->faults.keepOld);
    EXPECT_FALSE(bus.find('B')->faults.keepOld);
    // "bc=1000" gives one limit to both stations; A, which was not named, must stay without one.
    EXPECT_EQ(bus.find('B')->faults.clampLimit, 1000);
    EXPECT_EQ(bus.find('C')->faults.clampLimit, 1000);
    EXPECT_FALSE(bus.find('A')->faults.clampLimit);
    EXPECT_TRUE(bus.find('E')->faults.forgetUnstored);
    EXPECT_FALSE(bus.find('G')->faults.forgetUnstored);
    // A negative limit and a missing "=" get the same message, and both are refused by the parser
    // before any bus is involved.
    EXPECT_EQ(parse({"--clamp", "B=-1"}).error, "kvxsim: --clamp needs stations and a limit of 0 or more, such as B=1000");
    EXPECT_EQ(parse({"--clamp", "B"}).error, "kvxsim: --clamp needs stations and a limit of 0 or more, such as B=1000");
}

TEST(KvxsimOptionsTest, BadArgumentsSayWhatTheyNeed)
{
    // Each case pairs the arguments with the whole message. A value can be missing or malformed:
    // "B=5" is one hexadecimal digit where a byte takes two, and "GG" has no hexadecimal digits.
    // The last case shows that an unknown option is reported by its own name, without its value.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--silent"}, "kvxsim: --silent needs station letters, such as B or AC, or *"},
        {{"--silent", "B-"}, "kvxsim: --silent needs station letters, such as B or AC, or *"},
        {{"--stray", "B"}, "kvxsim: --stray needs stations and hexadecimal bytes, such as B=FF,00"},
        {{"--stray", "B=5"}, "kvxsim: --stray needs stations and hexadecimal bytes, such as B=FF,00"},
        {{"--stray", "B=GG"}, "kvxsim: --stray needs stations and hexadecimal bytes, such as B=FF,00"},
        {{"--listen-baud", "B=0"}, "kvxsim: --listen-baud needs stations and a baud rate, such as B=9600"},
        {{"--listen-mode", "B=7bit"}, "kvxsim: --listen-mode needs stations and a framing, such as B=9bit"},
        {{"--unplug-after", "x"}, "kvxsim: --unplug-after needs a number of answers"},
        {{"--turnaround", "-1"}, "kvxsim: --turnaround needs a time in microseconds (up to 10000000)"},
        {{"--baud", "9600"}, "kvxsim: unknown argument --baud"},
    };
    for (const auto& [args, error] : cases) {
        const auto parsed = parse(args);
        // Every case has at least one argument, so args[0] exists and names the option that
        // failed.
        EXPECT_FALSE(parsed.ok) << args[0];
        EXPECT_EQ(parsed.error, error);
    }
}

TEST(KvxsimOptionsTest, FlashSetsHowTheUploadIsAnswered)
{
    // The schedule expected for one --flash mode. A mode sets at most one of the three numbers:
    // "xoff:10" gives 10, 0, 0 and "xon" leaves all three at 0.
    struct FlashCase {
        const char* mode;
        std::size_t xoffEvery, stuckAt, silentFrom;
    };
    for (const FlashCase& c : {FlashCase{"xon", 0, 0, 0}, FlashCase{"xoff:10", 10, 0, 0}, FlashCase{"stuck:3", 0, 3, 0},
                               FlashCase{"silent:1", 0, 0, 1}}) {
        const auto parsed = parse({"--flash", c.mode});
        ASSERT_TRUE(parsed.ok) << c.mode << ": " << parsed.error;
        sim::SimBus bus;
        sim::populateDemoBus(bus);
        std::string error;
        ASSERT_TRUE(applyKvxsimOptions(parsed.options, bus, error)) << error;
        // An assertion that ends the test, because the lines below read through this pointer.
        ASSERT_NE(bus.flashReceiver(), nullptr);
        EXPECT_EQ(bus.flashReceiver()->schedule.xoffEvery, c.xoffEvery) << c.mode;
        EXPECT_EQ(bus.flashReceiver()->schedule.stuckAt, c.stuckAt) << c.mode;
        EXPECT_EQ(bus.flashReceiver()->schedule.silentFrom, c.silentFrom) << c.mode;
    }
    const auto off = parse({"--flash", "off"});
    ASSERT_TRUE(off.ok);
    sim::SimBus bus;
    sim::populateDemoBus(bus);
    std::string error;
    ASSERT_TRUE(applyKvxsimOptions(off.options, bus, error));
    // With "off" there is no receiver at all, which differs from "xon", where a receiver exists
    // with a schedule of zeros.
    EXPECT_EQ(bus.flashReceiver(), nullptr);
    // In turn: a count left out, a count of 0, a count that is not a number, an unknown word and
    // an empty mode. All get the same message.
    for (const char* bad : {"xoff", "xoff:0", "stuck:x", "fast:2", ""})
        EXPECT_EQ(parse({"--flash", bad}).error, "kvxsim: --flash needs xon, xoff:N, stuck:N, silent:N or off") << bad;
}

TEST(KvxsimOptionsTest, StationThatIsNotOnTheLineIsRefused)
{
    // Parsing succeeds because Q is a valid letter. B is on the line and Q is not, so applying
    // fails and the message names only Q.
    const auto parsed = parse({"--bad-check", "BQ"});
    ASSERT_TRUE(parsed.ok);
    sim::SimBus bus;
    sim::populateDemoBus(bus);
    std::string error;
    EXPECT_FALSE(applyKvxsimOptions(parsed.options, bus, error));
    EXPECT_EQ(error, "kvxsim: there is no station Q on the simulated line");
}

}  // namespace
}  // namespace kvx::test
