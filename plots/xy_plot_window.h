// The X-Y plot window: a frame with its menu and control bar (files, pause
// and run, print, the tail length with its edit and buttons) around the plot
// client, which draws the curve from off-screen layers, the axis labels and
// ranges and the cursor legend, and opens the axis dialogs on a double click
// of an axis label.
#pragma once

#include <QRegion>
#include <QWidget>

#include "plots/plot_layers.h"
#include "plots/plot_print.h"
#include "plots/xy_plot.h"
#include "services/window_registry.h"
#include "ui/command_frame.h"
#include "ui/screen_window.h"

class QCloseEvent;
class QLineEdit;

namespace kvx {

class ShellServices;
class TXYFrame;

class TXYPlot final : public QWidget {
public:
    TXYPlot(TXYFrame& frame, XyPlot& model, QWidget* parent);

    void rebuild();
    void apply(const XyTick& tick);
    const XyPlotLayout& layout() const { return layout_; }
    const PlotLayers& layers() const { return layers_; }
    const QRegion& lastTickRegion() const { return lastTickRegion_; }
    bool ready() const { return layers_.valid(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawLabels(QPainter& painter);
    PixelPoint plotPixel(const QPoint& at) const;

    TXYFrame& frame_;
    XyPlot& model_;
    CharCell cell_;
    XyPlotLayout layout_;
    PlotLayers layers_;
    QRegion lastTickRegion_;
};

class TXYFrame final : public CommandFrame, public Screen {
public:
    static constexpr int cmdExit = 101;
    static constexpr int cmdPrint = 120;
    static constexpr int cmdRun = 150;
    static constexpr int cmdPause = 151;
    static constexpr int cmdSave = 153;
    static constexpr int cmdOpen = 154;
    static constexpr int cmdSetup = 155;
    static constexpr int cmdXAxis = 158;
    static constexpr int cmdYAxis = 159;
    static constexpr int cmdTailUp = 172;
    static constexpr int cmdTailDown = 173;
    static constexpr int cmdCursor1 = 106;
    static constexpr int cmdCursor2 = 107;
    static constexpr int cmdCursorLeft = 108;
    static constexpr int cmdCursorRight = 109;

    // A child window of the source's frame; enters Slot::XyPlot.
    TXYFrame(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers);

    XyPlot& model() { return model_; }
    TXYPlot& client() const { return *client_; }
    QLineEdit* tailEdit() const { return tail_; }
    bool entered() const { return window_.entered(); }

    void sampleTick();
    // The axis dialog for X (0) or Y (1).
    void editAxis(int axis);
    // The tail-length edit's text taken (Enter or Escape in the edit).
    void takeTailText();
    void updateCommands();

    void dispatch(int command) override;
    void close() override { window_.forceClose(); }
    void refreshTitle() override;
    void minimize() override { showMinimized(); }
    ScreenRect geometry() const override { return window_.geometry(); }
    void setGeometry(const ScreenRect& rect) override { window_.setGeometry(rect); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void print();
    void save();
    void open();
    void setup();
    void showTail();

    ShellServices& shell_;
    XyPlot model_;
    ScreenWindow window_;
    PlotChoosers choosers_;
    TXYPlot* client_ = nullptr;
    QLineEdit* tail_ = nullptr;
};

}  // namespace kvx
