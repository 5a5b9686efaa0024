// A single plot's window: five push buttons (open, save, pause all, run all,
// print) over the client and four for tuning (step response, spectrum, reset
// view, export) at the foot of its readout column, which draws the readout column, the range labels,
// the time scale and the chart from off-screen layers. The open single plots
// are found through their registry slots, so that pause all, run all and the
// arrangement reach every one of them.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

#include "plots/plot_canvas.h"
#include "plots/plot_screen.h"
#include "plots/single_plot.h"

class QCloseEvent;
class QPushButton;

namespace kvx {

class ShellServices;
class THistogram;

// The client: the whole window under the buttons.
class THistogramView final : public PlotCanvas {
public:
    THistogramView(THistogram& window, SinglePlot& model, FrameClock& frames);

    void rebuild() override;
    void apply(const PlotTick& tick);
    const SinglePlotLayout& layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PixelRect plotArea() const override { return layout_.plot; }
    void rightClickBeside() override;
    void pointerMoved(std::optional<PixelPoint> at) override;

    THistogram& window_;
    SinglePlot& model_;
    SinglePlotLayout layout_;
};

class THistogram final : public QWidget, public PlotScreenOf<SinglePlot> {
public:
    static constexpr int cmdOpen = 301;
    static constexpr int cmdPrint = 303;
    static constexpr int cmdPauseAll = 305;
    static constexpr int cmdRunAll = 306;
    static constexpr int cmdSave = 308;
    static constexpr int cmdSetup = 103;
    static constexpr int cmdPlaceCursors = 104;
    static constexpr int cmdClose = 105;

    // A child window of the source's frame in `slot` (0..3) for `item`.
    THistogram(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item, QWidget* parent,
               PlotChoosers choosers);

    THistogramView& client() const { return *client_; }
    QPushButton* button(int command) const;
    // The main window's calls, over QWidget's of the same names.
    using PlotScreen::close;
    using PlotScreen::geometry;
    using PlotScreen::setGeometry;

    void sampleTick();
    void dispatch(int command);
    // Moves and sizes the window by its arrangement.
    void arrange();
    void rebuild() { client_->rebuild(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setup();
    void save();
    void open();
    void layOut();
    void placeBeside(QWidget* panel);

    THistogramView* client_ = nullptr;
    std::array<QPushButton*, 5> buttons_{};
    std::vector<QPushButton*> tuningButtons_;
    QPointer<QWidget> panel_;
};

// The open single plots, by slot (null where none is open).
std::array<THistogram*, singlePlotSlots> openSinglePlots(ShellServices& shell);
// Applies an arrangement to every open single plot: the plots it has no slot
// for close, the others move into place.
void arrangeSinglePlots(ShellServices& shell, Arrangement arrangement);

}  // namespace kvx
