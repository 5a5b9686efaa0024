// The multi-plot, the X-Y plot and the single plot over the demo line: traces
// taken from the source's selection, samples read from the controller,
// skipped ticks, closing on a station change or a failed read, the trigger
// holding the display, files saved and loaded through the plots, and the
// messages a user sees.
#include <gtest/gtest.h>

#include <filesystem>

#include "plots/multi_plot.h"
#include "plots/plot_files.h"
#include "plots/single_plot.h"
#include "plots/xy_plot.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "sim/sim_controller.h"
#include "support/demo_project.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"
#include "support/test_plot_source.h"

namespace kvx {
namespace {

// These indexes also stand in the saved files, as the second number of a trace line: "Valve:, 0,
// 3" is group 0, item 3.
constexpr int pressure = 0;  // the demo SEK's items in group 0
constexpr int flow = 1;
constexpr int hours = 2;
constexpr int valve = 3;

// What a plot says of a file whose traces this setup does not have.
constexpr const char* notFromThisSetupMotion =
    "The multiplot file was not generated with the current .ini file or it was created from the voltmeter multiplot "
    "screen.  The 'Run' Button will be disabled.";
// The voltmeter's wording leaves out the sentence about the Run button, and the message comes with
// another title.
constexpr const char* notFromThisSetupVoltmeter =
    "The multiplot file was not generated with the current .ini file or it was created from the motion data "
    "multiplot screen.";
constexpr const char* notFromThisSetupXy = "The XYPlot file was not generated with the current .ini file or it was "
                                          "created from the other plot source.  The 'Run' Button will be disabled.";

// Each test starts connected to the simulated station B with a motion data source. Time is the
// source's "now", which stands still until a test moves it, so the x positions can be worked out
// exactly. Messages must be announced with expect before the call that shows them, and TearDown
// checks that they all came.
class PlotModelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectToDemo(shell, dir.path(), "SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true}));
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }
    const MonitorItem& item(int index) const
    {
        // Needs the connection made in SetUp, since the groups are dereferenced unchecked. The
        // reference is to the session's own item, so changes that a plot writes to the setup can
        // be seen through it.
        return (*shell.controllerSession.motionGroups)[0].items[static_cast<std::size_t>(index)];
    }
    // Ticks until the plot has taken a sample (the first two ticks are skipped).
    PlotTick sampleOnce(MultiPlot& plot)
    {
        // Three tries are just enough for a new plot: two skipped ticks and the one that samples.
        // When none samples, the empty tick returned makes the caller's ASSERT fail.
        for (int i = 0; i < 3; ++i) {
            source.now += 0.1;
            const PlotTick tick = plot.sample(true);
            if (tick.sampled)
                return tick;
        }
        return {};
    }

