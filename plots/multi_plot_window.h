// The multi-plot window: a frame with the plot's menu, tool box and keys
// around the chart client, which draws the recording from off-screen layers
// (only the new segment on a tick), the labels, the time strip and the
// legend, and takes the mouse for selecting traces and moving cursors.
#pragma once

#include <QRegion>
#include <QWidget>

#include "plots/multi_plot.h"
#include "plots/plot_layers.h"
#include "plots/plot_print.h"
#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QCloseEvent;

namespace kvx {

class ShellServices;
class TMultiPlot;

// The client: the chart and its legend.
class TPlot final : public QWidget {
public:
    TPlot(TMultiPlot& frame, MultiPlot& model, QWidget* parent);

    // Lays the client out anew and draws every layer from the recording.
    void rebuild();
    // Draws what one tick recorded: its segments, composed where they fell.
    void apply(const PlotTick& tick);
    const MultiPlotLayout& layout() const { return layout_; }
    const PlotLayers& layers() const { return layers_; }
    CharCell cell() const { return cell_; }
    // What the last tick asked to repaint, in client pixels (for tests).
    const QRegion& lastTickRegion() const { return lastTickRegion_; }
    bool ready() const { return layers_.valid(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawLegend(QPainter& painter);
    void drawCursors(QPainter& painter);
    void drawCurves();
    int legendRowAt(int y) const;
    QRect legendValues() const;

    TMultiPlot& frame_;
    MultiPlot& model_;
    CharCell cell_;
    MultiPlotLayout layout_;
    PlotLayers layers_;
    QRegion lastTickRegion_;
    bool composePending_ = false;
};

class TMultiPlot final : public CommandFrame, public Screen {
public:
    static constexpr int cmdPrint = 120;
    static constexpr int cmdExit = 101;
    static constexpr int cmdRun = 150;
    static constexpr int cmdPause = 151;
    static constexpr int cmdDeleteItem = 152;
    static constexpr int cmdSave = 153;
    static constexpr int cmdOpen = 154;
    static constexpr int cmdSetup = 155;
    static constexpr int cmdAddItem = 156;
    static constexpr int cmdEditLine = 157;
    static constexpr int cmdTrigger = 160;
    static constexpr int cmdNextTrace = 211;
    static constexpr int cmdPreviousTrace = 212;
    static constexpr int cmdCursor1 = 106;
    static constexpr int cmdCursor2 = 107;
    static constexpr int cmdCursorLeft = 108;
    static constexpr int cmdCursorRight = 109;
    static constexpr int cmdPlaceCursors = 110;

    // A child window of the source's frame (`parent`); enters Slot::MultiPlot.
    TMultiPlot(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers);

    MultiPlot& model() { return model_; }
    TPlot& client() const { return *client_; }
    bool entered() const { return window_.entered(); }

    // The source's tick: one sample.
    void sampleTick();
    // The trace dialog for a trace (Edit Line, a double click in the legend).
    void editTrace(int trace);
    void updateCommands();

    void dispatch(int command) override;

    // Screen
    void close() override { window_.forceClose(); }
    void refreshTitle() override;
    void minimize() override { showMinimized(); }
    ScreenRect geometry() const override { return window_.geometry(); }
    void setGeometry(const ScreenRect& rect) override { window_.setGeometry(rect); }

    // After "CANNOT ALLOCATE MEMORY": the window goes at once.
    void closeForMemory();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addItem();
    void deleteItem();
    void setup();
    void triggerSetup();
    void print();
    void save();
    void open();
    std::vector<std::string> labelsExcept(int trace) const;

    ShellServices& shell_;
    MultiPlot model_;
    ScreenWindow window_;
    PlotChoosers choosers_;
    TPlot* client_ = nullptr;
};

}  // namespace kvx
