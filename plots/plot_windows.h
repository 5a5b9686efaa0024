// The plots a source window (the motion data page, the channel voltmeter)
// opens and samples: its multi-plot, X-Y plot and single plots, each a child
// window of the source's frame. Only one multi-plot and one X-Y plot exist in
// the program, and at most four single plots, whatever window opened them.
// The holder closes them when it goes, while the source is still there.
#pragma once

#include <QPointer>

#include <array>

#include "plots/plot_print.h"
#include "plots/single_plot.h"

class QWidget;

namespace kvx {

class ShellServices;
class TMultiPlot;
class TXYFrame;
class THistogram;

class PlotWindows {
public:
    PlotWindows(ShellServices& shell, PlotSource& source, QWidget& owner, PlotChoosers choosers = PlotChoosers::standard());
    ~PlotWindows();
    PlotWindows(const PlotWindows&) = delete;
    PlotWindows& operator=(const PlotWindows&) = delete;

    // Each opens its plot unless one exists; the new window is shown.
    void openMultiPlot();
    void openXyPlot();
    // A single plot of `item` in the first free slot the arrangement allows.
    void openSinglePlot(PlotItemRef item);

    TMultiPlot* multiPlot() const;
    TXYFrame* xyPlot() const;
    THistogram* singlePlot(int slot) const;
    bool anyOpen() const;
    // The source's tick: every open single plot, the X-Y plot and the multi-plot take their sample.
    void sample();
    // Closes every plot of this source at once.
    void closeAll();
    // Closes the single plots of this source (the source is closing).
    void closeSinglePlots();

private:
    ShellServices& shell_;
    PlotSource& source_;
    QWidget& owner_;
    PlotChoosers choosers_;
    QPointer<TMultiPlot> multi_;
    QPointer<TXYFrame> xy_;
    std::array<QPointer<THistogram>, singlePlotSlots> singles_{};
};

}  // namespace kvx
