// The plot windows offscreen over the demo line: opened from the motion data
// page, sampled on its ticks with only the new segment drawn and composed,
// crisp layers at a device pixel ratio of 2, the trace and setup dialogs'
// checks, the single plots' slots and arrangements, the tail length edit,
// and a printout into a PDF whose text holds the title and the legend.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>
#include <tuple>

#include "monitor/channel_voltmeter_window.h"
#include "monitor/motion_window.h"
#include "plots/multi_plot_window.h"
#include "plots/plot_layers.h"
#include "plots/plot_setup_dialog.h"
#include "plots/single_plot_window.h"
#include "plots/trace_dialog.h"
#include "plots/trigger_dialog.h"
#include "plots/xy_plot_window.h"
#include "setup/setup_reader.h"
#include "sim/demo_bus.h"
#include "support/demo_project.h"
#include "support/gui_support.h"
#include "support/sim_shell.h"
#include "support/temp_dir.h"
#include "support/test_plot_source.h"

namespace kvx::test {
namespace {

// The text of a PDF as pdftotext gives it, words separated by single blanks;
// nothing when the tool is not installed.
std::optional<std::string> pdfWords(const std::filesystem::path& pdf)
{
    // An empty path means that the tool is not on the search path; the caller then gets nullopt
    // and can tell that from a PDF without text.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    process.waitForFinished(30000);
    std::istringstream in(process.readAllStandardOutput().toStdString());
    std::string word;
    std::string out;
    // >> skips blanks and line breaks alike, so the column spacing that -layout produces shrinks
    // to one blank and a phrase such as "time(5.00 s/div)" can be searched for as it stands.
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// Fixture for plots over the connected demo line. Some tests go through the motion page, where
// windows sit in the shell's slots and shell.windows.tick drives the sampling; others build a
// window or dialog on a local TestPlotSource and move its clock themselves. TearDown expects that
// no window is left, so tests of the second kind delete the plots they made.
class PlotWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectToDemo(shell, dir.path(), "SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true}));
    }
    void TearDown() override
    {
        for (int slot = 0; slot < static_cast<int>(Slot::Count); ++slot)
            if (Screen* open = shell.windows.at(static_cast<Slot>(slot)))
                open->close();
        settle();
        EXPECT_TRUE(shell.windows.empty());
        shell.scriptedHost.verifyAllShown();
    }
    TMotionFrame* openMotion()
    {
        openMotionData(shell, nullptr, false);
        return dynamic_cast<TMotionFrame*>(shell.windows.at(Slot::MotionData));
    }
    void selectItem(TMotionFrame& frame, int index)
    {
        const MonitorItem& item = (*shell.controllerSession.motionGroups)[0].items[static_cast<std::size_t>(index)];
        frame.page().selectAt(item.column, item.row);
    }
    PlotChoosers pdfChoosers(const std::filesystem::path& pdf)
    {
        PlotChoosers choosers;
        // Stands in for the printer dialog: it sets the printer up to write a PDF and answers
        // true, as if the user had confirmed. The path is captured by value because the chooser
        // outlives this call.
        choosers.printer = [pdf](QWidget*, QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return true;
        };
        return choosers;
    }

    SimShell shell;
    TempDir dir;
};

TEST_F(PlotWindowsTest, MultiPlotFromThePageDrawsOnlyTheNewSegmentOnATick)
{
    TMotionFrame* frame = openMotion();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->menuAction(MonitorFrame::cmdMultiPlot)->isEnabled());
    selectItem(*frame, 0);
    selectItem(*frame, 1);
    frame->dispatch(MonitorFrame::cmdMultiPlot);
    // A QPointer turns null when the window is deleted, which the end of this test relies on to
    // see when the close takes effect.
    QPointer<TMultiPlot> plot = dynamic_cast<TMultiPlot*>(shell.windows.at(Slot::MultiPlot));
    ASSERT_TRUE(plot);
    frame->dispatch(MonitorFrame::cmdMultiPlot);  // one multi-plot only
    EXPECT_EQ(shell.windows.at(Slot::MultiPlot), plot.data());
    // It opens wide enough for the legend's last heading, "Avg".
    const legend::Header& last = legend::headers.back();
    // Legend columns count in character cells, so the heading's column plus the three letters of
    // "Avg", times the cell width, is the least width that shows it whole.
    EXPECT_GE(plot->client().width(), (last.column + 3) * plot->client().cell().width);
    plot->resize(700, 450);
    settle();
    ASSERT_EQ(plot->model().traceCount(), 2);
    EXPECT_EQ(plot->windowTitle(), "MultiPlot KVX B:");

    const long readsBefore = frame->page().groupReads();
    for (int i = 0; i < 5; ++i) {
        // This shell runs on real time, so the sleeps are what moves the samples apart; without
        // them the ticks could fall on the same instant and the same pixel.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shell.windows.tick(true, {});
    }
    EXPECT_EQ(frame->page().groupReads(), readsBefore) << "the page freezes while a plot samples";
    const SampleRing& ring = plot->model().chart().ring();
    ASSERT_GE(ring.count(0), 2);