    // The shell must be declared before the source, which is built from the shell's session;
    // members are constructed in this order and destroyed in the reverse one.
    test::SimShell shell;
    test::TempDir dir;
    test::TestPlotSource source{shell.controllerSession, PlotSourceKind::MotionData};
};

TEST(TraceValueTest, SignExtendedTypesArePlottedSigned)
{
    MonitorItem item;
    item.itemType = 'I';
    item.dataType = 'I';
    // A signed type is read as two's complement: all bits set is -1, and 0xFFFFFF80 below is -128.
    // The unsigned word 0xFFFF further down stays 65535.
    EXPECT_EQ(traceValue(item, 0xFFFFFFFFu, 2, {}), -1.0f);
    item.dataType = 'C';
    EXPECT_EQ(traceValue(item, 0xFFFFFF80u, 2, {}), -128.0f);
    item.itemType = 'H';
    item.dataType = 'W';
    EXPECT_EQ(traceValue(item, 0xFFFFu, 2, {}), 65535.0f);
    item.itemType = 'F';
    item.dataType = 'I';
    item.k = 0.1f;
    item.zero = 10;
    item.add = 1;
    // Scaling takes the zero off first, then multiplies and adds: (-90 - 10) x 0.1 + 1 = -9.
    EXPECT_FLOAT_EQ(traceValue(item, static_cast<std::uint32_t>(-90), 2, {}), -9.0f);
    item.itemType = 'l';
    item.mask = 1;
    item.compare = 1;
    EXPECT_EQ(traceValue(item, 20000, 2, {}), 1.0f);
    EXPECT_EQ(traceValue(item, 19999, 2, {}), 0.0f);
}

TEST_F(PlotModelsTest, MultiPlotTakesTheSelectionAndSamplesTheController)
{
    // Slot 1 is left empty on purpose: the traces close up to 0 and 1, but each keeps the colour
    // of the slot it came from.
    source.chosen[0] = {0, pressure};
    source.chosen[2] = {0, flow};
    MultiPlot plot(shell, source);
    ASSERT_EQ(plot.traceCount(), 2);
    EXPECT_EQ(plot.chart().trace(0).colour, 0x00FF0000u);  // blue
    EXPECT_EQ(plot.chart().trace(1).colour, 0x000000FFu);  // red: the colour of selection slot 2
    EXPECT_EQ(plot.chart().trace(1).address, 0x0202);
    EXPECT_EQ(plot.chart().trace(1).max(), item(flow).rangeMax);
    EXPECT_EQ(plot.caption(), "MultiPlot KVX B:");
    // The plot needs its area before it can sample usefully, because the width and the time scale
    // decide the size of the ring.
    ASSERT_TRUE(plot.setArea(500, 300));
    EXPECT_EQ(plot.chart().ring().capacity(), 5000) << "500 pixels at 5 s/div: 100 samples a second";

    source.now = 1.0;
    EXPECT_FALSE(plot.sample(true).sampled);
    EXPECT_FALSE(plot.sample(true).sampled) << "the first two ticks are skipped";
    const PlotTick first = plot.sample(true);
    ASSERT_TRUE(first.sampled);
    EXPECT_EQ(first.step.segmentCount, 0);
    // At the default 5 s/div the chart moves 50 / 5 = 10 pixels a second, so 1.5 s lies at x 15.
    // Half a second has passed since the first sample, which only started the two lines.
    source.now = 1.5;
    const PlotTick second = plot.sample(true);
    ASSERT_EQ(second.step.segmentCount, 2);
    EXPECT_EQ(second.step.segments[0].to.x, 15) << "10 pixels a second from the left edge at 0 s";
    const SampleRing& ring = plot.chart().ring();
    // The demo value moves, so it is held to a band around 125 and the legend is compared with the
    // number the ring really holds.
    const float pressureNow = ring.value(ring.newest(), 0);
    EXPECT_GT(pressureNow, 90.0f);  // the demo's 125.0 +- 30.0
    EXPECT_LT(pressureNow, 160.0f);
    EXPECT_EQ(plot.legendRow(0).value, formatNumber("%7.1f", pressureNow));
    EXPECT_FALSE(plot.sample(false).sampled) << "nothing is read while the window cannot draw";

    // Pausing selects the first trace. The cursors are placed on the selected trace only, which is
    // why the second legend row stays empty.
    plot.pause();
    EXPECT_EQ(plot.selected(), 0);
    EXPECT_FALSE(plot.sample(true).sampled);
    EXPECT_TRUE(plot.placeCursors());
    EXPECT_FALSE(plot.legendRow(0).x1.empty());
    EXPECT_TRUE(plot.legendRow(1).x1.empty());
    plot.run();
    EXPECT_FALSE(plot.paused());
    EXPECT_EQ(plot.chart().ring().count(0), 0) << "Run restarts the recording";

    // New settings are the defaults of the next plot and PELORIN.INI's "M" and "C" lines.
    PlotScheme scheme = plot.scheme();
    scheme.grid = 0x000000FFu;
    // Settings go three ways at once: to this chart, whose 1 s/div is now 50 pixels a second, to
    // the host settings for the next plot, and to the shared plot colours, where index 2 is the
    // grid.
    plot.applySettings(1.0, false, scheme);
    EXPECT_EQ(shell.hostSettings.multiPlot.secondsPerDivision, 1.0f);
    EXPECT_EQ(shell.hostSettings.multiPlot.gridOn, 0);
    EXPECT_EQ(shell.hostSettings.plotColours[2], 0x000000FFu);
    EXPECT_DOUBLE_EQ(plot.chart().pixelsPerSecond(), 50.0);

    // The selection comes back by trace number and not by original slot: flow was chosen in slot 2
    // and returns in slot 1.
    plot.giveBackSelection();
    ASSERT_TRUE(source.givenBack);
    EXPECT_EQ((*source.givenBack)[0], (PlotItemRef{0, pressure}));
    EXPECT_EQ((*source.givenBack)[1], (PlotItemRef{0, flow})) << "slots in trace order";
    EXPECT_FALSE((*source.givenBack)[2].used());
}

TEST_F(PlotModelsTest, MultiPlotClosesOnAStationChangeAndOnAFailedRead)
{
    source.select({pressure});
    {
        MultiPlot plot(shell, source);
        ASSERT_TRUE(plot.setArea(400, 200));
        // The plot remembers the station it was opened for. One tick with another station in the
        // session is enough to stop it and mark it for closing, with no message.
        shell.controllerSession.identity.stationId = 'C';
        plot.sample(true);
        EXPECT_TRUE(plot.live().closeDue());
        EXPECT_FALSE(plot.running());
        // The station is put back before the next plot is made, which would otherwise belong to
        // 'C'.
        shell.controllerSession.identity.stationId = 'B';
    }
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(400, 200));
    // Gets past the skipped ticks with a good sample, so that the next tick really reads the
    // controller and the failure is that of a running plot.
    ASSERT_TRUE(sampleOnce(plot).sampled);
    shell.bus.find('B')->setBaud(9600);  // the controller no longer answers
    shell.scriptedHost.expect("KVX B: TIMEOUT", "KVX COMMUNICATIONS");
    EXPECT_FALSE(plot.sample(true).sampled);
    // The failing tick shows the message but does not ask to be closed yet; closeDue turns true
    // with the tick after it.
    EXPECT_FALSE(plot.live().closeDue());
    plot.sample(true);
    EXPECT_TRUE(plot.live().closeDue()) << "the plot closes on the next tick";
}

