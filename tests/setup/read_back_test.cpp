// The read-back of loads on the simulated demo line: the fewest block reads,
// a clean Load All, writes the controller did not take (kept, clamped, lost
// at a power cycle before the store), a read that fails, and the Load check
// box's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "setup/read_back.h"
#include "setup/values.h"
#include "support/demo_session.h"
#include "support/soh_frames.h"

namespace kvx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes a span with a size but no meaningful bytes, enough for planning the reads. Tests that
// compare values fill sent.bytes themselves.
WrittenSpan span(std::uint32_t address, std::size_t size, AddressForm form = AddressForm::Short)
{
    WrittenSpan s;
    s.address = address;
    s.form = form;
    s.sent.size = size;
    return s;
}

// Words from `address` on, one after the other.
std::vector<WrittenSpan> words(std::uint32_t address, int count)
{
    std::vector<WrittenSpan> spans;
    for (int i = 0; i < count; ++i)
        spans.push_back(span(address + 2 * static_cast<std::uint32_t>(i), 2));
    return spans;
}

// Two spans share a read when the gap between them is at most 9 bytes. The span at 0x8100 ends
// before 0x8102, so one at 0x810B leaves a gap of 9 and joins to a read of 12 bytes, while one at
// 0x810C leaves 10 and gets its own.
TEST(ReadBackBlocksTest, SpansGoIntoReadsOfAtMost255BytesAcrossShortGapsOnly)
{
    using Form = AddressForm;
    struct Case {
        const char* what;
        std::vector<WrittenSpan> spans;
        std::vector<ReadBackBlock> blocks;
    };
    // 127 words cover 254 bytes, 0x8100 to 0x81FD; the single byte at 0x81FE fills the read to
    // exactly 255. Words alone cannot reach that limit, which is why 128 words split at 254 and
    // not at 255.
    std::vector<WrittenSpan> full = words(0x8100, 127);
    full.push_back(span(0x81FE, 1));
    const std::vector<Case> cases = {
        {"neighbours, given out of order", {span(0x8102, 2), span(0x8100, 2), span(0x8104, 4)}, {{0x8100, 8, Form::Short}}},
        {"a gap of 9 bytes is read along", {span(0x8100, 2), span(0x810B, 1)}, {{0x8100, 12, Form::Short}}},
        {"a gap of 10 costs more than a read", {span(0x8100, 2), span(0x810C, 1)},
         {{0x8100, 2, Form::Short}, {0x810C, 1, Form::Short}}},
        {"exactly 255 bytes", full, {{0x8100, 255, Form::Short}}},
        {"256 bytes take two reads", words(0x8100, 128), {{0x8100, 254, Form::Short}, {0x81FE, 2, Form::Short}}},
        {"wide spans are read apart", {span(0xFFFE, 2), span(0x10000, 2, Form::Wide)},
         {{0xFFFE, 2, Form::Short}, {0x10000, 2, Form::Wide}}},
        {"a short span past FFFF is left out", {span(0xFFFF, 2), span(0x9000, 0)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBackBlocks(c.spans), c.blocks) << c.what;
}

// 23 lines show the first 20 and then "and 3 more"; exactly 20 lines must not add that ending.
TEST(LoadCheckTextTest, ListsTwentyLinesThenHowManyMore)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 23; ++i)
        lines.push_back("P" + std::to_string(i) + ": loaded 1, read back 0");
    const std::string text = loadCheckText(lines);
    EXPECT_EQ(text.substr(0, text.find('\n')), "The controller holds other values than were loaded:");
    EXPECT_NE(text.find("\nP20: loaded 1, read back 0\nand 3 more"), std::string::npos);
    EXPECT_EQ(text.find("P21"), std::string::npos);
    EXPECT_EQ(loadCheckText(std::vector<std::string>(lines.begin(), lines.begin() + 20)).find("more"),
              std::string::npos);
}