    // One more tick: only pixels inside its segment's rectangle change on the shown picture.
    const QImage before = plot->client().layers().shown().copy();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few pixels further right
    shell.windows.tick(true, {});
    const QImage after = plot->client().layers().shown();
    const MultiPlotLayout& layout = plot->client().layout();
    // The plot covers pixels 0 to width inclusive, hence the + 1 in both directions; without it a
    // change on the right or bottom edge would count as outside.
    const QRect plotRect(layout.plot.left, layout.plot.top, layout.plot.width + 1, layout.plot.height + 1);
    const QRegion region = plot->client().lastTickRegion();
    // The region is in client coordinates and also holds legend parts. Cutting it with the plot
    // area drops those, and the shift by the plot's origin gives coordinates that match the pixels
    // of the layer picture compared below.
    const QRect drawn = (region & plotRect).boundingRect().translated(-layout.plot.left, -layout.plot.top);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_LT(drawn.width(), layout.plot.width / 4) << "a segment, not the whole plot";
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(drawn.contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(changed, 0);

    // Paused, a click picks the nearer cursor; then it follows the pointer over
    // the plot without a button held.
    plot->dispatch(TMultiPlot::cmdPause);
    ASSERT_TRUE(plot->model().paused());
    plot->dispatch(TMultiPlot::cmdPlaceCursors);
    const int selected = plot->model().selected();
    ASSERT_GE(selected, 0);
    ASSERT_TRUE(plot->model().chart().hasCursors(selected));
    const auto mouseAt = [&](QEvent::Type type, int x, Qt::MouseButtons held) {
        const QPointF at(layout.plot.left + x, layout.plot.top + layout.plot.height / 2);
        QMouseEvent event(type, at, plot->client().mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot->client(), &event);
    };
    mouseAt(QEvent::MouseButtonPress, 1, Qt::LeftButton);
    mouseAt(QEvent::MouseButtonRelease, 1, Qt::NoButton);
    const int picked = plot->model().chart().cursorSample(selected, 0);
    // Moved with no button held, to the right end of the last drawn segment: the cursor picked
    // near the left edge must land on a later sample.
    mouseAt(QEvent::MouseMove, drawn.right(), Qt::NoButton);
    EXPECT_GT(plot->model().chart().cursorSample(selected, 0), picked);
    plot->dispatch(TMultiPlot::cmdRun);

    // A close while running waits for the page's next tick, and gives the traces back.
    frame->page().setSelection({});
    // The qualified name picks the close inherited through QMainWindow, past one that a class
    // further down may declare. The window survives this and the settle; the tick after it makes
    // the QPointer null.
    plot->QMainWindow::close();
    settle();
    EXPECT_TRUE(plot);
    shell.windows.tick(true, {});
    settle();
    EXPECT_FALSE(plot);
    EXPECT_EQ(frame->page().selectedCount(), 1);
    EXPECT_EQ(frame->page().selection()[1], (MonitorPage::ItemRef{0, 1}));
}

TEST_F(PlotWindowsTest, ChannelVoltmeterPlotsReadTheWideAddressesOfItsGroups)
{
    // Replaces the session that SetUp connected. Here only the setup file is read, with no new
    // connection, so the identity has to be filled in by hand before the window opens.
    shell.controllerSession = ControllerSession();
    ASSERT_TRUE(readSetupFile(shell.controllerSession, 9 << 8 | 'A',
                              std::filesystem::path(KVX_DEMO_DIR) / "SZZA3107v140.ini", SetupForm::Plain,
                              shell.scriptedHost));
    shell.controllerSession.identity = {'C', 'A', 9, 3107, 140, true};
    openVoltmeterFrame(shell, nullptr);
    auto* frame = dynamic_cast<TVoltMeterFrame*>(shell.windows.at(Slot::VoltmeterFrame));
    ASSERT_NE(frame, nullptr);
    const MonitorGroup& group = (*shell.controllerSession.voltmeterGroups)[0];
    for (int i : {0, 1})
        frame->page().selectAt(group.items[static_cast<std::size_t>(i)].column, group.items[static_cast<std::size_t>(i)].row);
    frame->dispatch(MonitorFrame::cmdMultiPlot);
    auto* plot = dynamic_cast<TMultiPlot*>(shell.windows.at(Slot::MultiPlot));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->model().sourceKind(), PlotSourceKind::VoltMeter);
    // 0x10240 is 66112 and needs 17 bits. Kept in 16 bits anywhere on the way it would come out as
    // 0x0240, and the plot would read another place.
    EXPECT_EQ(plot->model().chart().trace(0).address, 0x10240);
    for (int i = 0; i < 5; ++i)
        shell.windows.tick(true, {});
    const SampleRing& ring = plot->model().chart().ring();
    ASSERT_GE(ring.count(0), 2);
    EXPECT_LE(std::abs(ring.value(ring.newest(), 0)), 5.0f) << "Force Cmd: the demo's +-5.00";
    EXPECT_TRUE(shell.scriptedHost.shown.empty());
}

TEST_F(PlotWindowsTest, LayersAtTwiceTheDevicePixelsAndComposedOnlyWhereDrawn)
{
    PlotLayers layers;
    // Pixels 0 to 100 and 0 to 50 are inclusive, so the picture has 101 by 51 plot pixels, which
    // at a ratio of 2 makes 202 by 102 device pixels.
    layers.resize(100, 50, 2.0);
    EXPECT_EQ(layers.shown().size(), QSize(202, 102));
    EXPECT_EQ(layers.shown().devicePixelRatio(), 2.0);
    layers.paintBackground(Qt::white, Qt::black, 50, std::nullopt);
    layers.compose();
    const auto dark = [&](int x, int y) { return QColor(layers.shown().pixel(x, y)).green() < 128; };
    bool gridLine = false;  // the dotted line at x 50 is at device pixels 100 and 101
    for (int y = 2; y < 20; ++y)
        gridLine = gridLine || dark(100, y) || dark(101, y);
    EXPECT_TRUE(gridLine);
    const QImage before = layers.shown().copy();
    // The line runs through (15, 15), which is device pixel (30, 30); red has a green part of 0
    // and so counts as dark. Device pixel (190, 90) lies far outside the returned rectangle and
    // must keep its value when just that rectangle is composed.
    const QRect dirty = layers.drawSegment({10, 10}, {20, 20}, Qt::red, 1);
    EXPECT_TRUE(dirty.contains(10, 10) && dirty.contains(20, 20));
    layers.compose(dirty);
    EXPECT_TRUE(dark(30, 30)) << "the segment's middle at device pixel 30";
    EXPECT_EQ(layers.shown().pixel(190, 90), before.pixel(190, 90));
    // 10 plot pixels are 20 device pixels, so the dark spot at (30, 30) has to turn up at (10,
    // 30).
    layers.scroll(10);
    layers.compose();
    EXPECT_FALSE(dark(30, 30)) << "the segment moved 10 pixels (20 device pixels) left";
    EXPECT_TRUE(dark(10, 30));
}

// The curves as they were kept before the ring: every scroll moved them left
// in memory; the picture is the background with them over it.
class MovingCurves {
public:
    // The layers serve only to give the size and the ratio; no reference is kept. They must have
    // been resized before, or the two pictures would differ in size. The fill is needed because a
    // new QImage holds undefined pixels.
    MovingCurves(const PlotLayers& layers) : ratio_(layers.ratio())
    {
        curves_ = QImage(layers.shown().size(), QImage::Format_ARGB32_Premultiplied);
        curves_.setDevicePixelRatio(ratio_);
        curves_.fill(Qt::transparent);
    }
    void draw(const std::vector<PixelPoint>& points, QColor colour, int width)
    {
        QPainter painter(&curves_);
        // The pen, its caps and joins and the antialiasing above a ratio of 1 have to match how
        // PlotLayers draws, because the test compares the two pictures exactly.
        painter.setRenderHint(QPainter::Antialiasing, ratio_ > 1.0);
        QPen pen(colour, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPolygon polygon;
        for (const PixelPoint& p : points)
            polygon << QPoint(p.x, p.y);
        painter.drawPolyline(polygon);
    }
    void scroll(int pixels)
    {
        // The running total is rounded, not the single step, so that errors do not add up. At a
        // ratio of 1.5, two scrolls by 1 go from 0 to lround(1.5) = 2 and then to 3: shifts of 2
        // and 1, where rounding alone would give 2 and 2.
        const int before = static_cast<int>(std::lround(scrolled_ * ratio_));
        scrolled_ += pixels;
        const int shift = static_cast<int>(std::lround(scrolled_ * ratio_)) - before;
        // The picture is drawn back into itself, so the old state is copied before the fill wipes
        // it. Source mode then replaces pixels instead of blending them, which keeps
        // half-transparent edges unchanged over many scrolls.
        const QImage was = curves_.copy();
        curves_.fill(Qt::transparent);
        QPainter painter(&curves_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The painter works in plot pixels, so the shift in device pixels is divided by the ratio;
        // scaled up again it lands on whole device pixels and nothing gets resampled.
        painter.drawImage(QPointF(-shift / ratio_, 0), was);
    }
    QImage picture(const QImage& background) const
    {
        QImage out = background.copy();
        QPainter painter(&out);
        painter.drawImage(QPoint(0, 0), curves_);
        return out;
    }

private:
    qreal ratio_;
    double scrolled_ = 0;
    QImage curves_;
};

TEST_F(PlotWindowsTest, TheCurveRingShowsWhatMovingTheCurvesShowed)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        PlotLayers layers;
        layers.resize(100, 40, ratio);
        layers.paintBackground(Qt::white, Qt::black, 25, std::nullopt);
        MovingCurves moving(layers);
        int y = 20;
        // Enough steps to go round the ring several times, each new piece at
        // the right edge, where the ring's end falls once it has turned.
        for (int step = 0; step < 60; ++step) {
            // Gives heights from 5 to 34, inside the plot's 40: step 0 gives 5, step 1 gives 18,
            // step 3 gives 5 + 39 % 30 = 14.
            const int next = 5 + (step * 13) % 30;
            // The last piece ended at x 100 and has moved 7 left to 93 since, so starting at 92
            // makes the new one overlap it by a pixel. Over 60 steps the curves travel 420 pixels,
            // more than four times the plot's width.
            const std::vector<PixelPoint> piece = {{92, y}, {100, next}};
            const QColor colour = step % 2 ? Qt::red : Qt::blue;
            const int width = 1 + step % 3;
            layers.drawSegment(piece[0], piece[1], colour, width);
            moving.draw(piece, colour, width);
            if (step % 10 == 9) {  // now and then a curve across the whole width
                const std::vector<PixelPoint> across = {{0, 2}, {50, 38}, {100, 2}};
                layers.drawPolyline(across, Qt::darkGreen, 1);
                moving.draw(across, Qt::darkGreen, 1);
            }
            layers.scroll(7);
            moving.scroll(7);
            y = next;
            layers.compose();
            ASSERT_EQ(layers.shown(), moving.picture(layers.background())) << "after step " << step;
        }
    }
}

// The demo line with a clock that moves only when the test says.
class SteppedClockShell final : public SimShell {
public:
    // Time stands still between the test's own additions, so a run gives the same samples and
    // pictures however slow the machine is.
    std::int64_t clockMs() const override { return nowMs; }
    std::int64_t nowMs = 1000;
};

TEST(PlotFramesTest, WhatTheFramesRepaintAddsUpToTheWholePicture)
{
    // Each frame repaints only what changed; painting just that, frame after
    // frame, over the first whole picture must give the picture a whole paint gives.
    enum class Kind { Multi, Xy, Single };
    for (const Kind kind : {Kind::Multi, Kind::Xy, Kind::Single}) {
        SCOPED_TRACE(static_cast<int>(kind));
        SteppedClockShell shell;
        TempDir dir;
        // The line's values move with the stepped clock, so the legend's values change.
        ASSERT_TRUE(connectToDemo(shell, dir.path(), "SEKB2044v205.ini", 2 << 8 | 'B', {'B', 'B', 2, 2044, 205, true},
                                  [&shell] { return static_cast<double>(shell.nowMs) / 1000.0; }));
        // Fast enough that the strip charts scroll within the ticks below.
        shell.hostSettings.multiPlot.secondsPerDivision = 0.1f;
        shell.hostSettings.singlePlot.secondsPerDivision = 0.1f;
        openMotionData(shell, nullptr, false);
        auto* frame = dynamic_cast<TMotionFrame*>(shell.windows.at(Slot::MotionData));
        ASSERT_NE(frame, nullptr);
        for (int item : {0, 1, 2}) {
            const MonitorItem& at = (*shell.controllerSession.motionGroups)[0].items[static_cast<std::size_t>(item)];
            frame->page().selectAt(at.column, at.row);
        }
        PlotCanvas* client = nullptr;
        QWidget* window = nullptr;
        if (kind == Kind::Multi) {
            frame->plots().openMultiPlot();
            window = frame->plots().multiPlot();
            client = &frame->plots().multiPlot()->client();
        } else if (kind == Kind::Xy) {
            frame->plots().openXyPlot();
            window = frame->plots().xyPlot();
            client = &frame->plots().xyPlot()->client();
        } else {
            frame->plots().openSinglePlot({0, 0});
            window = frame->plots().singlePlot(0);
            client = &frame->plots().singlePlot(0)->client();
        }
        ASSERT_NE(client, nullptr);
        window->resize(460, 400);
        settle();
        for (int skipped = 0; skipped < 3; ++skipped) {
            shell.nowMs += 20;
            shell.windows.tick(true, {});
        }
        QImage screen = client->grab().toImage();
        int repainted = 0;
        for (int tick = 0; tick < 60; ++tick) {
            // 50 ms at 0.1 s a division is half a division for each tick, so the 60 ticks carry a
            // strip chart through 30 divisions and make it scroll.
            shell.nowMs += 50;
            shell.windows.tick(true, {});
            const QRegion region = client->lastTickRegion();
            if (region.isEmpty())
                continue;
            ++repainted;
            // render puts the region's top left corner at the given offset, so passing that same
            // corner leaves the pixels where they are in the client. Painting at 0, 0 would shift
            // each patch.
            client->render(&screen, region.boundingRect().topLeft(), region);
        }
        // Keeps the comparison below from passing on a plot that hardly repainted anything.
        EXPECT_GT(repainted, 10);
        EXPECT_EQ(screen, client->grab().toImage());
        frame->close();
        settle();
    }
}

TEST_F(PlotWindowsTest, TraceDialogChecksTheRangeAndTheFreeAddress)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    TraceDialog dialog(shell, source, PlotTrace{}, 1, true, {"Pressure:"}, "Add Item", RangeAxis::Y, {}, {},
                       nullptr);
    QStringList offered;
    for (int i = 0; i < dialog.parameterBox()->count(); ++i)
        offered << dialog.parameterBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Flow:", "Hours:", "Valve:", "Enable:", "Ready:", "<Misc Address>"}));
    // Pressure: was passed in as a label and is missing from the box, so the dialog starts on
    // Flow: with its maximum of 250; the units field shows a quarter of that range, 250 / 4 =
    // 62.50.
    EXPECT_EQ(dialog.maxEdit()->text(), "250.00");
    EXPECT_EQ(dialog.unitsEdit()->text(), "62.50");
    EXPECT_EQ(dialog.trace().colour, 0x0000FF00u) << "green for slot 1";