TEST_F(PlotModelsTest, TriggerHoldsTheDisplayAndRestartsTheRecordingWhenItFires)
{
    source.select({pressure, hours});
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    // A reference to the plot's own trigger: the fields are changed in place, and triggerChanged
    // then tells the plot about them.
    Trigger& trigger = plot.trigger();
    trigger.on = true;
    trigger.set = true;
    trigger.edge = TriggerEdge::Rising;
    // The trigger watches a variable of its own, apart from the plotted traces. As it is constant,
    // the test decides by the level alone when the trigger arms and fires.
    trigger.trace = traceFromItem(source.groups(), 0, hours, 2);  // a constant 1234
    trigger.level = 2000;
    plot.triggerChanged();
    // Four ticks are two skipped ones and two samples. 1234 is below the level of 2000, so the
    // rising edge is armed by the first value read.
    for (int i = 0; i < 4; ++i) {
        source.now += 0.1;
        const PlotTick tick = plot.sample(true);
        EXPECT_FALSE(tick.show);
    }
    EXPECT_EQ(plot.chart().ring().count(0), 2) << "samples are recorded while the display waits";
    EXPECT_TRUE(trigger.armedRising);
    trigger.level = 1000;  // the armed variable is now above the level
    // The samples from before the trigger are dropped and the one at 7.0 s becomes the first. At
    // 10 pixels a second it lies at x 70, so a scroll of 70 puts it at the left edge.
    source.now = 7.0;
    const PlotTick fired = plot.sample(true);
    EXPECT_TRUE(fired.redraw);
    EXPECT_TRUE(fired.show);
    EXPECT_TRUE(trigger.fired);
    EXPECT_EQ(plot.chart().ring().count(0), 1) << "the recording starts again with the trigger instant";
    EXPECT_EQ(plot.chart().scrollX(), 70);
    // Once fired, the display stays on: later ticks are shown as in a plot without a trigger.
    source.now = 7.1;
    EXPECT_TRUE(plot.sample(true).show);
}

TEST_F(PlotModelsTest, MultiPlotFilesThroughThePlot)
{
    source.select({pressure, valve});
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    const auto path = dir / "MULTIPLT.MPV";
    // Saving pauses the plot, and the caption then carries the file's name.
    ASSERT_TRUE(plot.save(path));
    EXPECT_TRUE(plot.paused());
    EXPECT_EQ(plot.caption(), "MultiPlot KVX B: [MULTIPLT.MPV]");
    // The header holds the number of traces and the write position. A trace line holds, among
    // others, group and item, the address (512 is 0x0200), the colour (16711680 is 0x00FF0000),
    // the maximum and minimum, and last the oldest sample, -1 while nothing is recorded.
    EXPECT_EQ(dir.read("MULTIPLT.MPV"),
              "MultiPlot, 2, 0 \n"
              "Pressure:, 0, 0, 1, 2, 512, 16711680, 400.000000, 0.000000, -1 \n"
              "Valve:, 0, 3, 1, 2, 518, 65280, 10000.000000, -10000.000000, -1 \n");
    plot.run();
    for (int i = 0; i < 6; ++i) {
        source.now += 0.25;
        plot.sample(true);
    }
    ASSERT_TRUE(plot.save(path));
    // Flattens the recording to time, first value, second value for each sample, so sample k
    // starts at 3 x k. Walking trace 0 covers both traces, as they were recorded together from the
    // start.
    const std::vector<float> saved = [&] {
        std::vector<float> out;
        const SampleRing& ring = plot.chart().ring();
        for (int k = 0, s = ring.oldest(0); k < ring.count(0); ++k, s = ring.next(s))
            out.insert(out.end(), {ring.time(s), ring.value(s, 0), ring.value(s, 1)});
        return out;
    }();
    // Without this an empty recording would pass the comparison below, whose loop would not run
    // once.
    ASSERT_FALSE(saved.empty());

    MultiPlot other(shell, source);
    ASSERT_TRUE(other.setArea(500, 300));
    ASSERT_TRUE(other.load(path));
    EXPECT_TRUE(other.paused());
    EXPECT_TRUE(other.runAvailable());
    ASSERT_EQ(other.traceCount(), 2);
    EXPECT_EQ(other.chart().trace(1).item.itemType, 'I') << "the item is refreshed from the setup";
    const SampleRing& ring = other.chart().ring();
    // The loaded samples may lie in other slots than the saved ones, so both are walked from the
    // oldest and compared by order. The tolerances allow for the rounding of numbers written as
    // text.
    ASSERT_EQ(ring.count(0) * 3, static_cast<int>(saved.size()));
    for (int k = 0, s = ring.oldest(0); k < ring.count(0); ++k, s = ring.next(s)) {
        EXPECT_NEAR(ring.time(s), saved[static_cast<std::size_t>(3 * k)], 1e-5);
        EXPECT_NEAR(ring.value(s, 0), saved[static_cast<std::size_t>(3 * k + 1)], 1e-4);
        EXPECT_NEAR(ring.value(s, 1), saved[static_cast<std::size_t>(3 * k + 2)], 1e-4);
    }

    // A file whose traces this setup does not have (a voltmeter plot's): Run is disabled.
    const auto foreign = dir.write("FOREIGN.MPV", "MultiPlot, 1, 0 \nForce Cmd:, 0, 5, 1, 2, 66112, 255, 10.0, -10.0, 0 \n"
                                                  "0.5,1.25\n");
    // Loading such a file succeeds and its curves can be looked at; only running is refused, and
    // run leaves the plot paused without another message.
    shell.scriptedHost.expect(notFromThisSetupMotion, "Pelorin");
    ASSERT_TRUE(other.load(foreign));
    EXPECT_FALSE(other.runAvailable());
    other.run();
    EXPECT_TRUE(other.paused());
    // The same file read through a voltmeter source still does not match, but the source's kind
    // chooses the wording and the title.
    test::TestPlotSource voltmeter(shell.controllerSession, PlotSourceKind::VoltMeter);
    MultiPlot fromVoltmeter(shell, voltmeter);
    shell.scriptedHost.expect(notFromThisSetupVoltmeter, "Error Opening File");
    ASSERT_TRUE(fromVoltmeter.load(foreign));

    // A refused file keeps what the plot shows.
    const auto bad = dir.write("BAD.MPV", "Multiplot, 1, 0 \n");
    // The header word is compared with its capitals: "Multiplot" is not "MultiPlot". The file is
    // refused before anything is replaced, so the traces of the file loaded before are still
    // there.
    shell.scriptedHost.expect(bad.string() + " is not a valid MultiPlot file.", "invalid multiplot file ");
    EXPECT_FALSE(other.load(bad));
    EXPECT_EQ(other.chart().trace(0).item.label, "Force Cmd:");
    // A range with max <= min in a file becomes the item's own.
    const auto flat = dir.write("FLAT.MPV", "MultiPlot, 1, 0 \nPressure:, 0, 0, 1, 2, 512, 255, 5.0, 5.0, 0 \n");
    // Pressure is an item of this setup, so no message is expected, and its range of 0..400
    // replaces the flat 5.0..5.0.
    ASSERT_TRUE(other.load(flat));
    EXPECT_EQ(other.chart().trace(0).max(), 400.0f);
    EXPECT_EQ(other.chart().trace(0).min(), 0.0f);
}

