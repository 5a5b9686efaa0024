// The plots' arithmetic without a controller: the sample ring's positions, the
// projection onto pixels, the ring size a scale needs, scrolling and the
// segments a sample draws, cursors, the trigger's arming, and what the trace
// and trigger dialogs take from typed text.
#include <gtest/gtest.h>

#include <cmath>

#include "plots/plot_axis.h"
#include "plots/plot_colours.h"
#include "plots/sample_ring.h"
#include "plots/strip_chart.h"
#include "plots/trace_choice.h"
#include "plots/trigger.h"
#include "plots/xy_plot.h"

namespace kvx {
namespace {

// Writes samples with times 1, 2, 3 ... and the time as trace 0's value.
void writeSamples(SampleRing& ring, int from, int count, int traces = 1)
{
    // Fills the slot at the write position first and only then commits it with advance. The traces
    // argument says how many leading traces take part: with 1, trace 1 records nothing even if the
    // ring has room for it. Times run from "from" to from + count - 1.
    for (int t = from; t < from + count; ++t) {
        ring.setTime(static_cast<float>(t));
        ring.setValue(0, static_cast<float>(t));
        ring.advance(traces);
    }
}

std::vector<float> timesInOrder(const SampleRing& ring, int trace)
{
    // Walks by count and not by comparing slots, because the samples may run over the ring's end,
    // where next goes back to slot 0. For an empty trace oldest is -1 and count is 0, so the
    // result is empty.
    std::vector<float> out;
    for (int k = 0, s = ring.oldest(trace); k < ring.count(trace); ++k, s = ring.next(s))
        out.push_back(ring.time(s));
    return out;
}

TEST(SampleRingTest, WritePositionOldestAndWrapping)
{
    SampleRing ring(6, 6);
    ASSERT_TRUE(ring.allocate(4));
    EXPECT_EQ(ring.oldest(0), -1);
    EXPECT_EQ(ring.newest(), -1);
    struct Step {
        int written;
        int writePos;
        int oldest;
        int count;
    };
    // A ring of 4 keeps 3 samples: the oldest moves on when the write position meets it.
    const Step steps[] = {{1, 1, 0, 1}, {2, 2, 0, 2}, {3, 3, 0, 3}, {4, 0, 1, 3}, {5, 1, 2, 3}, {6, 2, 3, 3}};
    // The steps build on one ring, each adding one sample. The fourth write fills slot 3 and wraps
    // the write position to 0, where the oldest sample lies, so the oldest moves to slot 1 and the
    // times 2, 3 and 4 remain.
    for (const Step& step : steps) {
        writeSamples(ring, step.written, 1);
        SCOPED_TRACE(step.written);
        EXPECT_EQ(ring.writePos(), step.writePos);
        EXPECT_EQ(ring.oldest(0), step.oldest);
        EXPECT_EQ(ring.count(0), step.count);
    }
    // Here the walk crosses the wrap: time 4 is in slot 3, times 5 and 6 are in slots 0 and 1.
    EXPECT_EQ(timesInOrder(ring, 0), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(ring.oldest(1), -1) << "a trace that records nothing keeps no samples";
    // An index outside the ring reads as 0, so the -1 of an empty trace can be passed on without a
    // check by the caller.
    EXPECT_EQ(ring.time(-1), 0.0f);
    EXPECT_EQ(ring.time(99), 0.0f);
}

TEST(SampleRingTest, GrowingAWrappedRingKeepsItsSamplesInOrder)
{
    SampleRing ring(6, 6);
    ASSERT_TRUE(ring.allocate(5));
    writeSamples(ring, 1, 3);
    // Trace 1 starts at the fourth sample.
    for (int t = 4; t <= 9; ++t) {
        ring.setTime(static_cast<float>(t));
        ring.setValue(0, static_cast<float>(t));
        ring.advance(2);
    }
    // Nine writes into five slots leave the write position at 4 and the four newest times. Trace
    // 1, which began at time 4, has lost its first samples to the same overwriting, so both traces
    // now start at time 6.
    ASSERT_EQ(timesInOrder(ring, 0), (std::vector<float>{6, 7, 8, 9}));
    ASSERT_TRUE(ring.growTo(12));
    EXPECT_EQ(ring.capacity(), 12);
    // After growing, the oldest sample is in slot 0 and the write position equals the number of
    // samples, so the next write, time 10, goes behind time 9 and drops nothing.
    EXPECT_EQ(ring.oldest(0), 0);
    EXPECT_EQ(ring.writePos(), 4);
    EXPECT_EQ(timesInOrder(ring, 0), (std::vector<float>{6, 7, 8, 9}));
    EXPECT_EQ(timesInOrder(ring, 1), (std::vector<float>{6, 7, 8, 9}));
    writeSamples(ring, 10, 1, 2);
    EXPECT_EQ(timesInOrder(ring, 0).back(), 10.0f);
    // A request below the present capacity counts as success and leaves the ring alone, so callers
    // may ask for what a scale needs without comparing sizes first.
    EXPECT_TRUE(ring.growTo(3)) << "never shrinks";
    EXPECT_EQ(ring.capacity(), 12);
}

TEST(SampleRingTest, RemovingATraceMovesTheLaterOnesUpWithTheirValues)
{
    SampleRing ring(3, 3);
    ASSERT_TRUE(ring.allocate(10));
    ring.setTime(1);
    for (int c = 0; c < 3; ++c)
        ring.setValue(c, static_cast<float>(10 * (c + 1)));
    ring.advance(3);
    // Values and starting positions move together: 10, 20, 30 become 20, 30, 0. The freed last
    // column has no oldest sample, so a trace added there later does not inherit old values.
    ring.removeColumn(0);
    EXPECT_EQ(ring.value(0, 0), 20.0f);
    EXPECT_EQ(ring.value(0, 1), 30.0f);
    EXPECT_EQ(ring.value(0, 2), 0.0f);
    EXPECT_EQ(ring.oldest(2), -1);
}

TEST(PlotAxisTest, ValuesOutsideTheRangeLieOnTheEdgesAndNoRangeDividesByZero)
{
    struct Case {
        float value, max, min;
        int height;
        int y;
    };
    // The maximum is at y 0 and the minimum at y = height: 50 in 0..100 on 200 pixels gives (100 -
    // 50) / 100 x 200 = 100. A range with max equal to or below min gives the middle, and NAN the
    // bottom edge. 1e30 must be limited before it becomes an int.
    const Case cases[] = {
        {50, 100, 0, 200, 100},   {100, 100, 0, 200, 0},    {0, 100, 0, 200, 200},
        {250, 100, 0, 200, 0},    {-7, 100, 0, 200, 200},   {0, 10, -10, 100, 50},
        {5, 5, 5, 100, 50},       {1, 0, 10, 100, 50},      {NAN, 100, 0, 200, 200},
        {1e30f, 100, -100, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.min << ".." << c.max);
        EXPECT_EQ(valueToY(c.value, c.max, c.min, c.height), c.y);
    }
}

TEST(PlotAxisTest, RingSizeTimeAndScroll)
{
    // min(16000, width x seconds per pixel x 100), truncated.
    EXPECT_EQ(neededCapacity(500, 1.0 / pixelsPerSecond(5.0)), 5000);
    // 500 s/div is 50 / 500 = 0.1 pixel a second, so 500 pixels would need 500 x 10 x 100 = 500000
    // samples; the limit takes over.
    EXPECT_EQ(neededCapacity(500, 1.0 / pixelsPerSecond(500.0)), maxRingSamples);
    // 0.1 s/div is 500 pixels a second: 333 x 0.002 x 100 = 66.6, cut to 66.
    EXPECT_EQ(neededCapacity(333, 1.0 / pixelsPerSecond(0.1)), 66);
    EXPECT_DOUBLE_EQ(pixelsPerSecond(0.25), 200.0);
    EXPECT_DOUBLE_EQ(pixelsPerSecond(0.0), 10.0) << "a scale of 0 is the default 5 s/div";
    // The scroll is taken off after scaling: 2.0 s x 10 pixels - 5 = 15.
    EXPECT_EQ(timeToX(2.0, 10.0, 5), 15);
    EXPECT_EQ(timeToX(1e30, 10.0, 0), 1000000000) << "a wild time stays inside int";
    EXPECT_EQ(verticalGridLines(120, 50), (std::vector<int>{0, 50, 100}));
    // 100000 pixels would give 2000 lines at this spacing; the list ends at 50 lines.
    EXPECT_EQ(verticalGridLines(100000, 50).size(), 50u);
    EXPECT_EQ(timeScaleText(5.0), "time(5.00 s/div)");
    EXPECT_EQ(singleTimeScaleText(0.25), "0.25 s/div");
    EXPECT_EQ(singleTimeScaleText(0.0025), "0.0025 s/div") << "zoomed in past two decimals";
    EXPECT_EQ(timeScaleText(0.004), "time(0.004 s/div)");
}

TEST(PlotColoursTest, ColoursEqualToWhatTheyAreDrawnOnAreInverted)
{
    PlotScheme scheme;
    // Each colour is compared with the surface it lies on: the grid with the graph, the text with
    // the window background. Making both pairs equal forces both inversions.
    scheme.grid = scheme.graph;
    scheme.text = scheme.background;
    const PlotScheme shown = visibleScheme(scheme);
    EXPECT_EQ(shown.grid, 0x00000000u);  // white graph: black grid
    // Each colour byte is inverted by itself: 0xC0 becomes 0xFF - 0xC0 = 0x3F.
    EXPECT_EQ(shown.text, 0x003F3F3Fu);  // light grey background
    EXPECT_EQ(visibleCurveColour(0x00FFFFFFu, scheme), 0x00000000u);
    // Red differs from the white graph and is passed through unchanged.
    EXPECT_EQ(visibleCurveColour(0x000000FFu, scheme), 0x000000FFu);
    EXPECT_EQ(cursorColour(scheme), 0x00000000u);
}

// Two traces with the range 0..100 on a 100 by 100 pixel area make the expected pixels easy to
// work out: value v lies at y = 100 - v, and time t at x = 50 t less the scroll. The recording
// starts at time 0, so the first sample is at the left edge.
class StripChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlotTrace trace;
        trace.item.rangeMax = 100;
        trace.item.rangeMin = 0;
        chart.addTrace(trace);
        chart.addTrace(trace);
        chart.setArea(100, 100);
        chart.setSecondsPerDivision(1.0, pixelsPerDivision);  // 50 pixels a second
        ASSERT_TRUE(chart.ring().allocate(initialRingSamples));
        chart.reset(0.0);
    }
    // The chart has room for six traces and record takes a value for each; with two traces added,
    // the four zeros are only padding.
    ChartStep record(float t, float a, float b) { return chart.record(t, {a, b, 0, 0, 0, 0}); }

