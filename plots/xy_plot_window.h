// The X-Y plot window: a frame with its menu and control bar (files, pause
// and run, print, the tail length with its edit and buttons) around the plot
// client, which draws the curve from off-screen layers, the axis labels and
// ranges and the cursor legend, and opens the axis dialogs on a double click
// of an axis label.
#pragma once

#include "plots/plot_canvas.h"
#include "plots/plot_frame.h"
#include "plots/xy_plot.h"

class QLineEdit;

namespace kvx {

class ShellServices;
class TXYFrame;

class TXYPlot final : public PlotCanvas {
public:
    TXYPlot(TXYFrame& frame, XyPlot& model, FrameClock& frames, QWidget* parent);

    void rebuild() override;
    void apply(const XyTick& tick);
    const XyPlotLayout& layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    PixelRect plotArea() const override { return layout_.plot; }
    void drawLabels(QPainter& painter, const QRegion& exposed);

    TXYFrame& frame_;
    XyPlot& model_;
    XyPlotLayout layout_;
};

class TXYFrame final : public PlotFrame<XyPlot> {
public:
    static constexpr int cmdXAxis = 158;
    static constexpr int cmdYAxis = 159;
    static constexpr int cmdTailUp = 172;
    static constexpr int cmdTailDown = 173;

    // A child window of the source's frame; enters Slot::XyPlot.
    TXYFrame(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers);

    TXYPlot& client() const { return *client_; }
    QLineEdit* tailEdit() const { return tail_; }

    void sampleTick();
    // The axis dialog for X (0) or Y (1).
    void editAxis(int axis);
    // The tail-length edit's text taken (Enter or Escape in the edit).
    void takeTailText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ownCommand(int command) override;
    void setup() override;
    // Save needs both axes ("You must select an X-Axis parameter." or the Y axis's message otherwise).
    bool maySave() override;
    void addTailEdit();
    void showTail();

    TXYPlot* client_ = nullptr;
    QLineEdit* tail_ = nullptr;
};

}  // namespace kvx
