// Tuning on the plots' models: the time axis of a paused strip chart and
// both axes of the X-Y plot zoomed about the pointer, panned and reset (and
// reset by Run); the samples of the visible range; and the step figures and
// spectrum of the selected trace over its cursors, with a command trace.
#include <gtest/gtest.h>

#include <cmath>

#include "plots/multi_plot.h"
#include "plots/plot_files.h"
#include "plots/single_plot.h"
#include "plots/xy_plot.h"
#include "support/demo_project.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"
#include "support/test_plot_source.h"

namespace kvx {
namespace {

class PlotTuningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectToDemo(shell, dir.path(), "SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true}));
        source.select({0, 1});
    }
    void TearDown() override { shell.scriptedHost.verifyAllShown(); }

    // 20 s at 10 samples a second: trace 0 a first-order step to 100 at 5 s
    // (time constant 1 s), trace 1 its command; then paused.
    void record(MultiPlot& plot)
    {
        ASSERT_TRUE(plot.setArea(500, 300));
        plot.chart().reset(0.0);
        for (int s = 0; s <= 200; ++s) {
            const double t = s * 0.1;
            const float command = t < 5 ? 0.0f : 100.0f;
            const float position = t < 5 ? 0.0f : static_cast<float>(98.0 * (1 - std::exp(-(t - 5))));
            plot.chart().record(static_cast<float>(t), {position, command});
        }
        plot.pause();
    }

    test::SimShell shell;
    test::TempDir dir;
    test::TestPlotSource source{shell.controllerSession, PlotSourceKind::MotionData};
};

TEST_F(PlotTuningTest, StripChartZoomsAboutThePointerPansAndComesBack)
{
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    EXPECT_FALSE(plot.zoomAt({100, 50}, 2.0)) << "only a paused plot zooms";
    record(plot);
    const StripChart& chart = plot.chart();
    const StripChart::View own = chart.view();
    const int capacity = chart.ring().capacity();
    const double underPointer = (100 + static_cast<double>(own.scrollX)) / own.pixelsPerSecond;

    ASSERT_TRUE(plot.zoomAt({100, 50}, 2.0));
    EXPECT_TRUE(plot.zoomed());
    EXPECT_DOUBLE_EQ(chart.pixelsPerSecond(), 2 * own.pixelsPerSecond);
    EXPECT_NEAR((100 + static_cast<double>(chart.scrollX())) / chart.pixelsPerSecond(), underPointer, 0.1)
        << "the time under the pointer stays";
    EXPECT_DOUBLE_EQ(plot.shownSecondsPerDivision(), 2.5);
    EXPECT_EQ(plot.printout().timeText, timeScaleText(2.5)) << "the printout shows the zoomed view";
    ASSERT_TRUE(plot.setArea(500, 300)) << "a repaint";
    EXPECT_DOUBLE_EQ(plot.shownSecondsPerDivision(), 2.5) << "keeps the zoom";
    EXPECT_EQ(chart.ring().capacity(), capacity) << "the ring is sized for the plot's own scale";
    EXPECT_TRUE(plot.zoomAt({0, 0}, 1.0 / 64));
    EXPECT_EQ(chart.ring().capacity(), capacity);

    const double left = chart.leftEdgeTime();
    ASSERT_TRUE(plot.panBy(40, 7));
    EXPECT_NEAR(chart.leftEdgeTime(), left - 40 / chart.pixelsPerSecond(), 1e-9) << "the curves follow the pointer";

    ASSERT_TRUE(plot.resetView());
    EXPECT_FALSE(plot.zoomed());
    EXPECT_EQ(chart.view().pixelsPerSecond, own.pixelsPerSecond);
    EXPECT_EQ(chart.view().scrollX, own.scrollX);
    EXPECT_FALSE(plot.resetView());

    ASSERT_TRUE(plot.zoomAt({250, 0}, 4.0));
    plot.run();  // online: a new recording in the plot's own view
    EXPECT_FALSE(plot.zoomed());
    EXPECT_DOUBLE_EQ(chart.pixelsPerSecond(), own.pixelsPerSecond);
}

TEST_F(PlotTuningTest, VisibleRecordingHoldsTheRowsOfTheView)
{
    MultiPlot plot(shell, source);
    record(plot);
    // 5 s/div over 500 pixels shows 50 s: the whole recording.
    EXPECT_EQ(plot.visibleRecording().sampleCount(), 201);
    // Four times closer about the left edge: 12.5 s from 0 s.
    ASSERT_TRUE(plot.zoomAt({0, 0}, 4.0));
    ASSERT_EQ(plot.chart().leftEdgeTime(), 0.0);
    const PlotRecording visible = plot.visibleRecording();
    ASSERT_EQ(visible.traces.size(), 2u);
    EXPECT_EQ(visible.traces[1].label, plot.chart().trace(1).item.label.str());
    EXPECT_EQ(visible.sampleCount(), 126);
    EXPECT_FLOAT_EQ(visible.time(125), 12.5f);
    EXPECT_EQ(recordingCsv(visible).substr(0, recordingCsv(visible).find('\n')),
              "time," + plot.chart().trace(0).item.label.str() + "," + plot.chart().trace(1).item.label.str());
}

// Cursors taken with the mouse in a zoomed view land on the sample under the
// pointer of that view, and the readouts count from its left edge.
TEST_F(PlotTuningTest, CursorsFollowThePointerInTheZoomedView)
{
    MultiPlot plot(shell, source);
    record(plot);
    ASSERT_TRUE(plot.zoomAt({0, 0}, 4.0));  // 12.5 s from 0 s over 500 pixels: 40 pixels a second
    ASSERT_EQ(plot.chart().leftEdgeTime(), 0.0);
    ASSERT_TRUE(plot.placeCursors());
    StripChart& chart = plot.chart();
    chart.moveCursorTo(0, 0, 200);
    chart.moveCursorTo(0, 1, 480);
    EXPECT_FLOAT_EQ(chart.ring().time(chart.cursorSample(0, 0)), 5.0f);
    EXPECT_FLOAT_EQ(chart.ring().time(chart.cursorSample(0, 1)), 12.0f);
    EXPECT_EQ(chart.samplePoint(0, chart.cursorSample(0, 0)).x, 200) << "the mark stands under the pointer";
    const auto reading = chart.cursorReading(0);
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->firstShown && reading->secondShown);
    EXPECT_NEAR(reading->x1, 5.0, 1e-6);
    EXPECT_NEAR(reading->x2, 12.0, 1e-6);
    EXPECT_EQ(chart.moveNearerCursorTo(0, 460), 1) << "the pointer picks the cursor nearer to it";
}