    StripChart chart{6};
};

TEST_F(StripChartTest, EachSampleDrawsOnlyItsSegmentAndScrollsPastTheRightEdge)
{
    EXPECT_EQ(record(0.0f, 50, 0).segmentCount, 0) << "the first point only starts the line";
    // Time 0.5 s gives x 25 and the value 100 gives y 0. There are two segments because each trace
    // draws its own.
    const ChartStep second = record(0.5f, 100, 0);
    ASSERT_EQ(second.segmentCount, 2);
    EXPECT_EQ(second.segments[0].from, (PixelPoint{0, 50}));
    EXPECT_EQ(second.segments[0].to, (PixelPoint{25, 0}));
    EXPECT_EQ(second.scroll, 0);
    const ChartStep third = record(2.5f, 0, 0);  // x 125: 25 past the edge
    EXPECT_EQ(third.scroll, 25);
    EXPECT_EQ(chart.scrollX(), 25);
    EXPECT_EQ(third.segments[0].from, (PixelPoint{0, 0})) << "the last point moved with the scroll";
    // The scroll of 25 applies to both ends: the old end at x 25 moves to 0, and the new point at
    // x 125 lands on 100, the right edge.
    EXPECT_EQ(third.segments[0].to, (PixelPoint{100, 100}));
    // The curve from the ring: the first sample is out of view now.
    const auto runs = chart.curve(0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<PixelPoint>{{0, 0}, {100, 100}}));
}

