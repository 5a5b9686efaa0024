/*
 * Opens the plots of one source window, passes them its sampling tick and closes them. The shell's
 * registry and its list of open single plots decide whether another plot may open, so plots opened
 * from elsewhere count too. The windows are held by QPointer, which turns null when a window is
 * deleted, so a plot the user closed needs no notice here.
 */
#include "plots/plot_windows.h"

#include "plots/multi_plot_window.h"
#include "plots/single_plot_window.h"
#include "plots/xy_plot_window.h"
#include "services/configuration.h"
#include "services/shell_services.h"
#include "services/window_registry.h"
#include "setup/session.h"

namespace kvx {

namespace {

// Takes over a newly made window. One that did not enter is deleted unshown, and `held` stays as
// it was.
template <typename Window>
void showNew(QPointer<Window>& held, Window* window)
{
    if (!window->entered()) {
        delete window;  // the program's one plot of this kind is open elsewhere
        return;
    }
    held = window;
    window->show();
    window->activateWindow();
}

}  // namespace

PlotWindows::PlotWindows(ShellServices& shell, PlotSource& source, QWidget& owner, PlotChoosers choosers)
    : shell_(shell), source_(source), owner_(owner), choosers_(std::move(choosers))
{
}

// Closing in the body means the plots go while the holder's own members, the choosers among them,
// still exist.
PlotWindows::~PlotWindows()
{
    closeAll();
}

void PlotWindows::openMultiPlot()
{
    if (shell_.registry().isOpen(Slot::MultiPlot))
        return;
    showNew(multi_, new TMultiPlot(shell_, source_, &owner_, choosers_));
}

void PlotWindows::openXyPlot()
{
    if (shell_.registry().isOpen(Slot::XyPlot))
        return;
    // Taken before the window is made, so it covers the constructor as well as the showing.
    const PollingHold hold(shell_.session());
    showNew(xy_, new TXYFrame(shell_, source_, &owner_, choosers_));
}

void PlotWindows::openSinglePlot(PlotItemRef item)
{
    // Slots are numbered across the program, so this holder's array can have gaps where another
    // source's plot has the slot.
    std::array<bool, singlePlotSlots> taken{};
    const auto open = openSinglePlots(shell_);
    for (int slot = 0; slot < singlePlotSlots; ++slot)
        taken[static_cast<std::size_t>(slot)] = open[static_cast<std::size_t>(slot)] != nullptr;
    const auto slot = slotForNewPlot(taken, arrangementFromSetting(shell_.settings().singlePlot.arrangement));
    // No slot means that nothing opens, and no message is given.
    if (!slot)
        return;
    showNew(singles_[static_cast<std::size_t>(*slot)], new THistogram(shell_, source_, *slot, item, &owner_, choosers_));
}

TMultiPlot* PlotWindows::multiPlot() const
{
    return multi_;
}

TXYFrame* PlotWindows::xyPlot() const
{
    return xy_;
}

THistogram* PlotWindows::singlePlot(int slot) const
{
    return slot >= 0 && slot < singlePlotSlots ? singles_[static_cast<std::size_t>(slot)].data() : nullptr;
}

bool PlotWindows::anyOpen() const
{
    if (multi_ || xy_)
        return true;
    for (const auto& single : singles_)
        if (single)
            return true;
    return false;
}

void PlotWindows::sample()
{
    // Each pointer is tested just before its call, so a window deleted during an earlier tick is
    // skipped.
    for (const auto& single : singles_)
        if (single)
            single->sampleTick();
    if (xy_)
        xy_->sampleTick();
    if (multi_)
        multi_->sampleTick();
}

void PlotWindows::closeSinglePlots()
{
    for (auto& single : singles_)
        if (single)
            delete single.data();
}

void PlotWindows::closeAll()
{
    closeSinglePlots();
    // A forced close gives the slot and the selection back at once; the window is deleted here.
    if (multi_) {
        multi_->close();
        // The pointer is read again after close(): had closing already destroyed the window it
        // would be null, and deleting null does nothing.
        delete multi_.data();
    }
    if (xy_) {
        xy_->close();
        delete xy_.data();
    }
}

}  // namespace kvx