    // Equal to the maximum of 250.00, the edge case: the minimum has to be truly less, so the
    // dialog stays open.
    dialog.minEdit()->setText("250");
    shell.scriptedHost.expect("YMin must be less than YMax.", "Pelorin");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.parameterBox()->setCurrentIndex(dialog.parameterBox()->count() - 1);
    EXPECT_FALSE(dialog.freeAddressPanel()->isHidden());
    EXPECT_EQ(dialog.maxEdit()->text(), "100");
    EXPECT_TRUE(dialog.floatButton()->isChecked());
    EXPECT_FALSE(dialog.maskEdit()->isEnabled());
    shell.scriptedHost.expect("You must input an address to read", "input address");
    dialog.accept();
    EXPECT_EQ(shell.scriptedHost.beeps, 1);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.nameEdit()->setText("Spare");
    // The text is read as hexadecimal and keeps its low 16 bits: 0x12345 becomes 0x2345, as
    // checked below.
    dialog.addressEdit()->setText("12345");
    dialog.wordTypeBox()->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.trace().freeAddress());
    EXPECT_EQ(dialog.trace().address, 0x2345);
    EXPECT_EQ(dialog.trace().item.dataType, 'I');
    EXPECT_EQ(dialog.trace().item.label, "Spare");
}

TEST_F(PlotWindowsTest, SetupDialogLimitsTheScaleAndAsksBeforeResettingColours)
{
    PlotSetupDialog::Values values;
    // Set to something other than the default, so that the answer No can be seen to keep it and
    // the answer Yes to replace the whole scheme.
    values.scheme.graph = 0x00123456u;
    PlotSetupDialog multi(shell.scriptedHost, PlotSetupKind::MultiPlot, values, {}, {}, nullptr);
    EXPECT_TRUE(multi.scaleButton(3)->isChecked()) << "5.0";
    // The typed scale is forced into the range when it is taken over, not refused: 0.05 becomes
    // .10 and 900 becomes 500.0. The single plot further down has a lower ceiling, where 20
    // becomes 10.0.
    multi.scaleEdit()->setText("0.05");
    multi.takeScale();
    EXPECT_EQ(multi.scaleEdit()->text(), ".10");
    multi.scaleEdit()->setText("900");
    multi.takeScale();
    EXPECT_EQ(multi.scaleEdit()->text(), "500.0");
    multi.scaleButton(0)->click();
    EXPECT_EQ(multi.scaleEdit()->text(), ".25");
    EXPECT_DOUBLE_EQ(multi.values().secondsPerDivision, 0.25);
    shell.scriptedHost.expect("Do you really want to reset the colors?", "Color change", Answer::No);
    multi.changeColour();
    EXPECT_EQ(multi.values().scheme.graph, 0x00123456u);
    shell.scriptedHost.expect("Do you really want to reset the colors?", "Color change", Answer::Yes);
    multi.changeColour();
    EXPECT_EQ(multi.values().scheme, PlotScheme::from(defaultPlotColours()));

    PlotSetupDialog single(shell.scriptedHost, PlotSetupKind::SinglePlot, values,
                           {{0, 0, "Pressure:"}, {0, 3, "Valve:"}}, {}, nullptr);
    single.scaleEdit()->setText("20");
    single.takeScale();
    EXPECT_EQ(single.scaleEdit()->text(), "10.0");
    EXPECT_EQ(single.colourBox()->count(), 6) << "with the line colour";
    single.arrangementButton(1)->setChecked(true);
    // Index 1 of the two candidates is {0, 3}, so the dialog must return the reference stored with
    // the entry and not the position in the list.
    single.itemBox()->setCurrentIndex(1);
    EXPECT_EQ(single.values().arrangement, Arrangement::OneByTwo);
    EXPECT_EQ(single.values().item, (PlotItemRef{0, 3}));
}