TEST_F(StripChartTest, ACurveKeepsTheSpanOfEachPixelColumn)
{
    // Five samples on column 0 (a fiftieth of a second apart), then one on column 1.
    const float values[] = {50, 80, 20, 60, 40};
    // The samples are 0.002 s apart, a tenth of a pixel, so the fifth is still at x 0.4. The
    // sample at 0.02 s is the first to reach x 1.
    for (int i = 0; i < 5; ++i)
        record(static_cast<float>(i) * 0.002f, values[i], 0);
    record(0.02f, 50, 0);
    const auto runs = chart.curve(0);
    ASSERT_EQ(runs.size(), 1u);
    // The values 50, 80, 20 and 40 give y 50, 20, 80 and 60. The value 60 (y 40) is left out,
    // since the line between the extremes covers it already.
    EXPECT_EQ(runs[0], (std::vector<PixelPoint>{{0, 50}, {0, 20}, {0, 80}, {0, 60}, {1, 50}}))
        << "first, highest, lowest (in their order), last";
}

TEST_F(StripChartTest, CursorsAtTheThirdsStepAndAverage)
{
    // Value i is recorded at i / 20 s, so 31 samples end at 1.5 s and x 75 without scrolling.
    for (int i = 0; i <= 30; ++i)
        record(static_cast<float>(i) * 0.05f, static_cast<float>(i), 0);
    ASSERT_TRUE(chart.placeCursorsByTime(0));
    // Over 0 .. 1.5 s: cursor 2 at or before 1.0 s, cursor 1 at or before 0.5 s.
    EXPECT_NEAR(chart.ring().time(chart.cursorSample(0, 1)), 1.0f, 0.051f);
    // The tolerance is one sample interval of 0.05 s and a little more, because a cursor sits on a
    // recorded sample at or before its third.
    EXPECT_NEAR(chart.ring().time(chart.cursorSample(0, 0)), 0.5f, 0.051f);
    const int before = chart.cursorSample(0, 0);
    chart.stepCursor(0, 0, -1);
    EXPECT_EQ(chart.cursorSample(0, 0), before - 1);
    chart.stepCursor(0, 0, -1000);
    EXPECT_EQ(chart.cursorSample(0, 0), chart.ring().oldest(0)) << "never before the recording";
    // The average of values 0 .. k is k / 2.
    const auto mean = chart.cursorAverage(0);
    ASSERT_TRUE(mean);
    // This holds only because the steps above have put cursor 1 on the oldest sample, value 0.
    // With cursor 2 on value 20, for example, the mean of 0 .. 20 is 10.
    EXPECT_NEAR(*mean, chart.ring().value(chart.cursorSample(0, 1), 0) / 2.0, 1e-4);
    // A click moves the nearer cursor: near the end of the recording that is cursor 2.
    EXPECT_EQ(chart.moveNearerCursorTo(0, 74), 1);
    EXPECT_NEAR(chart.ring().time(chart.cursorSample(0, 1)), 1.5f, 0.051f);
    chart.removeTrace(0);
    EXPECT_EQ(chart.traceCount(), 1);
    EXPECT_FALSE(chart.hasCursors(0)) << "trace 1 moved up with its own (no) cursors";
}