TEST_F(PlotTuningTest, StepFiguresOfTheSelectedTraceOverItsCursors)
{
    MultiPlot plot(shell, source);
    record(plot);
    EXPECT_EQ(plot.measuredTrace(), 0) << "pausing selected trace 0";

    // Without cursors: the whole recording, a step after 5 s of waiting.
    StepMeasurement whole = plot.stepResponse(std::nullopt, defaultSettlingBand);
    ASSERT_TRUE(whole) << whole.refusal;
    EXPECT_NEAR(whole.figures->riseTime, std::log(9.0), 0.1);
    EXPECT_NEAR(*whole.figures->settlingTime, 5 + std::log(50.0), 0.1);
    EXPECT_FALSE(whole.figures->steadyStateError);

    // Cursors from 4 s to 15 s, and trace 1 as the command.
    ASSERT_TRUE(plot.placeCursors());
    plot.chooseCursor(0);
    while (plot.chart().ring().time(plot.chart().cursorSample(0, 0)) > 4.01f)
        plot.stepCursor(-1);
    plot.chooseCursor(1);
    while (plot.chart().ring().time(plot.chart().cursorSample(0, 1)) < 14.99f)
        plot.stepCursor(1);
    const StepMeasurement span = plot.stepResponse(1, 0.05);
    ASSERT_TRUE(span) << span.refusal;
    EXPECT_NEAR(*span.figures->settlingTime, 1 + std::log(20.0), 0.1) << "from the span's start, 5 % band";
    ASSERT_TRUE(span.figures->steadyStateError);
    EXPECT_NEAR(*span.figures->steadyStateError, 2.0, 0.01);

    plot.select(1);
    const StepMeasurement command = plot.stepResponse(1, defaultSettlingBand);
    ASSERT_TRUE(command);
    EXPECT_FALSE(command.figures->steadyStateError) << "a trace is no command of itself";
    EXPECT_NEAR(command.figures->riseTime, 0.08, 1e-6) << "one sample period, 10 % to 90 % of it";
}