TEST_F(PlotWindowsTest, TriggerDialogChecksTheLevelAndArmsTheTrigger)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    Trigger trigger;
    // A trigger that has already fired: accepting the dialog must clear this, or waiting() would
    // not hold at the end.
    trigger.fired = true;
    TriggerDialog dialog(shell.scriptedHost, trigger, source, 2, nullptr);
    EXPECT_EQ(dialog.parameterBox()->itemText(0), QString("Pressure:").leftJustified(40)) << "padded to 40";
    dialog.levelEdit()->setText("500");
    dialog.checkLevel();
    EXPECT_EQ(dialog.levelEdit()->text(), "400.0") << "clamped into the item's range";
    dialog.onBox()->setChecked(true);
    dialog.fallingButton()->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(trigger.on);
    EXPECT_TRUE(trigger.set);
    EXPECT_EQ(trigger.edge, TriggerEdge::Falling);
    EXPECT_EQ(trigger.level, 400.0f);
    EXPECT_EQ(trigger.trace.address, 0x0200);
    EXPECT_TRUE(trigger.waiting()) << "armed afresh";

    // The range follows the chosen parameter: for a logical item the limit is 1, so 5 is cut to
    // "1", without the decimals of the analog item above.
    dialog.parameterBox()->setCurrentIndex(4);  // Enable:, a logical item
    dialog.levelEdit()->setText("5");
    dialog.checkLevel();
    EXPECT_EQ(dialog.levelEdit()->text(), "1");
}