// Runs loads against the simulated controller B. Each test changes pending values, loads them, and
// lets the check compare what was sent with what the controller then holds. Faults are set on the
// simulated controller directly, so the link and the session see only their effects.
class ReadBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setup comes first, because reading values needs its parameter list. After the read
        // the pending values must match the controller: Load All sends every one of them, and a
        // stale one would turn up as an extra difference.
        shell.use(demoSek);
        shell.readValues();
        controller = shell.bus.find('B');
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    int indexNamed(std::string_view name) const
    {
        const ControllerSession& s = shell.controllerSession;
        for (int i = 0; i < s.paramCount; ++i)
            if (s.params[static_cast<std::size_t>(i)].name == name)
                return i;
        // After the failure is recorded, index 0 lets the caller go on with a valid index instead
        // of running past the values.
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    void setPending(std::string_view name, float value)
    {
        shell.controllerSession.pendingValues[static_cast<std::size_t>(indexNamed(name))] = ValueCell::fromFloat(value);
    }
    float current(std::string_view name) const
    {
        return shell.controllerSession.currentValues[static_cast<std::size_t>(indexNamed(name))].asFloat();
    }
    // Load All of the pending values, then its check.
    ReadBackResult loadAndCheck()
    {
        ControllerSession& s = shell.controllerSession;
        EXPECT_TRUE(loadAll(shell.serialLink, s, shell.scriptedHost));
        // Clearing the wire after the load leaves only the check's own requests on it, so a test
        // can compare them byte for byte.
        shell.bus.clearWire();
        // The spans are built from the same pending values that were just loaded, so each span
        // carries the bytes the controller ought to hold.
        return checkLoad(shell.serialLink, s, shell.scriptedHost, loadAllSpans(s, s.pendingValues));
    }

    DemoShell shell;
    sim::SimController* controller = nullptr;
};

TEST_F(ReadBackTest, ACleanLoadAllIsReadBackInTwoRequestsAndShowsNothing)
{
    setPending("Pressure Setpoint", 300.0f);
    const ReadBackResult result = loadAndCheck();
    EXPECT_TRUE(result.clean());
    // Parameters 0 to 33 of the SEK in one '4' read of 68 bytes; after a gap
    // of 12 bytes, the ramps (40 and 41) in one of their own.
    Bytes requests = sohRead('B', 0x8100, 68);
    // The 34 words of parameters 0 to 33 end before 0x8144, and 0x8150 is 12 bytes further on.
    // That is more than the 9 bytes worth reading along, so the ramps need a second request.
    const Bytes ramps = sohRead('B', 0x8150, 4);
    requests.insert(requests.end(), ramps.begin(), ramps.end());
    EXPECT_EQ(shell.bus.hostBytes(), requests);
    EXPECT_FLOAT_EQ(current("Pressure Setpoint"), 300.0f);
    EXPECT_TRUE(shell.scriptedHost.shown.empty());
}

