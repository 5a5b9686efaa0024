// The multi-plot window: a frame with the plot's menu, tool box and keys
// around the chart client, which draws the recording from off-screen layers
// (only the new segment on a tick), the labels, the time strip and the
// legend, and takes the mouse for selecting traces and moving cursors.
#pragma once

#include "plots/multi_plot.h"
#include "plots/plot_canvas.h"
#include "plots/plot_frame.h"

namespace kvx {

class ShellServices;
class TMultiPlot;

// The client: the chart and its legend.
class TPlot final : public PlotCanvas {
public:
    TPlot(TMultiPlot& frame, MultiPlot& model, FrameClock& frames, QWidget* parent);

    void rebuild() override;
    // Draws what one tick recorded, its segments; the next frame composes
    // where they fell and repaints that and the legend values that changed.
    void apply(const PlotTick& tick);
    const MultiPlotLayout& layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    PixelRect plotArea() const override { return layout_.plot; }
    void rightClickBeside() override;
    void leftClickBeside(QPoint at) override;
    void cursorPicked() override;
    QRegion changedBesidePlot() override;
    void drawLegend(QPainter& painter, const QRegion& exposed);
    void drawCurves();
    int legendRowAt(int y) const;
    // A trace's value in the legend.
    QRect legendValue(int trace) const;

    TMultiPlot& frame_;
    MultiPlot& model_;
    MultiPlotLayout layout_;
    std::vector<std::string> valuesShown_;  // the legend's values as last repainted
};

class TMultiPlot final : public PlotFrame<MultiPlot> {
public:
    static constexpr int cmdDeleteItem = 152;
    static constexpr int cmdAddItem = 156;
    static constexpr int cmdEditLine = 157;
    static constexpr int cmdTrigger = 160;
    static constexpr int cmdNextTrace = 211;
    static constexpr int cmdPreviousTrace = 212;
    static constexpr int cmdPlaceCursors = 110;

    // A child window of the source's frame (`parent`); enters Slot::MultiPlot.
    TMultiPlot(ShellServices& shell, PlotSource& source, QWidget* parent, PlotChoosers choosers);

    TPlot& client() const { return *client_; }

    // The source's tick: one sample.
    void sampleTick();
    // The trace dialog for a trace (Edit Line, a double click in the legend).
    void editTrace(int trace);
    // Run and Pause; a loaded file whose traces cannot be read again takes the Run button away.
    void updateCommands() override;

private:
    bool ownCommand(int command) override;
    void setup() override;
    void closing() override { model_.giveBackSelection(); }
    void addItem();
    void deleteItem();
    void triggerSetup();
    std::vector<std::string> labelsExcept(int trace) const;

    TPlot* client_ = nullptr;
};

}  // namespace kvx