TEST_F(PlotWindowsTest, SinglePlotsTakeFreeSlotsAndFollowTheArrangement)
{
    TMotionFrame* frame = openMotion();
    ASSERT_NE(frame, nullptr);
    frame->page().tab();
    for (int i = 0; i < 5; ++i)
        frame->openSinglePlot();
    const auto open = openSinglePlots(shell);
    for (int slot = 0; slot < singlePlotSlots; ++slot)
        ASSERT_NE(open[static_cast<std::size_t>(slot)], nullptr) << slot;
    EXPECT_EQ(open[2]->pos(), QPoint(60, 60));
    EXPECT_TRUE(open[0]->windowTitle().startsWith("KVX B: "));

    // Pause all reaches every single plot.
    open[1]->dispatch(THistogram::cmdPauseAll);
    for (THistogram* plot : open)
        EXPECT_TRUE(plot->model().paused());

    // The arrangement deletes this window, so a plain pointer could not be tested afterwards.
    QPointer<THistogram> third = open[2];
    arrangeSinglePlots(shell, Arrangement::OneByTwo);
    settle();
    EXPECT_FALSE(third) << "1x2 closes the plots in slots 2 and 3";
    EXPECT_FALSE(shell.windows.isOpen(Slot::SinglePlot4));
    EXPECT_EQ(open[1]->frameGeometry().top(), 240);
    // Opening a further plot goes by this stored setting, so it is set here to 1, the value of the
    // 1x2 arrangement. With slots 0 and 1 taken, nothing may open in the third.
    shell.hostSettings.singlePlot.arrangement = 1;
    frame->openSinglePlot();
    EXPECT_FALSE(shell.windows.isOpen(Slot::SinglePlot3)) << "1x2 refuses a third plot";
}

