// Tuning in the plot windows, offscreen: Step Response's figures panel beside
// the plot (command, band, Copy, following the cursors, gone on Run), the
// wheel's zoom, the middle button's pan and Reset View in every plot window,
// Export to PNG, SVG and CSV, and the spectrum window's strongest frequency.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <sstream>

#include "plots/multi_plot_window.h"
#include "plots/plot_files.h"
#include "plots/single_plot_window.h"
#include "plots/frequency_window.h"
#include "plots/step_figures_panel.h"
#include "plots/xy_plot_window.h"
#include "support/demo_project.h"
#include "support/gui_support.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"
#include "support/test_plot_source.h"
#include "ui/dialogs.h"

namespace kvx::test {
namespace {

// Fixture for plot windows over the demo line. SetUp connects the shell and picks two items as
// traces; the tests then feed the chart model directly or through sampleTick, send made-up wheel
// and mouse events to the canvas, and read back the model, the shown picture or the exported
// files. recordStep writes past the window's own commands, so what the window draws or enables
// from its model has to be refreshed by hand, as the rebuild and updateCommands calls do.
class PlotTuningWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in SetUp keeps the test body from running, so no test works on an
        // unconnected shell. The shift binds tighter than the bar: 2 << 8 | 'B' is 0x200 | 0x42 =
        // 0x242, the same 2 and 'B' that the identity in braces repeats.
        ASSERT_TRUE(connectToDemo(shell, dir.path(), "SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true}));
        source.select({0, 1});
        // Save dialogs answer with the queued names, in the test's folder.
        choosers.saveFile = [this](QWidget*, const std::string&, const std::string&, const std::string&) {
            // next stays nullopt when the queue is empty, so a save dialog without a queued name
            // answers with no file. Names leave from the front, which makes the order in saveAs
            // the order of the exports.
            std::optional<std::string> next;
            if (!saveAs.empty()) {
                next = (dir / saveAs.front()).string();
                saveAs.pop_front();
            }
            return next;
        };
    }
    void TearDown() override
    {
        // at() gives null for a slot without a window, hence the test inside the loop. The windows
        // go while the shell and the source still exist, and before the message check, so that it
        // covers what they show on closing too.
        for (int slot = 0; slot < static_cast<int>(Slot::Count); ++slot)
            if (Screen* open = shell.windows.at(static_cast<Slot>(slot)))
                open->close();
        settle();
        shell.scriptedHost.verifyAllShown();
    }
    TMultiPlot* openMultiPlot()
    {
        auto* plot = new TMultiPlot(shell, source, nullptr, choosers);
        plot->show();
        settle();
        return plot;
    }
    // A first-order step to 98 at 5 s and its command stepping to 100, 20 s at 10 samples a second; paused.
    void recordStep(StripPlot& model, PlotCanvas& client)
    {
        model.chart().reset(0.0);
        // Time comes from the index instead of a running sum, so rounding does not add up: 0 to
        // 200 gives 201 samples from 0.0 to 20.0 s, and sample 50 at 5.0 s is the first one past
        // the t < 5 branch.
        for (int s = 0; s <= 200; ++s) {
            const double t = s * 0.1;
            // The response has a time constant of one second: 0 at 5.0 s, 98 * (1 - 1/e) = 61.9 at
            // 6.0 s, and at 20 s within 0.0001 of 98. The command jumps straight to 100, which
            // leaves the final gap of 2 that the steady-state error is checked against.
            model.chart().record(static_cast<float>(t), {t < 5 ? 0.0f : static_cast<float>(98 * (1 - std::exp(5 - t))),
                                                         t < 5 ? 0.0f : 100.0f});
        }
        // The samples went into the chart without a tick of the window, so the canvas has not
        // drawn them; rebuild has to follow to bring the picture in line with the model.
        model.pause();
        client.rebuild();
    }
    static void wheel(QWidget& client, QPoint at, int steps)
    {
        // A wheel event counts in eighths of a degree, 120 for one notch, so steps = 2 sends 240;
        // a positive number zooms in here. sendEvent delivers before it returns and leaves the
        // event to the caller, so it can live on the stack and the result can be checked at once.
        QWheelEvent event(at, client.mapToGlobal(at), {}, {0, steps * QWheelEvent::DefaultDeltasPerStep},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&client, &event);
    }
    static void mouse(QWidget& client, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt's rule for the two button arguments: button is the one that changed, held the state
        // after the change. A press has its button in both, a move has NoButton and the held one,
        // and a release names its button while held no longer has it.
        QMouseEvent event(type, at, client.mapToGlobal(at), button, held, modifiers);
        QCoreApplication::sendEvent(&client, &event);
    }
    // Where the plot area starts in its client.
    static QPoint plotOrigin(const PlotCanvas& client)
    {
        // The pointer casts give null for another kind of canvas and fall through. The last one is
        // a reference cast, so a canvas that is none of the three throws std::bad_cast instead of
        // giving a wrong origin.
        if (const auto* multi = dynamic_cast<const TPlot*>(&client))
            return {multi->layout().plot.left, multi->layout().plot.top};
        if (const auto* single = dynamic_cast<const THistogramView*>(&client))
            return {single->layout().plot.left, single->layout().plot.top};
        const auto& xy = dynamic_cast<const TXYPlot&>(client);
        return {xy.layout().plot.left, xy.layout().plot.top};
    }
    static std::string figure(const StepFiguresPanel& panel, const std::string& name)
    {
        // Rows are found by their full name, which can hold a setting, as the band in "Settling
        // time (5 %)". A missing row gives "(none)"; std::stod throws on that, so a numeric check
        // of an absent figure fails the test.
        for (const auto& [n, value] : panel.rows())
            if (n == name)
                return value;
        return "(none)";
    }

    SimShell shell;
    TempDir dir;
    // Built from the session inside shell, so it has to stay declared after it; members are
    // destroyed in reverse order, which takes the source down before the session.
    TestPlotSource source{shell.controllerSession, PlotSourceKind::MotionData};
    PlotChoosers choosers;
    std::deque<std::string> saveAs;
};

TEST_F(PlotTuningWindowsTest, StepResponseShowsItsFiguresBesideThePlotAndCopiesThem)
{
    TMultiPlot* plot = openMultiPlot();
    recordStep(plot->model(), plot->client());
    const int frameWidth = plot->width();
    const int clientWidth = plot->client().width();
    // recordStep paused the model itself, not through a window command, so the menu's state is
    // brought up to date before it is read.
    plot->updateCommands();
    EXPECT_TRUE(plot->menuAction(PlotTuning::cmdStepResponse)->isEnabled());

    plot->dispatch(PlotTuning::cmdStepResponse);
    settle();
    StepFiguresPanel* panel = plot->tuning().figures();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GT(plot->width(), frameWidth) << "the frame widens by the panel";
    EXPECT_EQ(plot->client().width(), clientWidth) << "the plot keeps its size";
    EXPECT_GE(panel->geometry().left(), plot->client().geometry().right()) << "beside the plot and its legend";
    const std::string unit = std::string(labelUnit(plot->model().chart().trace(0).item.label.view()));
    EXPECT_EQ(plot->model().chart().trace(0).item.format, "%7.1f");
    EXPECT_EQ(figure(*panel, "Final value"), "98.0" + (unit.empty() ? "" : " " + unit))
        << "with the decimals of the trace's own format";
    // 10 % of the step is reached 0.105 s after it and 90 % after 2.303 s, which leaves 2.197 s.
    // The tolerance is one sample interval.
    EXPECT_NEAR(std::stod(figure(*panel, "Rise time (10-90 %)")), std::log(9.0), 0.1) << "ln 9 time constants";
    EXPECT_EQ(figure(*panel, "Steady-state error"), "(none)");

    // The second trace as the command, a 5 % band.
    panel->commandBox()->setCurrentIndex(1);
    panel->bandBox()->setValue(5.0);
    EXPECT_EQ(figure(*panel, "Steady-state error").substr(0, 1), "2");
    EXPECT_NE(figure(*panel, "Settling time (5 %)"), "(none)");
    panel->copyButton()->click();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied, panel->text());
    EXPECT_EQ(copied.substr(0, copied.find('\n')), trimmedLabel(plot->model().chart().trace(0).item.label.view()));
    // The leading line break ties the match to the start of a line. The name has 18 characters and
    // six blanks follow, so this also pins the column at which the values line up.
    EXPECT_NE(copied.find("\nSteady-state error      2"), std::string::npos) << copied;