TEST(TriggerTest, ArmsOnTheFarSideBeforeItFires)
{
    struct Case {
        TriggerEdge edge;
        std::vector<float> values;
        int firesAt;  // index of the value that fires, -1 never
    };
    const Case cases[] = {
        {TriggerEdge::Rising, {60, 70, 55, 40, 49, 50}, 5},  // starts above: must drop below first
        {TriggerEdge::Rising, {60, 70, 80}, -1},
        {TriggerEdge::Rising, {10, 20, 49.9f, 80}, 3},
        {TriggerEdge::Falling, {40, 30, 60, 51, 50}, 4},
        {TriggerEdge::Falling, {40, 30, 20}, -1},
    };
    for (const Case& c : cases) {
        Trigger trigger;
        trigger.on = true;
        trigger.edge = c.edge;
        trigger.level = 50;
        int fired = -1;
        // All values are fed in even after the trigger fires, and only the first index is kept. In
        // the first case 40 arms the trigger, 49 is still below, and 50 fires: reaching the level
        // is enough. In the fourth, 60 arms a falling edge and 50 fires it.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            if (trigger.test(c.values[i]) && fired < 0)
                fired = static_cast<int>(i);
        EXPECT_EQ(fired, c.firesAt);
        EXPECT_EQ(trigger.waiting(), c.firesAt < 0);
        if (c.firesAt >= 0) {
            // Firing clears both armed flags, so a new shot needs rearm and then a value on the
            // far side again.
            EXPECT_FALSE(trigger.armedRising || trigger.armedFalling);
            trigger.rearm();
            EXPECT_TRUE(trigger.waiting());
        }
    }
}