TEST_F(PlotWindowsTest, XyTailLengthEdit)
{
    TMotionFrame* frame = openMotion();
    ASSERT_NE(frame, nullptr);
    selectItem(*frame, 0);
    selectItem(*frame, 1);
    frame->dispatch(MonitorFrame::cmdXyPlot);
    auto* plot = dynamic_cast<TXYFrame*>(shell.windows.at(Slot::XyPlot));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->tailEdit()->text(), "0");
    // The tail length is held between 0 and 32768: a text above or below is replaced by the nearer
    // limit when it is taken over, and -3 gives 0.
    plot->tailEdit()->setText("40000");
    plot->takeTailText();
    EXPECT_EQ(plot->tailEdit()->text(), "32768");
    plot->tailEdit()->setText("-3");
    plot->takeTailText();
    EXPECT_EQ(plot->tailEdit()->text(), "0");
    plot->dispatch(TXYFrame::cmdTailUp);
    EXPECT_EQ(plot->model().tailLength(), 1);
    EXPECT_EQ(plot->windowTitle(), "XYPlot KVX B:");
}

TEST_F(PlotWindowsTest, PrintedPdfHoldsTheTitleAndTheLegend)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    source.select({0, 1});
    const auto pdf = dir / "multiplot.pdf";
    auto* plot = new TMultiPlot(shell, source, nullptr, pdfChoosers(pdf));
    plot->show();
    settle();
    for (int i = 0; i < 6; ++i) {
        source.now += 0.5;
        plot->sampleTick();
    }
    plot->dispatch(TMultiPlot::cmdPause);
    plot->dispatch(TMultiPlot::cmdPlaceCursors);
    plot->dispatch(TMultiPlot::cmdPrint);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    const auto text = pdfWords(pdf);
    // Deleted here, before the skip, because GTEST_SKIP returns from the test at once. The plot
    // works on the local source, so it has to go before the test's end destroys that.
    delete plot;
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(text->find("MultiPlot"), 0u) << *text;
    for (const char* word : {"Parameter", "Color", "X1", "dY", "Pressure:", "Flow:", "time(5.00 s/div)", "400", "Avg"})
        EXPECT_NE(text->find(word), std::string::npos) << word << " in " << *text;
}