TEST_F(PlotModelsTest, DeletingATraceMovesTheLaterOnesUpWithTheirRecordings)
{
    source.select({pressure, flow, valve});
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    // Five ticks with two skipped leave three samples in each trace.
    for (int i = 0; i < 5; ++i) {
        source.now += 0.1;
        plot.sample(true);
    }
    const SampleRing& ring = plot.chart().ring();
    // Taken before the deletion from column 2; the same number must be found in column 1
    // afterwards, which shows that the values moved along with the trace.
    const float valveNewest = ring.value(ring.newest(), 2);
    plot.pause();
    plot.select(1);
    plot.deleteSelected();
    ASSERT_EQ(plot.traceCount(), 2);
    EXPECT_EQ(plot.chart().trace(1).item.label, "Valve:");
    EXPECT_EQ(ring.value(ring.newest(), 1), valveNewest);
    // The selection keeps its position and so falls on Valve, which has moved up. Deleting the
    // last trace moves it down to the one before, so two more deletions empty the plot and leave
    // -1.
    EXPECT_EQ(plot.selected(), 1);
    plot.deleteSelected();
    plot.deleteSelected();
    EXPECT_EQ(plot.traceCount(), 0);
    EXPECT_EQ(plot.selected(), -1);
}

TEST_F(PlotModelsTest, XyPlotTailLengths)
{
    source.select({pressure, flow});
    XyPlot plot(shell, source);
    ASSERT_TRUE(plot.axisSet(XyPlot::xAxis));
    ASSERT_TRUE(plot.axisSet(XyPlot::yAxis));
    EXPECT_EQ(plot.axis(XyPlot::yAxis).item.label, "Flow:");
    plot.setArea(300, 200);
    EXPECT_EQ(plot.caption(), "XYPlot KVX B:");
    // Tail 0: every tick draws only its segment and the curve accumulates.
    int segments = 0;
    // Eight ticks are two skipped ones and six points, and six points are joined by five segments.
    for (int i = 0; i < 8; ++i) {
        source.now += 0.1;
        const XyTick tick = plot.sample(true);
        EXPECT_FALSE(tick.redrawCurve);
        segments += tick.segment ? 1 : 0;
    }
    EXPECT_EQ(segments, 5) << "two ticks skipped, the first point starts the line";
    EXPECT_EQ(plot.curve().size(), 6u);
    // Tail 3: the curve is drawn anew each tick through the last 3 points.
    plot.setTailLength(3);
    EXPECT_EQ(plot.capacity(), 3);
    EXPECT_EQ(plot.curve().size(), 3u) << "the newest points that fit stay";
    // With a full tail each new point pushes out the oldest. An incremental segment could not
    // remove the old end of the curve, so every tick asks for a full redraw.
    for (int i = 0; i < 4; ++i) {
        source.now += 0.1;
        EXPECT_TRUE(plot.sample(true).redrawCurve);
        EXPECT_EQ(plot.curve().size(), 3u);
    }
    // Value 0 of a point is its time, so the last point shown must be the one from the latest
    // tick.
    EXPECT_FLOAT_EQ(plot.pointValue(plot.shownLast(), 0), static_cast<float>(source.now));
    EXPECT_EQ(shell.hostSettings.xyPlot.tailLength, 3);

    // Save, then load: the points come back, a point with time 0 is not drawn.
    plot.pause();
    const auto path = dir / "XYPLOT.XYV";
    ASSERT_TRUE(plot.save(path));
    XyPlot loaded(shell, source);
    loaded.setArea(300, 200);
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.shownCount(), 3);
    // After the two axis lines, each line is time, X, Y. The first point has time 0 and is left
    // out of the curve, so only the second remains.
    const auto zero = dir.write("ZERO.XYV", "XYPlot\nPressure:, 0, 0, 1, 2, 512, 255, 400, 0 \n"
                                            "Flow:, 0, 1, 1, 2, 514, 255, 250, 0 \n0,1,1 \n1,2,2 \n");
    ASSERT_TRUE(loaded.load(zero));
    EXPECT_EQ(loaded.curve().size(), 1u);
    EXPECT_TRUE(loaded.placeCursors());
    EXPECT_EQ(loaded.cursorReadouts()[1], formatNumber("%7.1f", 1.0));
}

