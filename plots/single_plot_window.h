// A single plot's window: five push buttons (open, save, pause all, run all,
// print), the readout column, and the chart drawn from off-screen layers. The
// open single plots are found through their registry slots, so that pause
// all, run all and the arrangement reach every one of them.
#pragma once

#include <QRegion>
#include <QWidget>

#include <array>

#include "plots/plot_layers.h"
#include "plots/plot_print.h"
#include "plots/single_plot.h"
#include "services/window_registry.h"
#include "ui/screen_window.h"

class QCloseEvent;
class QPushButton;

namespace kvx {

class ShellServices;

class THistogram final : public QWidget, public Screen {
public:
    static constexpr int cmdOpen = 301;
    static constexpr int cmdPrint = 303;
    static constexpr int cmdPauseAll = 305;
    static constexpr int cmdRunAll = 306;
    static constexpr int cmdSave = 308;
    static constexpr int cmdSetup = 103;
    static constexpr int cmdPlaceCursors = 104;
    static constexpr int cmdClose = 105;
    static constexpr int cmdCursor1 = 106;
    static constexpr int cmdCursor2 = 107;
    static constexpr int cmdCursorLeft = 108;
    static constexpr int cmdCursorRight = 109;

    // A child window of the source's frame in `slot` (0..3) for `item`.
    THistogram(ShellServices& shell, PlotSource& source, int slot, PlotItemRef item, QWidget* parent,
               PlotChoosers choosers);

    SinglePlot& model() { return model_; }
    bool entered() const { return window_.entered(); }
    QPushButton* button(int command) const;
    const SinglePlotLayout& layout() const { return layout_; }
    const PlotLayers& layers() const { return layers_; }
    const QRegion& lastTickRegion() const { return lastTickRegion_; }

    void sampleTick();
    void dispatch(int command);
    // Moves and sizes the window by its arrangement.
    void arrange();
    void rebuild();

    // Screen
    void close() override { window_.forceClose(); }
    void refreshTitle() override;
    void minimize() override { showMinimized(); }
    ScreenRect geometry() const override { return window_.geometry(); }
    void setGeometry(const ScreenRect& rect) override { window_.setGeometry(rect); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void apply(const PlotTick& tick);
    void setup();
    void print();
    void save();
    void open();
    PixelPoint plotPixel(const QPoint& at) const;

    ShellServices& shell_;
    SinglePlot model_;
    ScreenWindow window_;
    PlotChoosers choosers_;
    CharCell cell_;
    SinglePlotLayout layout_;
    PlotLayers layers_;
    QRegion lastTickRegion_;
    std::array<QPushButton*, 5> buttons_{};
};

// The open single plots, by slot (null where none is open).
std::array<THistogram*, singlePlotSlots> openSinglePlots(ShellServices& shell);
// Applies an arrangement to every open single plot: the plots it has no slot
// for close, the others move into place.
void arrangeSinglePlots(ShellServices& shell, Arrangement arrangement);

}  // namespace kvx