// Runs `act` on the modal dialog of type Dialog that the next call opens.
template <typename Dialog, typename Act>
void onNextDialog(Act act)
{
    // A zero timer fires when the event loop next runs, and that is the dialog's own loop, as the
    // call that opens it blocks in there. So this must come before that call, and act must end in
    // accept or reject, or the call does not return. The timer fires once: a second dialog needs
    // another onNextDialog.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST_F(PlotWindowsTest, LegendsOpenWideEnoughForTheirLastReadout)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    source.select({0, 1});
    auto* multi = new TMultiPlot(shell, source, nullptr, {});
    auto* xy = new TXYFrame(shell, source, nullptr, {});
    multi->show();
    xy->show();
    settle();
    const auto readoutsFit = [](const PlotCanvas& client, const PixelRect& box, int lastColumn, const std::string& text) {
        const QFontMetrics metrics(client.font());
        // The right end of the text is the box's left edge, the column in character cells and the
        // measured width of the text itself, which need not be a whole number of cells. The bound
        // stops one pixel short of the box's last column for the frame.
        const int right = box.left + lastColumn * client.cell().width + metrics.horizontalAdvance(QString::fromLatin1(text));
        EXPECT_LT(right, box.left + box.width - 1) << "the frame stays clear of the text";
    };
    // The widest digits of the last readouts: an average ("     %7.1f     ") and a dY (" %7.1f ").
    readoutsFit(multi->client(), multi->client().layout().legend, legend::average, "     -9999.9");
    readoutsFit(xy->client(), xy->client().layout().legend, legend::dy, " -9999.9");
    delete multi;
    delete xy;
}

TEST_F(PlotWindowsTest, TheXyAxisDialogsBringRunBackAfterAForeignFile)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    source.select({0, 1});
    // The addresses 66112 and 66114 are 0x10240 and 0x10242, outside the demo setup's items, while
    // group 0 and item 5 do exist there. That is why the file counts as foreign and the X dialog
    // can still open on a parameter of the setup, Ready:.
    const auto foreign = dir.write("FOREIGN.XYV", "XYPlot\nForce Cmd:, 0, 5, 1, 2, 66112, 255, 10, -10 \n"
                                                  "Force Fbk:, 0, 6, 1, 2, 66114, 255, 10, -10 \n1,2,3 \n");
    PlotChoosers choosers;
    choosers.openFile = [foreign](QWidget*, const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(foreign.string());
    };
    auto* plot = new TXYFrame(shell, source, nullptr, choosers);
    plot->show();
    settle();
    // Has to be queued before the command, because the message is shown while cmdOpen is being
    // handled.
    shell.scriptedHost.expect("The XYPlot file was not generated with the current .ini file or it was created from the "
                              "other plot source.  The 'Run' Button will be disabled.",
                              "Pelorin");
    plot->dispatch(TXYFrame::cmdOpen);
    ASSERT_TRUE(plot->model().paused());
    EXPECT_FALSE(plot->menuAction(TXYFrame::cmdRun)->isEnabled());
    // X: the setup's item at the file's group and item, as the list shows it; Y: another one chosen.
    onNextDialog<TraceDialog>([](TraceDialog& dialog) {
        EXPECT_EQ(dialog.parameterBox()->currentText(), "Ready:");
        dialog.accept();
    });
    plot->editAxis(XyPlot::xAxis);
    EXPECT_FALSE(plot->menuAction(TXYFrame::cmdRun)->isEnabled()) << "the Y axis is still the file's";
    // Accepting X replaced one foreign axis; Run comes back once Y holds an item of the setup too.
    // Here another entry is chosen, so the labels below also show that both dialogs reached their
    // own axis.
    onNextDialog<TraceDialog>([](TraceDialog& dialog) {
        dialog.parameterBox()->setCurrentIndex(0);
        dialog.accept();
    });
    plot->editAxis(XyPlot::yAxis);
    EXPECT_EQ(plot->model().axis(XyPlot::xAxis).item.label, "Ready:");
    EXPECT_EQ(plot->model().axis(XyPlot::yAxis).item.label, "Pressure:");
    EXPECT_TRUE(plot->menuAction(TXYFrame::cmdRun)->isEnabled());
    plot->dispatch(TXYFrame::cmdRun);
    EXPECT_FALSE(plot->model().paused());
    delete plot;
}

// The group of Max and Min names the axis whose range they set: the X-Y
// plot's X-Axis dialog sets the X axis's.
TEST_F(PlotWindowsTest, TheAxisDialogsNameTheAxisOfTheirRange)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    source.select({0, 1});
    auto* plot = new TXYFrame(shell, source, nullptr, {});
    plot->show();
    settle();
    for (const auto& [axis, title, group] :
         {std::tuple{XyPlot::xAxis, "X-Axis", "X-axis"}, std::tuple{XyPlot::yAxis, "Y-Axis", "Y-axis"}}) {
        // Fresh strings for each axis, so a dialog that did not open cannot pass with the text of
        // the one before. The lambda may capture them by reference because editAxis returns after
        // the dialog has closed.
        QString seenTitle;
        QString seenGroup;
        onNextDialog<TraceDialog>([&](TraceDialog& dialog) {
            seenTitle = dialog.windowTitle();
            seenGroup = dialog.rangeGroup()->title();
            dialog.reject();
        });
        plot->editAxis(axis);
        EXPECT_EQ(seenTitle, title);
        EXPECT_EQ(seenGroup, group) << title;
    }
    delete plot;
}