TEST_F(PlotModelsTest, XyPlotSaveNeedsBothAxes)
{
    source.select({pressure});
    XyPlot plot(shell, source);
    EXPECT_TRUE(plot.axisSet(XyPlot::xAxis));
    // With a single item chosen, the X axis takes it and Y stays unset.
    EXPECT_FALSE(plot.axisSet(XyPlot::yAxis));
    shell.scriptedHost.expect("You must select a Y-Axis parameter.", "No Y-Axis parameter");
    EXPECT_FALSE(plot.save(dir / "XY.XYV"));
    // The axes are checked before the file is opened, so a refused save leaves no empty file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "XY.XYV"));
    // With neither axis set only the X message comes, as the first check that fails ends the save.
    source.chosen = {};
    XyPlot none(shell, source);
    shell.scriptedHost.expect("You must select an X-Axis parameter.", "No X-Axis parameter");
    EXPECT_FALSE(none.save(dir / "XY.XYV"));
}

TEST(SinglePlotRulesTest, ArrangementsSlotsNamesAndScale)
{
    struct Case {
        Arrangement arrangement;
        int slot;
        std::optional<PixelRect> frame;
    };
    // The arranged frames divide a 640 by 480 area: 1x4 gives strips of 120, so slot 3 starts at
    // 360. 2x2 fills downwards first, so slot 1 is below slot 0 and slot 2 begins the right
    // column. A slot the arrangement lacks has no frame. Only without an arrangement is the given
    // size of 450 by 430 used.
    const Case cases[] = {
        {Arrangement::None, 2, PixelRect{60, 60, 450, 430}},
        {Arrangement::OneByTwo, 1, PixelRect{0, 240, 640, 240}},
        {Arrangement::OneByTwo, 2, std::nullopt},
        {Arrangement::OneByFour, 3, PixelRect{0, 360, 640, 120}},
        {Arrangement::TwoByTwo, 1, PixelRect{0, 240, 320, 240}},
        {Arrangement::TwoByTwo, 2, PixelRect{320, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(arrangedFrame(c.arrangement, c.slot, 450, 430), c.frame);
    }
    EXPECT_EQ(timeDivisions(Arrangement::OneByFour), 10);
    EXPECT_EQ(timeDivisions(Arrangement::TwoByTwo), 4);
    EXPECT_FALSE(cursorsOffered(Arrangement::OneByFour));
    std::array<bool, singlePlotSlots> taken{true, true, false, false};
    // The first free slot is taken, here 2, which 1x2 does not have.
    EXPECT_EQ(slotForNewPlot(taken, Arrangement::None), 2);
    EXPECT_EQ(slotForNewPlot(taken, Arrangement::OneByTwo), std::nullopt) << "1x2 refuses a third plot";
    taken.fill(true);
    EXPECT_EQ(slotForNewPlot(taken, Arrangement::None), std::nullopt) << "a fifth plot is refused";
    // Only letters before the ':' count, in capitals: digits, blanks and punctuation are dropped.
    EXPECT_EQ(singlePlotFileName("Pressure 2: psi"), "PRESSURE.SPV");
    EXPECT_EQ(singlePlotFileName("a1-b2.c3:"), "ABC.SPV");
    // The scale is held between 0.1 and 10.
    EXPECT_EQ(singleScale(20.0), 10.0);
    EXPECT_EQ(singleScale(0.01), 0.1);
}

TEST_F(PlotModelsTest, SinglePlotSamplesSavesAndRefusesAnotherItemsFile)
{
    // A single plot is given its item directly, so nothing has to be selected in the source.
    SinglePlot plot(shell, source, 1, {0, valve});
    EXPECT_EQ(plot.caption(), "KVX B: Valve:");
    ASSERT_TRUE(plot.setArea(400, 400));
    // The width is divided into 4 time divisions when there is no arrangement: 400 / 4 = 100
    // pixels for 5 s, or 20 a second. This differs from the multi-plot, whose divisions are 50
    // pixels at any width.
    EXPECT_DOUBLE_EQ(plot.chart().pixelsPerSecond(), 20.0) << "4 divisions of 100 pixels at 5 s/div";
    source.now = 2.0;
    ASSERT_TRUE(plot.sample(true).sampled) << "a single plot skips no tick";
    source.now = 2.5;
    EXPECT_EQ(plot.sample(true).step.segmentCount, 1);
    // A wider window is a new time scale; the running recording stays.
    ASSERT_TRUE(plot.setArea(800, 400));
    // 800 / 4 / 5 = 40 pixels a second. Only the projection changes, so both samples already taken
    // can stay.
    EXPECT_DOUBLE_EQ(plot.chart().pixelsPerSecond(), 40.0);
    EXPECT_EQ(plot.chart().ring().count(0), 2);
    plot.pause();
    ASSERT_TRUE(plot.save(dir / "VALVE.SPV"));
    // The second column is headed by the item's label, and loading compares this name with the
    // plot's own item.
    EXPECT_EQ(dir.read("VALVE.SPV").substr(0, 11), "sec,Valve:\n");
    EXPECT_TRUE(plot.placeCursors());
    const auto lines = plot.readouts();
    EXPECT_EQ(lines[2], "      pt 1  ");
    EXPECT_EQ(lines[3].size(), 17u);

    SinglePlot other(shell, source, 2, {0, pressure});
    // The names are compared before the plot is touched, so it goes on running after the refusal.
    shell.scriptedHost.expect("Data name does not match", "Open file");
    EXPECT_FALSE(other.load(dir / "VALVE.SPV"));
    EXPECT_FALSE(other.paused());
    SinglePlot same(shell, source, 3, {0, valve});
    ASSERT_TRUE(same.setArea(400, 400));
    ASSERT_TRUE(same.load(dir / "VALVE.SPV"));
    EXPECT_TRUE(same.paused());
    EXPECT_EQ(same.chart().ring().count(0), 2);
    shell.controllerSession.identity.online = false;
    // Offline the caption drops the item's name, even though a file was loaded while online.
    // Loading it again offline brings the name back.
    EXPECT_EQ(same.caption(), "KVX B: Offline ");
    ASSERT_TRUE(same.load(dir / "VALVE.SPV"));
    EXPECT_EQ(same.caption(), "KVX B: Offline Valve:");
}

TEST_F(PlotModelsTest, ATraceAddedWhilePausedReloadsWithoutSamples)
{
    source.select({pressure});
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    for (int i = 0; i < 5; ++i) {
        source.now += 0.1;
        plot.sample(true);
    }
    // The pause comes before the new trace, so flow never takes part in a sample and has no oldest
    // one, while pressure has the three from the five ticks.
    plot.pause();
    plot.addTrace(traceFromItem(source.groups(), 0, flow, 2));
    const auto path = dir / "ADDED.MPV";
    ASSERT_TRUE(plot.save(path));
    MultiPlot loaded(shell, source);
    ASSERT_TRUE(loaded.setArea(500, 300));
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.traceCount(), 2);
    EXPECT_EQ(loaded.chart().ring().count(0), 3);
    // The file's sample lines have a column for each trace, this one too. What keeps those filler
    // zeros from becoming a curve is the trace's oldest sample of -1, which has to survive saving
    // and loading.
    EXPECT_EQ(loaded.chart().ring().count(1), 0) << "the added trace has no samples";
    EXPECT_TRUE(loaded.chart().curve(1).empty()) << "no flat line at 0.0";
    EXPECT_TRUE(loaded.legendRow(1).value.empty());
}

TEST_F(PlotModelsTest, AFileOpenedOfflineIsReadWithTheSetupsScalingOnceOnline)
{
    source.select({pressure, valve});
    {
        // This plot only writes the file while online, and is gone before the session goes
        // offline.
        MultiPlot plot(shell, source);
        ASSERT_TRUE(plot.setArea(500, 300));
        ASSERT_TRUE(plot.save(dir / "MULTIPLT.MPV"));
    }
    const auto foreign = dir.write("FOREIGN.MPV", "MultiPlot, 1, 0 \nForce Cmd:, 0, 5, 1, 2, 66112, 255, 10.0, -10.0, 0 \n"
                                                  "0.5,1.25\n");
    shell.controllerSession.identity.online = false;
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    // No message is expected here, because without a connection the traces cannot be compared with
    // the setup. The check is put off and not skipped.
    ASSERT_TRUE(plot.load(dir / "MULTIPLT.MPV"));
    EXPECT_TRUE(plot.runAvailable()) << "offline the traces are checked at the first Run";
    shell.controllerSession.identity.online = true;  // connected through a screen's Connect
    // The first Run online makes up for the check and takes the items' types and scaling from the
    // setup. Without that the samples would be read with the little the file keeps of an item.
    plot.run();
    ASSERT_FALSE(plot.paused());
    EXPECT_EQ(plot.chart().trace(1).item.itemType, 'I');
    ASSERT_TRUE(sampleOnce(plot).sampled);
    const SampleRing& ring = plot.chart().ring();
    EXPECT_GT(ring.value(ring.newest(), 0), 90.0f) << "scaled as the page shows it (125.0 +- 30.0)";
    EXPECT_LT(ring.value(ring.newest(), 0), 160.0f);

    // A file whose traces this setup lacks, opened offline: Run says so once online and stays unavailable.
    shell.controllerSession.identity.online = false;
    plot.pause();
    ASSERT_TRUE(plot.load(foreign));
    shell.controllerSession.identity.online = true;
    // Expected only now: the load just above passed without a message, and run is what finds the
    // traces missing, says so and leaves the plot paused.
    shell.scriptedHost.expect(notFromThisSetupMotion, "Pelorin");
    plot.run();
    EXPECT_TRUE(plot.paused());
    EXPECT_FALSE(plot.runAvailable());
}

TEST_F(PlotModelsTest, TheXyPlotRunsAgainOnceBothAxesAreItemsOfTheSetup)
{
    source.select({pressure, flow});
    XyPlot plot(shell, source);
    const auto foreign = dir.write("FOREIGN.XYV", "XYPlot\nForce Cmd:, 0, 5, 1, 2, 66112, 255, 10, -10 \n"
                                                  "Force Fbk:, 0, 6, 1, 2, 66114, 255, 10, -10 \n1,2,3 \n");
    shell.scriptedHost.expect(notFromThisSetupXy, "Pelorin");
    ASSERT_TRUE(plot.load(foreign));
    EXPECT_FALSE(plot.runAvailable());
    // Replacing one axis is not enough. Run becomes available again only when neither axis is left
    // over from the foreign file, without loading anything anew.
    plot.setAxis(XyPlot::xAxis, traceFromItem(source.groups(), 0, pressure, 2));
    EXPECT_FALSE(plot.runAvailable()) << "the Y axis is still the file's";
    plot.setAxis(XyPlot::yAxis, traceFromItem(source.groups(), 0, flow, 2));
    EXPECT_TRUE(plot.runAvailable());
    plot.run();
    EXPECT_FALSE(plot.paused());
}

TEST_F(PlotModelsTest, FreeAddressTracesOfAFileAreSaidAsTheSourcesMessage)
{
    // Group and item of -2 mark a trace read from a free address, here 516, which is 0x0204. It
    // stands for no item of the setup and is therefore treated like a foreign one.
    const std::string file = "MultiPlot, 1, 0 \nSpare, -2, -2, 1, 2, 516, 255, 100.0, -100.0, 0 \n0.5,1.25\n";
    const auto path = dir.write("FREE.MPV", file);
    source.select({pressure});
    MultiPlot plot(shell, source);
    shell.scriptedHost.expect(notFromThisSetupMotion, "Pelorin");
    ASSERT_TRUE(plot.load(path));
    EXPECT_FALSE(plot.runAvailable());
    // The last message shown is looked at for its icon: none from a motion data plot, a warning
    // from a voltmeter one.
    EXPECT_EQ(shell.scriptedHost.shown.back().icon, Icon::None);
    test::TestPlotSource voltmeter(shell.controllerSession, PlotSourceKind::VoltMeter);
    MultiPlot fromVoltmeter(shell, voltmeter);
    shell.scriptedHost.expect(notFromThisSetupVoltmeter, "Error Opening File");
    ASSERT_TRUE(fromVoltmeter.load(path));
    EXPECT_EQ(shell.scriptedHost.shown.back().icon, Icon::Warning);
}

TEST_F(PlotModelsTest, AMultiPlotWithoutTracesSavesAndLoads)
{
    source.chosen = {};
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    ASSERT_EQ(plot.traceCount(), 0);
    const auto path = dir / "EMPTY.MPV";
    ASSERT_TRUE(plot.save(path));
    // Even with no traces the header line is written, so the file is recognised when it is loaded
    // again.
    EXPECT_EQ(dir.read("EMPTY.MPV"), "MultiPlot, 0, 0 \n");
    EXPECT_TRUE(plot.paused());
    // The second plot starts with two traces, so that their absence after loading shows that the
    // file replaced them.
    source.select({pressure, flow});
    MultiPlot other(shell, source);
    ASSERT_TRUE(other.setArea(500, 300));
    ASSERT_TRUE(other.load(path));
    EXPECT_EQ(other.traceCount(), 0);
    EXPECT_EQ(other.selected(), -1);
    EXPECT_TRUE(other.paused());
    EXPECT_EQ(other.caption(), "MultiPlot KVX B: [EMPTY.MPV]");

    // Time lines without values in such a file are not written again, and
    // the header's position says so (found by fuzzing: it gave 1, and the file
    // saved from that one 0).
    const auto timesOnly = dir.write("TIMES.MPV", "MultiPlot, 0, 0 \n0.5\n1.0\n");
    ASSERT_TRUE(other.load(timesOnly));
    ASSERT_TRUE(other.save(dir / "AGAIN.MPV"));
    EXPECT_EQ(dir.read("AGAIN.MPV"), "MultiPlot, 0, 0 \n");
}

// The first trace of a file may hold no samples (added while paused, its
// oldest -1): the samples of the others are saved all the same (found by
// fuzzing: they were written from the first trace's, none).
TEST_F(PlotModelsTest, AFirstTraceWithoutSamplesKeepsNoneOfTheOthersFromTheFile)
{
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    // The trace lines end in the oldest sample: -1 for Late, 0 for Early. The sample lines still
    // carry a 0 in Late's column, so 1.5 and 2.5 belong to Early.
    const auto path = dir.write("LATE.MPV", "MultiPlot, 2, 2 \n"
                                            "Late:, 0, 0, 1, 2, 512, 255, 1, 0, -1 \n"
                                            "Early:, 0, 1, 1, 2, 514, 255, 1, 0, 0 \n"
                                            "0.5,0,1.5\n1.0,0,2.5\n");
    // Group, item and address are those of Pressure and Flow, but the labels are not, and that is
    // enough to count the traces as foreign.
    shell.scriptedHost.expect("The multiplot file was not generated with the current .ini file or it was created from "
                              "the voltmeter multiplot screen.  The 'Run' Button will be disabled.",
                              "Pelorin");
    ASSERT_TRUE(plot.load(path));
    ASSERT_TRUE(plot.save(dir / "SAVED.MPV"));
    // Read with the file reader and not through a plot, so that the contents are checked apart
    // from what a plot makes of them.
    const PlotFileRead saved = readMultiPlotFile(dir / "SAVED.MPV", "SAVED.MPV");
    ASSERT_TRUE(saved) << saved.message;
    ASSERT_EQ(saved.recording->sampleCount(), 2);
    // Sample 1 of trace 1: the second line's value for Early.
    EXPECT_EQ(saved.recording->value(1, 1), 2.5f);

    // When no trace holds samples, none is written and the position says so.
    const auto none = dir.write("NONE.MPV", "MultiPlot, 1, 2 \nLate:, 0, 0, 1, 2, 512, 255, 1, 0, -1 \n0.5,0\n1.0,0\n");
    shell.scriptedHost.expect("The multiplot file was not generated with the current .ini file or it was created from "
                              "the voltmeter multiplot screen.  The 'Run' Button will be disabled.",
                              "Pelorin");
    ASSERT_TRUE(plot.load(none));
    ASSERT_TRUE(plot.save(dir / "SAVED.MPV"));
    // The first 17 characters are the whole header line with its line break. The position has gone
    // from the 2 that was read to 0.
    EXPECT_EQ(dir.read("SAVED.MPV").substr(0, 17), "MultiPlot, 1, 0 \n");
}

// A loaded range stays only when a saved file keeps it: one below the
// files' six decimals came back from the saved file as the item's own range,
// so that the file saved again differed (found by fuzzing).
TEST_F(PlotModelsTest, ALoadedRangeStaysOnlyWhenTheFileCanKeepIt)
{
    struct Case {
        float max;
        float min;
        bool stays;
    };
    // The limits are compared as the file would hold them. 0.000002 is still above 0.000000 with
    // six decimals and stays; equal limits do not, and very large ones are no obstacle.
    const Case cases[] = {
        {0.5f, 0.25f, true},
        {0.000002f, 0.0f, true},
        {0.0000002f, 0.0f, false},  // "%f" writes both as 0.000000
        {1.0f, 1.0f, false},
        {3e38f, -3e38f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        PlotTrace trace;
        trace.group = 0;
        trace.itemIndex = pressure;
        trace.item.rangeMax = c.max;
        trace.item.rangeMin = c.min;
        // The group and item index set above lead to the setup's item, whose own range takes the
        // place of one that cannot stay.
        settleLoadedRange(trace, *shell.controllerSession.motionGroups, PlotSourceKind::MotionData);
        EXPECT_EQ(trace.max(), c.stays ? c.max : item(pressure).rangeMax);
        EXPECT_EQ(trace.min(), c.stays ? c.min : item(pressure).rangeMin);
    }
}

TEST_F(PlotModelsTest, ANewSinglePlotStartsAtTheLeftEdgeInEveryArrangement)
{
    struct Case {
        Arrangement arrangement;
        int plotWidth;  // the plot area the arrangement gives
    };
    const Case cases[] = {{Arrangement::None, 400}, {Arrangement::OneByTwo, 450}, {Arrangement::OneByFour, 450},
                          {Arrangement::TwoByTwo, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(arrangementNames[static_cast<std::size_t>(c.arrangement)]);
        // Set before the plot is made, so that the plot takes up the arrangement with the other
        // host settings.
        shell.hostSettings.singlePlot.arrangement = static_cast<int>(c.arrangement);
        // The clock does not start at 0, so a recording that took 0 as its beginning would put the
        // first point far from the left edge.
        source.now = 30.0;  // the page has been open half a minute
        SinglePlot plot(shell, source, 0, {0, valve});
        ASSERT_TRUE(plot.setArea(c.plotWidth, 200));
        ASSERT_TRUE(plot.sample(true).sampled);
        source.now = 30.5;
        const PlotTick tick = plot.sample(true);
        ASSERT_EQ(tick.step.segmentCount, 1);
        // One pixel is allowed for rounding, since the widths give different numbers of pixels a
        // second. The first sample draws nothing, so its point is seen as the start of the second
        // sample's segment.
        EXPECT_LE(std::abs(tick.step.segments[0].from.x), 1) << "the first point at the left edge";
        EXPECT_GT(tick.step.segments[0].to.x, tick.step.segments[0].from.x);
    }
}

TEST_F(PlotModelsTest, TheSinglePlotSetupTakesTheRangeTypedWithAnotherItem)
{
    SinglePlot plot(shell, source, 0, {0, valve});
    ASSERT_TRUE(plot.setArea(400, 400));
    // The item and its range change in one call. The typed 200 and 10 must win over the range that
    // flow has in the setup.
    plot.applySetup({0, flow}, 200, 10, 5.0, true, Arrangement::None, plot.scheme());
    EXPECT_EQ(plot.trace().item.label, "Flow:");
    EXPECT_EQ(plot.trace().max(), 200.0f);
    EXPECT_EQ(plot.trace().min(), 10.0f);
    // The range is also written to the session's own item, not just to the plot's copy in its
    // trace.
    EXPECT_EQ(item(flow).rangeMax, 200.0f) << "the next plot of the item starts with it";
    EXPECT_EQ(item(flow).rangeMin, 10.0f);
}

}  // namespace
}  // namespace kvx