TEST_F(ReadBackTest, WritesThatDidNotTakeAreNamedWithBothValues)
{
    struct Case {
        const char* fault;
        std::vector<std::string> lines;
        float pressureHeld;
    };
    // The clamp works on raw values. 300.0 bar is sent as 3000, held as 1000 and shown as 100.0.
    // Proportional Gain 3.00 is sent as 300, stays below the limit, and so is missing from the
    // second list though it is in the first, where the controller keeps every old value.
    const std::vector<Case> cases = {
        {"keep old",
         {"Pressure Setpoint: loaded 300.0, read back 125.0", "Proportional Gain: loaded 3.00, read back 2.50"},
         125.0f},
        {"clamp 1000",
         {"Output Scale: loaded 100.0, read back 10.0", "Pressure Setpoint: loaded 300.0, read back 100.0",
          "Operating Hours: loaded 1234, read back 1000", "Total Volume: loaded 5021.5, read back 100.0",
          "Pressure Limit: loaded 380.0, read back 100.0"},
         100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Faults are cleared and values read again before each case, so the pending values start
        // from what the controller holds and differ only where the case sets them.
        controller->faults = {};
        shell.readValues();
        if (std::string(c.fault) == "keep old")
            controller->faults.keepOld = true;
        else
            controller->faults.clampLimit = 1000;
        setPending("Pressure Setpoint", 300.0f);
        setPending("Proportional Gain", 3.0f);
        const ReadBackResult result = loadAndCheck();
        // A value that did not take is a difference, not a failure; failed() is kept for a read
        // that did not succeed.
        EXPECT_FALSE(result.failed());
        EXPECT_EQ(valueCheckLines(shell.controllerSession, result), c.lines);
        // The current values hold what the controller holds; the pending ones what was loaded.
        EXPECT_FLOAT_EQ(current("Pressure Setpoint"), c.pressureHeld);
        EXPECT_FLOAT_EQ(shell.controllerSession.pendingValues[indexNamed("Pressure Setpoint")].asFloat(), 300.0f);
        // Only the differing values were read back into the current ones.
        controller->faults = {};
        shell.readValues();
    }
}

// Spans are compared in the order they were written, and a later span takes over the bytes it
// covers. Here 11 22 33 44 followed by 55 66 at the upper half makes 11 22 55 66 the expected
// content of the place.
TEST_F(ReadBackTest, ASpanPartlyWrittenOverIsStillCheckedInItsOwnBytes)
{
    // A double word, then a word over its upper half (two parameters of a setup on one place).
    WrittenSpan wide = span(0x8160, 4);
    wide.sent.bytes = {0x11, 0x22, 0x33, 0x44};
    WrittenSpan upper = span(0x8162, 2);
    upper.sent.bytes = {0x55, 0x66};
    const std::vector<WrittenSpan> spans{wide, upper};
    ControllerSession& s = shell.controllerSession;

    controller->poke(0x8160, Bytes{0x11, 0x22, 0x55, 0x66});
    EXPECT_TRUE(readBack(shell.serialLink, s, shell.scriptedHost, spans).clean());

    // The lower half did not take: named once, with what the place should hold.
    controller->poke(0x8160, Bytes{0x00, 0x00, 0x55, 0x66});
    const ReadBackResult lower = readBack(shell.serialLink, s, shell.scriptedHost, spans);
    ASSERT_EQ(lower.differences.size(), 1u);
    EXPECT_EQ(lower.differences[0].span.address, 0x8160u);
    EXPECT_EQ(Bytes(lower.differences[0].span.sent.view().begin(), lower.differences[0].span.sent.view().end()),
              (Bytes{0x11, 0x22, 0x55, 0x66}));

    // The word written last did not take: only it is named.
    controller->poke(0x8160, Bytes{0x11, 0x22, 0x33, 0x44});
    // The wide span is not named: its lower half 11 22 is right, and the upper half now belongs to
    // the later span.
    const ReadBackResult last = readBack(shell.serialLink, s, shell.scriptedHost, spans);
    ASSERT_EQ(last.differences.size(), 1u);
    EXPECT_EQ(last.differences[0].span.address, 0x8162u);

    // Loaded one after the other: the store's check still reads the lower half.
    noteUnstoredLoad(s, std::vector<WrittenSpan>{wide});
    // The second note is added to the first and does not replace it, although the two overlap.
    // Dropping the wide span here would leave its lower half unchecked at the store.
    noteUnstoredLoad(s, std::vector<WrittenSpan>{upper});
    controller->poke(0x8160, Bytes{0x00, 0x00, 0x55, 0x66});
    const ReadBackResult stored = checkStore(shell.serialLink, s, shell.scriptedHost);
    ASSERT_EQ(stored.differences.size(), 1u);
    EXPECT_EQ(stored.differences[0].span.address, 0x8160u);
}

TEST_F(ReadBackTest, AReadThatFailsIsALinkErrorAndTakesNothing)
{
    setPending("Pressure Setpoint", 300.0f);
    ControllerSession& s = shell.controllerSession;
    ASSERT_TRUE(loadAll(shell.serialLink, s, shell.scriptedHost));
    controller->faults.keepOld = true;  // would differ, if it were read
    controller->faults.silent = true;
    // The box must be announced before the call that shows it, and the station letter in its text
    // comes from the session's controller.
    shell.scriptedHost.expect("KVX B: TIMEOUT", "KVX COMMUNICATIONS");
    const ReadBackResult result = checkLoad(shell.serialLink, s, shell.scriptedHost, loadAllSpans(s, s.pendingValues));
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.error, LinkError::Timeout);
    EXPECT_TRUE(result.differences.empty());
    // No reply arrived, so the 300.0 was put into the current value by the load itself; the failed
    // check neither confirms it nor takes it back.
    EXPECT_FLOAT_EQ(current("Pressure Setpoint"), 300.0f);
}