TEST_F(PlotWindowsTest, SetupDialogsFollowTheChosenItemAndTheTypedScale)
{
    PlotSetupDialog::Values values;
    // Starts on Valve: with a range that belongs to neither item, so the 250 and 0 seen after the
    // change can come only from Flow:'s own range.
    values.item = {0, 3};
    values.max = 10000;
    values.min = -10000;
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    PlotSetupDialog single(shell.scriptedHost, PlotSetupKind::SinglePlot, values,
                           traceCandidates(source.groups(), source.kind(), {}), {}, nullptr);
    ASSERT_EQ(single.itemBox()->currentText(), "Valve:");
    single.itemBox()->setCurrentIndex(1);  // Flow:
    EXPECT_EQ(single.maxEdit()->text(), "250");
    EXPECT_EQ(single.minEdit()->text(), "0");
    single.maxEdit()->setText("200");
    EXPECT_EQ(single.values().item, (PlotItemRef{0, 1}));
    EXPECT_EQ(single.values().max, 200.0f) << "what is typed with the new item is taken over";

    // A typed scale that no button names leaves none of them checked; one that a button names checks it.
    for (const PlotSetupKind kind : {PlotSetupKind::MultiPlot, PlotSetupKind::SinglePlot}) {
        PlotSetupDialog dialog(shell.scriptedHost, kind, {}, {}, {}, nullptr);
        ASSERT_TRUE(dialog.scaleButton(3)->isChecked());
        // 2 is within the limits but belongs to no button. The dialog started with button 3
        // checked, so taking the scale has to clear a checked button as well as set one.
        dialog.scaleEdit()->setText("2");
        dialog.takeScale();
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(dialog.scaleButton(i)->isChecked()) << i;
        dialog.scaleEdit()->setText("1");
        dialog.takeScale();
        EXPECT_TRUE(dialog.scaleButton(2)->isChecked());
    }
}

TEST_F(PlotWindowsTest, TriggerLevelsThatAreNoNumberAreRefused)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    Trigger trigger;
    TriggerDialog dialog(shell.scriptedHost, trigger, source, 2, nullptr);
    dialog.onBox()->setChecked(true);
    dialog.levelEdit()->setText("abc");
    shell.scriptedHost.expect("The trigger level must be a number.", "Trigger Setup");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(trigger.on) << "the trigger is left as it was";
    // A number followed by other text is accepted up to where the number ends: "12abc" gives 12,
    // while "abc" has no number to start with and is refused.
    dialog.levelEdit()->setText("12abc");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(trigger.level, 12.0f);
}

TEST_F(PlotWindowsTest, ASinglePlotWhoseSetupChangesTheArrangementDrawsOn)
{
    TestPlotSource source(shell.controllerSession, PlotSourceKind::MotionData);
    // The clock does not start at 0, so a recording that took its times from the source's zero
    // instead of from its own start would show.
    source.now = 30.0;
    std::array<THistogram*, 2> plots{};
    for (int slot = 0; slot < 2; ++slot) {
        plots[static_cast<std::size_t>(slot)] = new THistogram(shell, source, slot, {0, slot}, nullptr, {});
        plots[static_cast<std::size_t>(slot)]->show();
    }
    settle();
    // Both plots sample at the same instants, half a second apart, as they would on one page's
    // tick.
    const auto tick = [&] {
        source.now += 0.5;
        for (THistogram* plot : plots)
            plot->sampleTick();
    };
    for (int i = 0; i < 3; ++i)
        tick();
    onNextDialog<PlotSetupDialog>([](PlotSetupDialog& dialog) {
        dialog.arrangementButton(static_cast<int>(Arrangement::TwoByTwo))->setChecked(true);
        dialog.accept();
    });
    // Blocks until the handler above has accepted the dialog. Only plot 0 gets the command, yet
    // the loop below expects the new arrangement on both.
    plots[0]->dispatch(THistogram::cmdSetup);
    settle();
    // The dialog stayed open ten seconds: the page's clock stood still meanwhile and catches up at its next tick.
    source.now += 10.0;
    for (int i = 0; i < 3; ++i)
        tick();
    for (THistogram* plot : plots) {
        SCOPED_TRACE(plot->model().slot());
        EXPECT_EQ(plot->model().arrangement(), Arrangement::TwoByTwo);
        const StripChart& chart = plot->model().chart();
        ASSERT_GT(chart.ring().count(0), 1);
        EXPECT_TRUE(chart.inView(chart.samplePoint(0, chart.ring().newest()))) << "the newest sample is drawn";
        const QRect plotRect(plot->client().layout().plot.left, plot->client().layout().plot.top,
                             plot->client().layout().plot.width + 1, plot->client().layout().plot.height + 1);
        // Cut to the plot area, so that a repaint of the readouts alone does not count as drawing
        // on.
        EXPECT_FALSE((plot->client().lastTickRegion() & plotRect).isEmpty());
    }
    // The running plot whose dialog it was restarted its recording: from its left edge, not ten seconds in.
    const StripChart& restarted = plots[0]->model().chart();
    // The ten seconds passed before the first new sample. Had the restart fixed its start time
    // when the dialog closed, the oldest sample would lie far to the right; it must sit at the
    // left edge, give or take a pixel.
    EXPECT_LE(restarted.samplePoint(0, restarted.ring().oldest(0)).x, 1);
    for (THistogram* plot : plots)
        delete plot;
}

}  // namespace
}  // namespace kvx::test