TEST_F(PlotTuningTest, SpectrumOfAnOscillatingTrace)
{
    MultiPlot plot(shell, source);
    ASSERT_TRUE(plot.setArea(500, 300));
    plot.chart().reset(0.0);
    for (int s = 0; s < 400; ++s) {
        const double t = s * 0.05;
        plot.chart().record(static_cast<float>(t), {static_cast<float>(50 + 8 * std::sin(2 * M_PI * 0.7 * t)), 0.0f});
    }
    plot.pause();
    const auto spectrum = plot.spectrum();
    ASSERT_TRUE(spectrum);
    EXPECT_NEAR(spectrum->peakFrequency, 0.7, 0.01);
    EXPECT_NEAR(spectrum->peakAmplitude, 8.0, 0.3);
    source.chosen = {};
    MultiPlot empty(shell, source);
    EXPECT_FALSE(empty.spectrum()) << "no trace to read it off";
}

TEST_F(PlotTuningTest, XyPlotZoomsAndPansBothAxes)
{
    XyPlot plot(shell, source);
    plot.setArea(400, 200);
    const auto [x0, x1] = plot.shownRange(XyPlot::xAxis);
    const auto [y0, y1] = plot.shownRange(XyPlot::yAxis);
    for (int i = 0; i < 8; ++i) {
        source.now += 0.1;
        plot.sample(true);
    }
    plot.pause();
    const auto before = plot.curve();
    ASSERT_FALSE(before.empty());
    EXPECT_FALSE(plot.zoomed());

    // Twice as close about the plot's middle: each axis shows half its range about its middle.
    ASSERT_TRUE(plot.zoomAt({200, 100}, 2.0));
    EXPECT_DOUBLE_EQ(plot.shownRange(XyPlot::xAxis).first, x0 + (x1 - x0) / 4);
    EXPECT_DOUBLE_EQ(plot.shownRange(XyPlot::xAxis).second, x1 - (x1 - x0) / 4);
    EXPECT_DOUBLE_EQ(plot.shownRange(XyPlot::yAxis).first, y0 + (y1 - y0) / 4);
    const auto zoomed = plot.curve();
    ASSERT_EQ(zoomed.size(), before.size());
    EXPECT_NEAR(zoomed[0].x - 200, 2 * (before[0].x - 200), 2);
    EXPECT_NEAR(zoomed[0].y - 100, 2 * (before[0].y - 100), 2);
    EXPECT_EQ(plot.printout().rightUnder, formatNumber("%6.0f", x1 - (x1 - x0) / 4));

    // Dragged 100 pixels right and 50 down: the view shows lower values on both axes.
    ASSERT_TRUE(plot.panBy(100, 50));
    EXPECT_DOUBLE_EQ(plot.shownRange(XyPlot::xAxis).first, x0 + (x1 - x0) / 4 - (x1 - x0) / 2 / 4);
    EXPECT_DOUBLE_EQ(plot.shownRange(XyPlot::yAxis).first, y0 + (y1 - y0) / 4 + (y1 - y0) / 2 / 4);
    EXPECT_EQ(plot.visibleRecording().traces.size(), 2u);
    EXPECT_LE(plot.visibleRecording().sampleCount(), static_cast<int>(before.size()));

    plot.run();
    EXPECT_FALSE(plot.zoomed());
    EXPECT_EQ(plot.shownRange(XyPlot::xAxis), (std::pair<double, double>{x0, x1}));
}

}  // namespace
}  // namespace kvx