// Without a store the simulated controller loses its loads at a power cycle. The check right after
// the load is clean, so only a second read after the store can reveal that the old values were the
// ones stored.
TEST_F(ReadBackTest, TheStoreReadsTheUnstoredLoadsBackOnceMore)
{
    controller->faults.forgetUnstored = true;
    setPending("Pressure Setpoint", 300.0f);
    EXPECT_TRUE(loadAndCheck().clean());
    // Switched off and on before the store: the load is lost.
    controller->powerCycle();
    ControllerSession& s = shell.controllerSession;
    // The store itself succeeds and gives no hint of the lost load: it saves the 125.0 that came
    // back at power-on.
    ASSERT_EQ(saveInController(shell.serialLink, s, shell.scriptedHost, -1), LinkError::None);
    shell.bus.clearWire();
    const ReadBackResult lost = checkStore(shell.serialLink, s, shell.scriptedHost);
    EXPECT_EQ(valueCheckLines(s, lost), std::vector<std::string>{"Pressure Setpoint: loaded 300.0, read back 125.0"});
    EXPECT_FALSE(shell.bus.hostBytes().empty());
    // Once read, the loads count as stored: the next store reads nothing back.
    shell.bus.clearWire();
    // checkStore uses the list of unstored loads up even when it found differences, so a
    // difference is reported once and not again at each later store.
    EXPECT_TRUE(checkStore(shell.serialLink, s, shell.scriptedHost).clean());
    EXPECT_TRUE(shell.bus.hostBytes().empty());
}

// The list is tied to the station it was made for. Seen from C it looks empty, and noting a load
// of C drops what was kept for B, so spans of one controller are not checked against another.
TEST_F(ReadBackTest, TheUnstoredLoadsBelongToTheirController)
{
    ControllerSession& s = shell.controllerSession;
    noteUnstoredLoad(s, std::vector<WrittenSpan>{parameterSpan(s, 9, s.pendingValues[9])});
    EXPECT_EQ(unstoredLoadsOf(s).size(), 1u);
    s.identity.stationId = 'C';
    EXPECT_TRUE(unstoredLoadsOf(s).empty());
    noteUnstoredLoad(s, std::vector<WrittenSpan>{parameterSpan(s, 10, s.pendingValues[10])});
    s.identity.stationId = 'B';
    EXPECT_TRUE(unstoredLoadsOf(s).empty()) << "a load of C started them afresh";
}

// The values go into the caller's own array, which has room for maxParams cells, of which the
// first paramCount are filled. The session supplies the parameter list, and its current values
// must stay as they were.
TEST_F(ReadBackTest, ReadParametersReadsAnotherStationWithoutTouchingTheSession)
{
    ControllerSession& s = shell.controllerSession;
    const std::vector<ValueCell> before = s.currentValues;
    std::vector<ValueCell> values(maxParams);
    shell.bus.clearWire();
    ASSERT_EQ(readParameters(shell.serialLink, s, shell.scriptedHost, 'B', values), LinkError::None);
    EXPECT_EQ(std::vector<ValueCell>(values.begin(), values.begin() + s.paramCount),
              std::vector<ValueCell>(before.begin(), before.begin() + s.paramCount));
    EXPECT_EQ(s.currentValues, before);
    // The 14 bytes are two requests of 7 bytes each, the same two blocks that cover a full load of
    // this setup.
    EXPECT_EQ(shell.bus.hostBytes().size(), 14u) << "two reads for every parameter";

    // No simulated controller answers as Q, so the read ends in a timeout and its box, and the
    // function hands the link error back.
    shell.scriptedHost.expect("KVX Q: TIMEOUT", "KVX COMMUNICATIONS");
    EXPECT_EQ(readParameters(shell.serialLink, s, shell.scriptedHost, 'Q', values), LinkError::Timeout);
}

}  // namespace
}  // namespace kvx::test