    // The figures follow the cursors: their span starts on the way up.
    EXPECT_DOUBLE_EQ(std::stod(figure(*panel, "Initial value")), 0.0);
    plot->dispatch(TMultiPlot::cmdPlaceCursors);
    const auto& chart = plot->model().chart();
    // Sample 50 is at 5.0 s and still 0, so a cursor after it gives another initial value. The
    // curve passes 50 between 5.7 s (49.3) and 5.8 s (54.0), which is what the next check asks
    // for.
    EXPECT_GT(chart.ring().time(chart.cursorSample(0, 0)), 5.0f);
    EXPECT_GT(std::stod(figure(*panel, "Initial value")), 50.0) << "measured anew";

    // Run: the figures go, and the frame narrows again.
    plot->dispatch(TMultiPlot::cmdRun);
    settle();
    EXPECT_EQ(plot->tuning().figures(), nullptr);
    EXPECT_EQ(plot->width(), frameWidth);
    EXPECT_FALSE(plot->menuAction(PlotTuning::cmdStepResponse)->isEnabled()) << "only on a paused plot";
    // Sent straight to the window, past the disabled menu entry: the command must open no panel on
    // a running plot.
    plot->dispatch(PlotTuning::cmdStepResponse);
    EXPECT_EQ(plot->tuning().figures(), nullptr);
}

TEST_F(PlotTuningWindowsTest, SinglePlotStepResponseFromItsButton)
{
    auto* plot = new THistogram(shell, source, 0, {0, 0}, nullptr, choosers);
    plot->show();
    settle();
    recordStep(plot->model(), plot->client());
    const int width = plot->width();
    QPushButton* step = nullptr;
    // The button is found by its tool tip among the window's descendants, so a change of that text
    // makes the ASSERT below fail.
    for (QPushButton* button : plot->findChildren<QPushButton*>())
        if (button->toolTip() == "Step Response (S)")
            step = button;
    ASSERT_NE(step, nullptr);
    EXPECT_GT(step->y(), plot->client().layout().plot.top) << "at the foot of the readout column";
    EXPECT_LT(step->x() + step->width(), plot->client().layout().plot.left);
    step->click();
    settle();
    ASSERT_NE(plot->tuning().figures(), nullptr);
    EXPECT_GT(plot->width(), width);
    EXPECT_NE(figure(*plot->tuning().figures(), "Step"), "(none)");
    EXPECT_FALSE(plot->tuning().figures()->commandBox()->isEnabled()) << "one trace: no command to choose";
}

// The wheel zooms a paused plot about the pointer, the middle button pans,
// Reset View comes back; in every plot window.
TEST_F(PlotTuningWindowsTest, ZoomPanAndResetInEveryPlotWindow)
{
    // One row of functions for each kind of window, so that the loop below can treat them alike
    // through QWidget pointers. The static_casts are unchecked: they hold because a row's
    // functions receive just the widget that the same row's open returned.
    struct Window {
        const char* name;
        std::function<QWidget*()> open;
        std::function<void(QWidget*)> tick;
        std::function<PlotCanvas&(QWidget*)> client;
        std::function<PlotScreen&(QWidget*)> screen;
        std::function<PlotModel&(QWidget*)> model;
        // Where to zoom about, in plot pixels: the curve stays in view.
        std::function<PixelPoint(QWidget*)> newest;
        // Pauses the plot with a curve to show.
        std::function<void(QWidget*)> pause;
    };
    // The demo's slow values would lie on one pixel of the X-Y plot: a recording spread over it.
    const auto spread = dir.write("SPREAD.XYV", "XYPlot\nPressure:, 0, 0, 1, 2, 512, 255, 400, 0 \n"
                                                "Flow:, 0, 1, 1, 2, 514, 255, 250, 0 \n"
                                                "1,50,40 \n2,120,90 \n3,200,60 \n4,260,180 \n5,330,120 \n");
    const auto newestSample = [](const StripChart& chart) {
        return chart.samplePoint(0, chart.ring().newest());
    };
    const Window windows[] = {
        {"multi-plot", [this] { return openMultiPlot(); }, [](QWidget* w) { static_cast<TMultiPlot*>(w)->sampleTick(); },
         [](QWidget* w) -> PlotCanvas& { return static_cast<TMultiPlot*>(w)->client(); },
         [](QWidget* w) -> PlotScreen& { return *static_cast<TMultiPlot*>(w); },
         [](QWidget* w) -> PlotModel& { return static_cast<TMultiPlot*>(w)->model(); },
         [&](QWidget* w) { return newestSample(static_cast<TMultiPlot*>(w)->model().chart()); },
         [](QWidget* w) { static_cast<TMultiPlot*>(w)->model().pause(); }},
        {"single plot",
         [this] {
             auto* p = new THistogram(shell, source, 0, {0, 0}, nullptr, choosers);
             p->show();
             return p;
         },
         [](QWidget* w) { static_cast<THistogram*>(w)->sampleTick(); },
         [](QWidget* w) -> PlotCanvas& { return static_cast<THistogram*>(w)->client(); },
         [](QWidget* w) -> PlotScreen& { return *static_cast<THistogram*>(w); },
         [](QWidget* w) -> PlotModel& { return static_cast<THistogram*>(w)->model(); },
         [&](QWidget* w) { return newestSample(static_cast<THistogram*>(w)->model().chart()); },
         [](QWidget* w) { static_cast<THistogram*>(w)->model().pause(); }},
        {"X-Y plot",
         [this] {
             auto* p = new TXYFrame(shell, source, nullptr, choosers);
             p->show();
             return p;
         },
         [](QWidget* w) { static_cast<TXYFrame*>(w)->sampleTick(); },
         [](QWidget* w) -> PlotCanvas& { return static_cast<TXYFrame*>(w)->client(); },
         [](QWidget* w) -> PlotScreen& { return *static_cast<TXYFrame*>(w); },
         [](QWidget* w) -> PlotModel& { return static_cast<TXYFrame*>(w)->model(); },
         [](QWidget* w) {
             const XyPlot& xy = static_cast<TXYFrame*>(w)->model();
             return PixelPoint{xy.width() / 2, xy.height() / 2};
         },
         [&](QWidget* w) { ASSERT_TRUE(static_cast<TXYFrame*>(w)->model().load(spread)); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        QWidget* window = w.open();
        settle();
        PlotCanvas& client = w.client(window);
        PlotModel& model = w.model(window);
        for (int i = 0; i < 8; ++i) {  // a few samples of the demo line
            source.now += 0.2;
            w.tick(window);
        }
        // About the newest point of a strip chart, so that its curve stays in view.
        const PixelPoint newest = w.newest(window);
        const QPoint from = plotOrigin(client) + QPoint(newest.x, newest.y);
        wheel(client, from, 1);
        EXPECT_FALSE(model.zoomed()) << "a running plot does not zoom";
        w.pause(window);
        client.rebuild();
        // A copy of its own, because the canvas redraws its picture during the zoom and the pans;
        // the last check compares with it pixel by pixel.
        const QImage own = client.layers().shown().copy();
        wheel(client, from, 2);
        EXPECT_TRUE(model.zoomed());
        EXPECT_NE(client.layers().shown(), own) << "drawn anew zoomed";
        mouse(client, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
        mouse(client, QEvent::MouseMove, from + QPoint(-12, 6), Qt::NoButton, Qt::MiddleButton);
        mouse(client, QEvent::MouseButtonRelease, from + QPoint(-12, 6), Qt::MiddleButton, Qt::NoButton);
        const QImage panned = client.layers().shown().copy();
        // This drag runs opposite to the middle button's, 12 right and 6 up, so the view heads
        // back instead of further away, and the picture must differ from the panned one.
        mouse(client, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        mouse(client, QEvent::MouseMove, from + QPoint(12, -6), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        mouse(client, QEvent::MouseButtonRelease, from + QPoint(12, -6), Qt::LeftButton, Qt::NoButton,
              Qt::ShiftModifier);
        EXPECT_NE(client.layers().shown(), panned) << "Shift and the left button pan too";
        w.screen(window).tuning().command(PlotTuning::cmdResetView);
        EXPECT_FALSE(model.zoomed());
        EXPECT_EQ(client.layers().shown(), own) << "the plot's own view again";
        window->close();
        settle();
    }
}

TEST_F(PlotTuningWindowsTest, ExportWritesWhatTheWindowShows)
{
    TMultiPlot* plot = openMultiPlot();
    recordStep(plot->model(), plot->client());
    wheel(plot->client(), plot->client().rect().center(), 3);  // zoomed in: fewer rows visible
    ASSERT_TRUE(plot->model().zoomed());
    // One name for each export, in order: the loop takes the first three, and run.txt stays queued
    // for the refused export at the end.
    saveAs = {"run.png", "run.svg", "run.csv", "run.txt"};
    for (int i = 0; i < 3; ++i)
        plot->dispatch(PlotTuning::cmdExport);

    const QImage png(QString::fromStdString((dir / "run.png").string()));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), plot->client().size() * plot->client().devicePixelRatioF());
    const QColor blue = colourFromBgr(plot->model().chart().trace(0).colour);
    int curvePixels = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            curvePixels += png.pixelColor(x, y) == blue;
    EXPECT_GT(curvePixels, 50) << "the curve is in the picture";

    const std::string svg = dir.read("run.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"" + blue.name().toStdString() + "\""), std::string::npos) << "the curve in its colour";
    EXPECT_NE(svg.find("<polyline"), std::string::npos) << "drawn as lines, not as a picture";

    std::istringstream csv(dir.read("run.csv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    const PlotRecording visible = plot->model().visibleRecording();
    // One line for the heading and one for each sample. recordStep made 201 samples, so a smaller
    // count shows that the zoom limited the rows.
    ASSERT_EQ(static_cast<int>(lines.size()), visible.sampleCount() + 1);
    EXPECT_LT(visible.sampleCount(), 201) << "only the visible rows";
    EXPECT_EQ(lines[0], "time," + trimmedLabel(plot->model().chart().trace(0).item.label.view()) + "," +
                            trimmedLabel(plot->model().chart().trace(1).item.label.view()));
    EXPECT_EQ(lines[1].substr(0, lines[1].find(',')), formatNumber("%f", visible.time(0)));

    shell.scriptedHost.expect("Export writes .png, .svg and .csv files.", "Export");
    plot->dispatch(PlotTuning::cmdExport);
    EXPECT_FALSE(std::filesystem::exists(dir / "run.txt"));
}

// The single plot and the X-Y plot export as the multi-plot does: the picture
// of their client, the drawing, and the rows of the visible recording.
TEST_F(PlotTuningWindowsTest, SinglePlotAndXyPlotExportWhatTheyShow)
{
    const auto spread = dir.write("SPREAD.XYV", "XYPlot\nPressure:, 0, 0, 1, 2, 512, 255, 400, 0 \n"
                                                "Flow:, 0, 1, 1, 2, 514, 255, 250, 0 \n"
                                                "1,50,40 \n2,120,90 \n3,200,60 \n4,260,180 \n5,330,120 \n");
    struct Window {
        const char* name;
        std::function<QWidget*()> openPaused;
        std::function<PlotCanvas&(QWidget*)> client;
        std::function<PlotScreen&(QWidget*)> screen;
        std::function<PlotModel&(QWidget*)> model;
        int traces;
        std::function<std::uint32_t(QWidget*)> curveColour;
    };
    const Window windows[] = {
        {"single plot",
         [this] {
             auto* p = new THistogram(shell, source, 0, {0, 0}, nullptr, choosers);
             p->show();
             settle();
             recordStep(p->model(), p->client());
             return p;
         },
         [](QWidget* w) -> PlotCanvas& { return static_cast<THistogram*>(w)->client(); },
         [](QWidget* w) -> PlotScreen& { return *static_cast<THistogram*>(w); },
         [](QWidget* w) -> PlotModel& { return static_cast<THistogram*>(w)->model(); }, 1,
         [](QWidget* w) { return static_cast<THistogram*>(w)->model().chart().trace(0).colour; }},
        {"X-Y plot",
         [&] {
             auto* p = new TXYFrame(shell, source, nullptr, choosers);
             p->show();
             settle();
             // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
             // returning the window does not allow. The load also bypasses the window, hence the
             // rebuild after it.
             EXPECT_TRUE(p->model().load(spread));
             p->client().rebuild();
             return p;
         },
         [](QWidget* w) -> PlotCanvas& { return static_cast<TXYFrame*>(w)->client(); },
         [](QWidget* w) -> PlotScreen& { return *static_cast<TXYFrame*>(w); },
         [](QWidget* w) -> PlotModel& { return static_cast<TXYFrame*>(w)->model(); }, 2,
         [](QWidget* w) { return static_cast<TXYFrame*>(w)->model().colour(); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        QWidget* window = w.openPaused();
        const std::string stem = w.traces == 1 ? "single" : "xy";
        saveAs = {stem + ".png", stem + ".svg", stem + ".csv"};
        for (int i = 0; i < 3; ++i)
            w.screen(window).tuning().command(PlotTuning::cmdExport);

        const QImage png(QString::fromStdString((dir / (stem + ".png")).string()));
        ASSERT_FALSE(png.isNull());
        PlotCanvas& client = w.client(window);
        EXPECT_EQ(png.size(), client.size() * client.devicePixelRatioF());
        // Two QImages of different formats do not compare equal even when they look the same, so
        // the file's picture and the grabbed one are brought to one format first.
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32),
                  client.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "the picture the window shows";
        const QColor curve = colourFromBgr(w.curveColour(window));
        int curvePixels = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                curvePixels += png.pixelColor(x, y) == curve;
        EXPECT_GT(curvePixels, 20) << "the curve is in the picture";
        const std::string svg = dir.read(stem + ".svg");
        EXPECT_NE(svg.find("<polyline"), std::string::npos) << "the curve drawn as lines";

        std::istringstream csv(dir.read(stem + ".csv"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(csv, line);)
            lines.push_back(line);
        const PlotRecording visible = w.model(window).visibleRecording();
        ASSERT_GT(visible.sampleCount(), 1);
        ASSERT_EQ(static_cast<int>(lines.size()), visible.sampleCount() + 1);
        // The heading is "time" and one label for each trace, so the number of commas equals the
        // number of traces: 1 for the single plot, 2 for the X-Y plot.
        EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), w.traces) << lines[0];
        window->close();
        settle();
    }
}

TEST_F(PlotTuningWindowsTest, SpectrumWindowMarksTheStrongestFrequency)
{
    TMultiPlot* plot = openMultiPlot();
    StripChart& chart = plot->model().chart();
    chart.reset(0.0);
    // 400 samples 0.05 s apart span 20 s, in which 1.25 Hz makes exactly 25 periods of 16 samples,
    // so the peak is not spread between neighbouring frequencies. The mean of 60 is six times the
    // sine's amplitude; the readout must name the sine and not this constant part.
    for (int s = 0; s < 400; ++s) {
        const double t = s * 0.05;
        chart.record(static_cast<float>(t), {static_cast<float>(60 + 10 * std::sin(2 * M_PI * 1.25 * t)), 0.0f});
    }
    plot->dispatch(TMultiPlot::cmdPause);
    plot->dispatch(PlotTuning::cmdSpectrum);
    settle();
    SpectrumWindow* spectrum = plot->tuning().spectrum();
    ASSERT_NE(spectrum, nullptr);
    EXPECT_TRUE(spectrum->isVisible());
    // The first 44 characters end inside the word after the period, so the frequency and the
    // period are checked to three decimals and the amplitude is left open.
    EXPECT_EQ(spectrum->readout().substr(0, 44), "Strongest: 1.250 Hz (period 0.800 s), amplit");
    EXPECT_TRUE(spectrum->windowTitle().startsWith("Spectrum: "));
    const QImage shown = spectrum->grab().toImage();
    const QPoint mark = spectrum->peakMark() * spectrum->devicePixelRatioF();
    int red = 0;
    // A square of 13 by 13 device pixels about the mark. The mark was scaled by the device pixel
    // ratio because the grabbed picture is addressed in device pixels; the colour limits let
    // blended edge pixels count as red.
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            const QColor c = shown.pixelColor(mark + QPoint(dx, dy));
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 5) << "the strongest frequency is marked";

    // Again on the same plot: the one window shows the new span.
    plot->dispatch(TMultiPlot::cmdPlaceCursors);
    plot->dispatch(PlotTuning::cmdSpectrum);
    EXPECT_EQ(plot->tuning().spectrum(), spectrum);
    plot->close();
    settle();
}

}  // namespace
}  // namespace kvx::test