TEST(TriggerTest, TypedLevels)
{
    // A scaled item limits a typed level to its min and max, here 0..400, while a logical item
    // knows only 0 and 1. Text that does not start with a number gives no level at all, so the
    // caller can tell it from a typed 0.
    MonitorItem scaled;
    scaled.itemType = 'F';
    scaled.max = 400;
    scaled.min = 0;
    scaled.format = "%7.1f";
    MonitorItem logical;
    logical.itemType = 'L';
    EXPECT_EQ(triggerLevel(scaled, "500"), 400.0f);
    EXPECT_EQ(triggerLevel(scaled, " -3 "), 0.0f);
    EXPECT_EQ(triggerLevel(scaled, "123.5"), 123.5f);
    EXPECT_EQ(triggerLevel(scaled, "abc"), std::nullopt);
    EXPECT_EQ(triggerLevel(scaled, "12abc"), 12.0f) << "the number the text starts with";
    EXPECT_EQ(triggerLevel(scaled, "500abc"), 400.0f) << "clamped as a whole number is";
    EXPECT_EQ(triggerLevel(logical, "5"), 1.0f);
    EXPECT_EQ(triggerLevel(logical, "1.5"), 1.0f) << "any number but 0 is 1";
    EXPECT_EQ(triggerLevel(logical, "0.5"), 1.0f);
    EXPECT_EQ(triggerLevel(logical, "0"), 0.0f);
    EXPECT_EQ(triggerLevel(logical, "x1"), std::nullopt);
    // "%7.1f" pads 400.0 with blanks to seven characters; the text for the input field comes
    // without them.
    EXPECT_EQ(triggerLevelText(scaled, 400), "400.0");
    EXPECT_EQ(triggerLevelText(logical, 1), "1");
}

TEST(TraceChoiceTest, FreeAddressFieldsAndStartingRanges)
{
    EXPECT_EQ(parseHexAddress("1a2B"), 0x1A2B);
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    EXPECT_EQ(parseHexAddress("12345"), 0x2345) << "digits beyond four do not widen it";
    EXPECT_EQ(parseHexAddress("0x300"), 0x0300);
    EXPECT_EQ(parseHexAddress(""), std::nullopt);
    EXPECT_EQ(parseHexAddress("zz"), std::nullopt);
    EXPECT_EQ(parseHexWord("ffff0001"), 0xFFFF0001u);

    PlotTrace trace;
    FreeAddressFields fields;
    fields.name = "Spare word";
    fields.wordType = 2;  // Int
    fields.address = "0204";
    fields.k = "0.5";
    fields.zero = "10";
    fields.offset = "1.25";
    // Word type 2 settles both the data type 'I' and the length of 2 bytes. The item type becomes
    // 'F' so that k, zero and offset are applied to the raw word.
    applyFreeAddress(trace, fields);
    EXPECT_TRUE(trace.freeAddress());
    EXPECT_EQ(trace.address, 0x0204);
    EXPECT_EQ(trace.length, 2);
    EXPECT_EQ(trace.item.dataType, 'I');
    EXPECT_EQ(trace.item.itemType, 'F');
    EXPECT_EQ(trace.item.k, 0.5f);
    EXPECT_FALSE(trace.ownStation) << "read from the session's current station";
    // The way back to text need not match what was typed: "0204" returns without its leading zero
    // and "0.5" with six decimals.
    const FreeAddressFields shown = freeAddressFields(trace);
    EXPECT_EQ(shown.address, "204");
    EXPECT_EQ(shown.k, "0.500000");
    EXPECT_EQ(shown.offset, "1.25");

    MonitorItem item;
    // Equal limits span nothing that could be plotted, so the trace starts with 100 to -100. That
    // span of 200 is shown as 50.00 a division, a quarter of it.
    item.rangeMax = 5;
    item.rangeMin = 5;
    EXPECT_EQ(startingRange(item), (std::pair<float, float>{100, -100}));
    EXPECT_EQ(unitsPerDivision(100, -100), "50.00");
}

TEST(XyPlotTextTest, TailLengthsAndAxisLabels)
{
    EXPECT_EQ(parseTailLength("40000"), maxTailLength) << "five characters: 40000 becomes 32768";
    EXPECT_EQ(parseTailLength("-3"), 0);
    EXPECT_EQ(parseTailLength("250"), 250);
    EXPECT_EQ(parseTailLength("x"), std::nullopt);
    EXPECT_EQ(tailLengthFromSetting(tailLengthSetting(maxTailLength)), maxTailLength);
    // 32768 is one more than a signed 16-bit field can hold and wraps to -32768. Reading turns
    // exactly that value back, while another negative such as -5 becomes 0.
    EXPECT_EQ(tailLengthSetting(maxTailLength), -32768) << "as PELORIN.INI's 16-bit field writes it";
    EXPECT_EQ(tailLengthFromSetting(-5), 0);
    // The label is cut at its last ':', as "A:b:c" shows, and loses the blanks around it. The ';'
    // becomes a ','.
    EXPECT_EQ(axisLabel("  Force; Cmd: "), "Force, Cmd");
    EXPECT_EQ(axisLabel("Position"), "P") << "a label without ':' keeps its first character";
    EXPECT_EQ(axisLabel("A:b:c"), "A:b");
}

}  // namespace
}  // namespace kvx
